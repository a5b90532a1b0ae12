/*
 * Opens video files through OpenCV and holds the one FFMpegQueue that all callers share.
 */
#include "videorecorder.h"

#include "ffmpegqueue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <cmath>

cv::VideoWriter VideoRecorder::createWriter(const QString &path, double fps, const QSize &size)
{
    cv::VideoWriter writer;
    if (path.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return writer;
    const bool mp4 = path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
    const int fourcc = mp4 ? cv::VideoWriter::fourcc('m', 'p', '4', 'v')
                           : cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
    // Infinite and NaN rates also fall back to 25.
    const double rate = std::isfinite(fps) && fps > 0 ? fps : 25.0;
    // An OpenCV exception ends here as a closed writer, so callers have one failure to test for.
    try {
        writer.open(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG, fourcc, rate,
                    cv::Size(size.width(), size.height()));
    } catch (const cv::Exception &e) {
        qDebug() << "VideoRecorder: cannot open" << path << e.what();
        writer.release();
    }
    return writer;
}

FFMpegQueue *VideoRecorder::ffmpegQueue()
{
    // Static storage also lets the lambda below use the pointer without capturing it.
    static FFMpegQueue *queue = nullptr;
    if (!queue) {
        queue = new FFMpegQueue;
        // The thread must not outlive the application object.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, queue, [] {
                // The order matters: wait() blocks until the thread ends, so it must first be told
                // to finish.
                queue->finish();
                queue->wait();
            });
    }
    return queue;
}
