/*
 * Turns the answers of the tracker client into label text, an eyes picture and a notice that the
 * service is lost. Two timers send the requests, and the answers come back as signals to onSample
 * and onEyes. Every sample restarts a stopwatch, which checkReachable compares with the client's
 * time-out on the ticks of the sample timer.
 */
#include "eyetrackerwidget.h"

#include "etwrapper.h"
#include "eyetrackerrenderer.h"
#include "onlineanalyticswidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

EyeTrackerWidget::EyeTrackerWidget(ETWrapper *tracker, QWidget *parent)
    : QWidget(parent), m_tracker(tracker)
{
    m_coordinates = new QLabel(this);
    m_eyes = new QLabel(this);
    m_calibrate = new QPushButton(tr("Начать калибровку"), this);
    m_cursor = new QCheckBox(tr("Показывать курсор"), this);
    m_liveView = new OnlineAnalyticsWidget(this);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_coordinates);
    top->addWidget(m_eyes);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_calibrate);
    layout->addWidget(m_cursor);
    layout->addWidget(m_liveView, 1);

    // The marker is created here but joins the live view only when the check box, unchecked at
    // first, is toggled on.
    m_marker = new EyeTrackerRenderer(tracker, this);
    connect(tracker, &ETWrapper::eyesRecieved, this, &EyeTrackerWidget::onEyes);
    connect(tracker, &ETWrapper::lastSampleRecieved, this, &EyeTrackerWidget::onSample);
    connect(m_calibrate, &QPushButton::clicked, this, [this] { m_tracker->calibrate(m_screen); });
    connect(m_cursor, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked)
            m_liveView->addRenderer(m_marker);
        else
            m_liveView->removeRenderer(m_marker);
    });

    // Started before any sample has come, so that a service that never answers is reported too.
    m_sinceSample.start();
    m_eyesTimer = new QTimer(this);
    m_sampleTimer = new QTimer(this);
    connect(m_eyesTimer, &QTimer::timeout, tracker, &ETWrapper::requestEyesImage);
    connect(m_sampleTimer, &QTimer::timeout, tracker, &ETWrapper::requestLastSample);
    connect(m_sampleTimer, &QTimer::timeout, this, &EyeTrackerWidget::checkReachable);
    m_eyesTimer->start(pollIntervalMs);
    m_sampleTimer->start(pollIntervalMs);
}

void EyeTrackerWidget::onSample(const EyeTrackerSample &sample)
{
    m_sinceSample.restart();
    // The next silence can be reported again; the polls go on while the service is away, so the
    // panel recovers by itself.
    m_unreachable = false;
    m_coordinates->setText(QStringLiteral("X: ") + QString::number(sample.x, 'g', 6) +
                           QLatin1Char('\n') + QStringLiteral("Y: ") +
                           QString::number(sample.y, 'g', 6));
}

void EyeTrackerWidget::onEyes(const QByteArray &base64)
{
    QImage decoded;
    // Data that does not decode leaves the previous picture on show.
    if (decoded.loadFromData(QByteArray::fromBase64(base64)))
        m_eyesImage = decoded;
    m_eyes->setPixmap(QPixmap::fromImage(m_eyesImage));
}

// The notice is written once per outage, since m_unreachable then stops the check until onSample
// clears it. With a client time-out of 1000 ms, for example, it appears on the first tick later
// than 1250 ms after the last sample.
void EyeTrackerWidget::checkReachable()
{
    // One time-out of the client without a sample: the poll in flight has failed or hangs.
    if (m_unreachable || m_sinceSample.elapsed() <= m_tracker->timeout() + pollIntervalMs)
        return;
    m_unreachable = true;
    m_coordinates->setText(tr("Сервис трекинга глаз недоступен"));
}
