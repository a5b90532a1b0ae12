#pragma once

#include <QMetaType>
#include <QtGlobal>

// One sample of the eye-tracker service. The fields are named after the service's JSON
// keys; the units are those the names carry. A plain value, copied whole into signals.
struct EyeTrackerSample
{
    double distance_cm = 0.0;
    double focus = 0.0;
    double l_pupil_mm = 0.0;
    qint32 l_pupil_x = 0;
    qint32 l_pupil_y = 0;
    double l_x = 0.0;
    qint32 l_x_px = 0;
    double l_y = 0.0;
    qint32 l_y_px = 0;
    double r_pupil_mm = 0.0;
    qint32 r_pupil_x = 0;
    qint32 r_pupil_y = 0;
    double r_x = 0.0;
    qint32 r_x_px = 0;
    double r_y = 0.0;
    qint32 r_y_px = 0;
    qint64 timestamp = 0;
    bool valid = false;
    double x = 0.0;
    qint32 x_px = 0;
    double y = 0.0;
    qint32 y_px = 0;
};

Q_DECLARE_METATYPE(EyeTrackerSample)
