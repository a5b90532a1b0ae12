#pragma once

#include "onlinerenderer.h"

#include <QPoint>
#include <QPointer>

class ETWrapper;
class QTimer;

// Marks the last gaze point reported by the eye-tracker client, which it polls every
// 250 ms for as long as it lives. The client is not owned; a client that goes first just
// stops the polling.
//
// Threading: GUI thread only, like the client.
class EyeTrackerRenderer : public OnlineRenderer
{
    Q_OBJECT

public:
    static constexpr int pollIntervalMs = 250;

    EyeTrackerRenderer(ETWrapper *tracker, QObject *parent = nullptr);

    void render(QImage *image) override;

    QPoint gazePoint() const { return m_gazePoint; }

private:
    QPointer<ETWrapper> m_tracker;
    QPoint m_gazePoint;
    QTimer *m_timer = nullptr;
};
