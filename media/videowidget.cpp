#include "videowidget.h"

#include "framerenderer.h"
#include "inputdecoder.h"
#include "inputencoder.h"

#include <QDebug>
#include <QGridLayout>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <cstring>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

VideoWidget::VideoWidget(QWidget *parent)
    : QWidget(parent), m_layout(new QGridLayout(this)), m_renderer(new FrameRenderer(this)),
      m_decoder(new InputDecoder(this)), m_encoder(new InputEncoder(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_renderer, 1, 0, Qt::AlignCenter);
    m_layout->setRowStretch(1, 1);
    // The signal is emitted by the capture task; queueing moves showFrame() to the widget's own
    // thread.
    connect(this, &VideoWidget::gotVideoFrame, this, &VideoWidget::showFrame, Qt::QueuedConnection);
}

VideoWidget::~VideoWidget()
{
    // The task uses the decoder, the encoder and the buffer, so it has to end before they go.
    stopCapture();
    QMutexLocker locker(&m_recordLock);
    m_recording = false;
    m_encoder->close();
}

void VideoWidget::startCapture()
{
    if (isCapturing())
        return;
    // Set before the task starts, or its loop could end at once.
    m_running = true;
    m_capture = QtConcurrent::run(QThreadPool::globalInstance(), [this] { captureLoop(); });
}

void VideoWidget::stopCapture()
{
    m_running = false;
    // Blocks until the current pass of the loop is over. Do not call it holding m_frameLock or
    // m_recordLock: the loop may be waiting for either.
    m_capture.waitForFinished();
}

bool VideoWidget::isCapturing() const
{
    return m_capture.isRunning();
}

bool VideoWidget::onInputChanged(const char *deviceName, QString url, AVDictionary *options,
                                 int rotation)
{
    const AVDictionaryEntry *size = av_dict_get(options, "video_size", nullptr, 0);
    if (!size || !prepareBuffer(size->value, rotation)) {
        av_dict_free(&options);
        return false;
    }
    return reopened(m_decoder->open(deviceName, url, options, rotation));
}

bool VideoWidget::onInputChanged(const CaptureSpec &spec, int rotation)
{
    if (!prepareBuffer(spec.video.option("video_size"), rotation))
        return false;
    return reopened(m_decoder->open(spec, rotation));
}

bool VideoWidget::reopened(bool opened)
{
    QMutexLocker locker(&m_recordLock);
    if (opened && m_encoder->isOpen())
        m_encoder->sourceReopened();
    return opened;
}

bool VideoWidget::prepareBuffer(const QByteArray &videoSize, int rotation)
{
    const QList<QByteArray> parts = videoSize.split('x');
    const int width = parts.size() == 2 ? parts.at(0).toInt() : 0;
    const int height = parts.size() == 2 ? parts.at(1).toInt() : 0;
    if (width <= 0 || height <= 0)
        return false;
    // The caller stops the capture first; a running task must not see the buffer move.
    stopCapture();
    QMutexLocker locker(&m_frameLock);
    m_bufferLength = width * height * m_bytesPerPixel;
    m_frameBuffer.assign(size_t(m_bufferLength), 0);
    m_bufferedPlace = RecordedPlace();
    const bool turned = rotation % 2 != 0;
    const int imageWidth = turned ? height : width;
    const int imageHeight = turned ? width : height;
    m_frameImage = QImage(m_frameBuffer.data(), imageWidth, imageHeight,
                          imageWidth * m_bytesPerPixel, QImage::Format_RGBX8888);
    return true;
}

void VideoWidget::startRecord(QString path, int numRotations)
{
    if (!m_decoder->isOpen()) {
        qDebug() << "no open input to record!";
        return;
    }
    m_recording = false;
    QMutexLocker locker(&m_recordLock);
    if (!m_encoder->open(path, m_decoder, numRotations))
        return;
    ++m_recordingNumber;
    m_recordedFrames = 0;
    m_recording = true;
    locker.unlock();
    emit startedRecord();
}

void VideoWidget::stopRecord()
{
    m_recording = false;
    {
        QMutexLocker locker(&m_recordLock);
        m_encoder->close();
    }
    emit stoppedRecord();
}

bool VideoWidget::isShownFrameRecorded() const
{
    // Recordings are numbered from 1, so a frame that went into none never matches.
    return m_recording && m_shownPlace.recording == m_recordingNumber;
}

int VideoWidget::shownFrameIndex() const
{
    return isShownFrameRecorded() ? m_shownPlace.index : -1;
}

void VideoWidget::captureLoop()
{
    QThread::currentThread()->setObjectName(QStringLiteral("VideoCapture"));
    while (m_running) {
        AVFrame *frame = nullptr;
        // A negative result ends the loop, 1 is an audio frame, and other values are treated as
        // video.
        const int kind = m_decoder->read(&frame);
        if (kind < 0) {
            qDebug() << "can't fill frame!";
            // A read that fails after stopCapture() was called is not reported as a broken input.
            if (m_running)
                emit inputFailed();
            break;
        }
        if (kind == 1) {
            record(frame, false);
        } else if (frame->width == m_frameImage.width() && frame->height == m_frameImage.height()) {
            // A frame of another size (the input changed) is neither shown nor recorded.
            copyFrame(frame, record(frame, true));
            emit gotVideoFrame();
        }
    }
}

VideoWidget::RecordedPlace VideoWidget::record(const AVFrame *frame, bool video)
{
    if (!m_recording)
        return {};
    QMutexLocker locker(&m_recordLock);
    if (!m_recording)
        return {};
    if (!video) {
        m_encoder->writeAudioFrame(frame);
    } else if (m_encoder->frameSize() == QSize(frame->width, frame->height)) {
        if (m_encoder->writeVideoFrame(frame))
            return { m_recordingNumber, m_recordedFrames++ };
    }
    return {};
}

void VideoWidget::copyFrame(const AVFrame *frame, RecordedPlace place)
{
    QMutexLocker locker(&m_frameLock);
    m_bufferedPlace = place;
    const int rowBytes = frame->width * m_bytesPerPixel;
    uchar *target = m_frameBuffer.data();
    for (int row = 0; row < frame->height; ++row) {
        std::memcpy(target, frame->data[0] + row * frame->linesize[0], size_t(rowBytes));
        target += rowBytes;
    }
}

void VideoWidget::showFrame()
{
    {
        QMutexLocker locker(&m_frameLock);
        m_shownImage = m_frameImage.copy();
        m_shownPlace = m_bufferedPlace;
    }
    emit gotImage(m_shownImage);
    m_renderer->setImage(&m_shownImage);
}
