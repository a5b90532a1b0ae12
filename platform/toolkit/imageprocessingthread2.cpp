/*
 * Hands frames to a worker thread through a single slot: submit replaces whatever still waits
 * there, and process moves it out and passes it to processJob. A slow job therefore skips frames
 * instead of building up a backlog.
 */
#include "imageprocessingthread2.h"

#include <QMutexLocker>

#include <opencv2/imgproc.hpp>

#include <utility>

ImageProcessingThread2::ImageProcessingThread2(QObject *parent) : KXThread(parent)
{
    // Work comes only through submit(), which wakes the loop; polling would only wake an idle
    // program.
    setPolling(false);
}

ImageProcessingThread2::~ImageProcessingThread2()
{
    finish();
    wait();
}

quint64 ImageProcessingThread2::processFrame(const cv::Mat &frame)
{
    // Cloned because the worker reads the frame later, when the caller may have reused its buffer.
    return submit(frame.clone());
}

quint64 ImageProcessingThread2::processFrame(const QImage &image)
{
    cv::Mat frame;
    // A null image or a failed conversion is still submitted, as an empty frame with its own
    // number, so processJob has to cope with an empty Mat.
    if (!image.isNull()) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.bits()),
                           size_t(rgb.bytesPerLine()));
        try {
            cv::cvtColor(view, frame, cv::COLOR_RGB2BGR);
        } catch (const cv::Exception &) {
            frame = cv::Mat();
        }
    }
    return submit(std::move(frame));
}

bool ImageProcessingThread2::hasPendingFrame() const
{
    QMutexLocker locker(&m_frameMutex);
    return m_framePending;
}

void ImageProcessingThread2::process()
{
    cv::Mat frame;
    quint64 number = 0;
    {
        QMutexLocker locker(&m_frameMutex);
        if (!m_framePending)
            return;
        frame = std::move(m_pendingFrame);
        m_pendingFrame = cv::Mat();
        m_framePending = false;
        number = m_pendingNumber;
    }
    // Outside the lock, so new frames can be submitted while this one is processed.
    emit frameTaken(number);
    processJob(frame);
}

void ImageProcessingThread2::processJob(const cv::Mat &) { }

void ImageProcessingThread2::clearPendingFrame()
{
    QMutexLocker locker(&m_frameMutex);
    m_pendingFrame = cv::Mat();
    m_framePending = false;
}

quint64 ImageProcessingThread2::submit(cv::Mat &&frame)
{
    quint64 number = 0;
    {
        QMutexLocker locker(&m_frameMutex);
        m_pendingFrame = std::move(frame);
        m_framePending = true;
        // Set together with the frame, so frameTaken reports the number that submit returned for
        // it.
        number = m_pendingNumber = ++m_submissions;
    }
    wakeWork();
    return number;
}
