#include "videowriter.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>

#include <opencv2/videoio.hpp>

#include "exactframereader.h"
#include "ffmpegqueue.h"
#include "videorecorder.h"

VideoWriter::VideoWriter(QObject *parent) : Writer(parent) { }

bool VideoWriter::write(ExactFrameReader *reader, const QString &path, NumericTableCSV *table,
                        int start, int end)
{
    if (!reader || !reader->isOpened()) {
        qDebug() << "VideoWriter: no video" << path;
        return false;
    }
    const int total = end - start;
    const int first = qMax(start, 0);
    // A header without a frame count bounds nothing: the frames that do not decode are left
    // out below.
    const int frames = reader->frameCount();
    const int last = frames > 0 ? qMin(end, frames) : end;
    if (total <= 0 || first >= last) {
        qDebug() << "VideoWriter: range outside the video" << start << end;
        return false;
    }
    cv::VideoWriter output = VideoRecorder::createWriter(path, reader->fps(), reader->frameSize());
    if (!output.isOpened()) {
        qDebug() << "VideoWriter: cannot open output" << path;
        return false;
    }
    const cv::Size size(reader->frameSize().width(), reader->frameSize().height());
    int written = 0;
    QEventLoop loop;
    cv::Mat frame;
    for (int i = first; i < last; ++i) {
        // A frame that will not decode is left out; the rest of the fragment still goes out.
        if (reader->read(i, frame) && frame.cols == size.width && frame.rows == size.height) {
            renderAll(frame, table, i);
            try {
                output.write(frame);
                ++written;
            } catch (const cv::Exception &e) {
                qDebug() << "VideoWriter: frame not written" << i << e.what();
            }
        }
        emit progress(i - start, total);
        if (i % 64 == 0)
            loop.processEvents(QEventLoop::AllEvents, 10);
    }
    output.release();
    if (written == 0) {
        qDebug() << "VideoWriter: no frame could be read" << path;
        QFile::remove(path);
        return false;
    }
    FFMpegQueue *queue = VideoRecorder::ffmpegQueue();
    if (!queue->isWorking())
        queue->initAndStart();
    queue->addJob(FFMpegRecompress, path, path, QString());
    return true;
}
