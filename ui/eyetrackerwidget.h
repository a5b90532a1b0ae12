#pragma once

#include "eyetrackersample.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

class ETWrapper;
class EyeTrackerRenderer;
class OnlineAnalyticsWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

// The camera tab's panel for the eye-tracker service: the latest gaze coordinates and eyes
// picture, the calibration button and the gaze marker of the live view. It polls the
// service every 250 ms for each of the two; the client sends no poll while the previous one
// of its kind is pending, and when no sample has come for the client's time-out the panel
// says the service cannot be reached.
//
// Threading: GUI thread, like the client.
class EyeTrackerWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pollIntervalMs = 250;

    EyeTrackerWidget(ETWrapper *tracker, QWidget *parent = nullptr);

    QLabel *coordinatesLabel() const { return m_coordinates; }
    QLabel *eyesLabel() const { return m_eyes; }
    QPushButton *calibrateButton() const { return m_calibrate; }
    QCheckBox *cursorCheckBox() const { return m_cursor; }
    OnlineAnalyticsWidget *liveView() const { return m_liveView; }
    EyeTrackerRenderer *gazeMarker() const { return m_marker; }
    bool isServiceUnreachable() const { return m_unreachable; }

private:
    void onSample(const EyeTrackerSample &sample);
    void onEyes(const QByteArray &base64);
    void checkReachable();

    ETWrapper *m_tracker = nullptr;
    int m_screen = 0;
    EyeTrackerRenderer *m_marker = nullptr;
    OnlineAnalyticsWidget *m_liveView = nullptr;
    QLabel *m_coordinates = nullptr;
    QLabel *m_eyes = nullptr;
    QPushButton *m_calibrate = nullptr;
    QCheckBox *m_cursor = nullptr;
    QImage m_eyesImage;
    QTimer *m_eyesTimer = nullptr;
    QTimer *m_sampleTimer = nullptr;
    QElapsedTimer m_sinceSample;
    bool m_unreachable = false;
};
