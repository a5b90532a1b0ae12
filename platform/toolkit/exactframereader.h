#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <opencv2/videoio.hpp>

#include <memory>

class FfmpegFrameDecoder;

// Reads the frames of a video file by index, exactly.
//
// With the FFmpeg backend of OpenCV, setting CAP_PROP_POS_FRAMES to p and then calling
// retrieve() hands back frame p-1 (or a stale frame for p = 0 after earlier reads), while
// a seek followed by read() is exact. Every place that fetches "the frame at p" goes
// through this class: it seeks only when p is not the next frame, then reads. A rewind to
// frame 0, and a read that fails after a seek, open the capture again and read forward
// instead: in a short file a seek can land past the last frame.
//
// OpenCV's reader refuses every frame past the count that a stream's header claims. When the
// file's index lists more frames than its header, the reader decodes the file with FFmpeg
// itself instead, frame after frame to the stream's real end; the index's count is then the
// frame count, and a frame before the next one is reached by decoding from the start again.
//
// An image folder (its image files in name order) and a single image file read the same
// way, one image per frame, at one frame per second.
//
// Not thread-safe: one reader per thread, as with cv::VideoCapture itself. OpenCV
// exceptions are caught here and reported as failures.
class ExactFrameReader
{
public:
    ExactFrameReader();
    explicit ExactFrameReader(const QString &path);
    ~ExactFrameReader();
    ExactFrameReader(const ExactFrameReader &) = delete;
    ExactFrameReader &operator=(const ExactFrameReader &) = delete;

    bool open(const QString &path);
    void release();
    bool isOpened() const;

    // The count that the file's header gives, 0 when it gives none that can be true; the
    // count of the file's index where that is larger. Only a read tells where the frames
    // really end.
    int frameCount() const;
    // A header's count as OpenCV reports it, read as frameCount() reads it: one that is no
    // frame count at all (negative, not a number, or past what an int holds) is 0.
    static int headerFrameCount(double count);
    double fps() const;
    QSize frameSize() const;

    // The index that read() without a seek would return next.
    int nextIndex() const { return m_next; }

    // Reads frame index into frame. Returns false, with frame left empty, for an index
    // outside the video or a frame that cannot be decoded.
    bool read(int index, cv::Mat &frame);
    // Reads the next frame in order.
    bool readNext(cv::Mat &frame);

private:
    bool openImages(const QString &path);
    bool openCapture();
    // Decodes the file with FFmpeg itself when its index lists more frames than its header.
    void openDecoderPastHeader();
    // Opens the capture again and decodes forward until index is the next frame.
    bool reopenAt(int index);
    // Decodes forward from the next frame until index is the next frame.
    bool skipTo(int index);
    // Reaches index by decoding forward, from where the capture stands when that lies
    // before it, else from the header's last frame or the start.
    bool readForward(int index, cv::Mat &frame);
    bool readInOrder(cv::Mat &frame);
    // Reads index from the file's own decoding, past a header that claims too few frames.
    bool readDecoded(int index, cv::Mat &frame);

    QString m_path;
    cv::VideoCapture m_capture;
    // Set while the header claims fewer frames than the file's index lists.
    std::unique_ptr<FfmpegFrameDecoder> m_decoder;
    QStringList m_images;
    QSize m_imageSize;
    int m_next = 0;
    int m_count = 0;
    bool m_positionUnknown = false;
    // A read or skip ran into the end of the stream since the capture was opened.
    bool m_pastEnd = false;
    // The first index that reading forward found no frame for; -1 while none did.
    int m_decodableEnd = -1;
};
