#pragma once

#include "cataloguecamera.h"

#include <QCameraInfo>

// A system camera: a QCamera made on it and loaded at once, asked for its viewfinder
// resolutions and frame-rate ranges.
//
// Threading: GUI thread.
class SystemCamera : public CatalogueCamera
{
    Q_OBJECT

public:
    SystemCamera(const QCameraInfo &info, QObject *parent = nullptr);

    QList<QSize> resolutions() const override;
    FrameRateRanges frameRateRanges(const QSize &resolution) const override;

private:
    QCamera *m_camera = nullptr;
};
