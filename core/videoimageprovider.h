#pragma once

#include "imageprovider.h"

#include <QMutex>

#include <atomic>
#include <memory>

class ExactFrameReader;

// Frames of a video file, each exactly the frame asked for: an index past the end gives the
// last frame, a negative index the first. The provider reads the file through its own
// ExactFrameReader, so no capture is shared with the thread that opened the source.
//
// Threading: setSource() on the GUI thread, frame()/frameTitle() on one pool worker at a
// time. A lock makes setSource() and a running frame() exclude each other: a new source
// waits for the frame being read, and a frame never sees a half-replaced source.
class VideoImageProvider : public ImageProvider
{
    Q_OBJECT

public:
    explicit VideoImageProvider(QObject *parent = nullptr);
    ~VideoImageProvider() override;

    // Opens the video at path as the source; false, with no source left, when it cannot
    // be opened. lastIndex is kept.
    bool setSource(const QString &path, const QString &name);

    cv::Mat frame(int index) override;
    QString frameTitle(int index) override;

    // Frames per second of the source, 0 until a source is set.
    double fps() const { return m_fps.load(); }

private:
    QMutex m_mutex; // guards m_reader
    std::unique_ptr<ExactFrameReader> m_reader;
    std::atomic<double> m_fps { 0.0 };
};
