#pragma once

#include "kxthread.h"

#include <QImage>
#include <QMutex>

#include <opencv2/core.hpp>

// A worker that takes frames one at a time.
//
// processFrame() hands a copy of a frame to the worker and wakes it; the worker thread then
// calls processJob() with that frame. It does not poll (see KXThread::setPolling). Only the latest
// frame waits: a frame handed over while another is still pending replaces it, so a slow job never
// builds a backlog. An empty frame is a submission too (processJob() runs with an empty matrix).
//
// Threading contract: processFrame, clearPendingFrame and hasPendingFrame may be called from
// any thread; processJob runs on the worker thread only, one call at a time, without the
// frame lock held. A subclass must finish() and wait() in its own destructor (see KXThread).
class ImageProcessingThread2 : public KXThread
{
    Q_OBJECT
public:
    explicit ImageProcessingThread2(QObject *parent = nullptr);
    ~ImageProcessingThread2() override;

    // Both return the submission's number, counted from 1 over the worker's life.
    quint64 processFrame(const cv::Mat &frame);
    // The image is converted to an 8-bit, 3-channel BGR matrix (OpenCV's order).
    quint64 processFrame(const QImage &image);

    bool hasPendingFrame() const;

signals:
    // Emitted on the worker thread just before processJob() runs on the submission numbered
    // number. A receiver that also hears the job's results queued hears this first, so it
    // can tell which submission they belong to even when newer frames replaced older ones.
    void frameTaken(quint64 number);

private:
    void process() override;

protected:
    // Called on the worker thread once per taken submission.
    virtual void processJob(const cv::Mat &frame);

    // Drops the frame waiting for the worker, if any.
    void clearPendingFrame();

private:
    quint64 submit(cv::Mat &&frame);

    mutable QMutex m_frameMutex;
    cv::Mat m_pendingFrame;
    bool m_framePending = false;
    quint64 m_submissions = 0;
    quint64 m_pendingNumber = 0;
};
