#pragma once

#include <QSize>
#include <QString>

#include <opencv2/videoio.hpp>

class FFMpegQueue;

// Writers for exported videos and the shared post-processing queue behind them.
//
// Threading: createWriter from any thread; the queue is created on first use (on the
// thread that asks first, normally the GUI thread) and lives until the application object
// goes, when it finishes its running job and stops.
class VideoRecorder
{
public:
    // An OpenCV writer on path: MPEG-4 part 2 for ".mp4" (the queue's recompress job turns
    // it into H.264), Motion JPEG otherwise. A frame rate that is not positive reads as 25.
    // Check isOpened(): a path that cannot be written gives a closed writer.
    static cv::VideoWriter createWriter(const QString &path, double fps, const QSize &size);
    static FFMpegQueue *ffmpegQueue();
};
