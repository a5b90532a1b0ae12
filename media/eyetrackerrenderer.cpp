/*
 * Keeps the newest gaze position and paints it as a ring with a dot. A timer asks for samples and
 * the answers arrive later by signal, so render() never waits and just uses the last stored point,
 * which is (0, 0) until a first sample comes in.
 */
#include "eyetrackerrenderer.h"

#include "etwrapper.h"
#include "overlaystyle.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

EyeTrackerRenderer::EyeTrackerRenderer(ETWrapper *tracker, QObject *parent)
    : OnlineRenderer(parent), m_tracker(tracker), m_timer(new QTimer(this))
{
    if (tracker) {
        // Replies to requests made by other users of the same client move the point too.
        connect(tracker, &ETWrapper::lastSampleRecieved, this,
                [this](const EyeTrackerSample &sample) {
                    m_gazePoint = QPoint(sample.x_px, sample.y_px);
                });
    }
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_tracker)
            m_tracker->requestLastSample();
    });
    m_timer->start(pollIntervalMs);
}

void EyeTrackerRenderer::render(QImage *image)
{
    if (!image || image->isNull())
        return;
    QPainter painter(image);
    painter.setPen(overlayPen(QColor(0, 0, 0, 255), 4));
    painter.setBrush(QColor(255, 255, 255, 136));
    painter.drawEllipse(m_gazePoint, 30, 30);
    painter.setBrush(Qt::black);
    painter.drawEllipse(m_gazePoint, 5, 5);
}
