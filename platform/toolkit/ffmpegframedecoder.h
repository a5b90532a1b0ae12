#pragma once

#include <QString>

#include <opencv2/core.hpp>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Decodes the first video stream of a file with FFmpeg itself, one frame after the other, to
// the stream's real end.
//
// OpenCV's FFmpeg reader refuses every frame past the count that the stream's header claims,
// so a header that claims too few frames hides the rest of them from it. The frame reader
// decodes such a file here instead. The frames come as OpenCV's reader gives them: BGR, 8 bits
// a channel, scaled with the same bicubic filter.
class FfmpegFrameDecoder
{
public:
    FfmpegFrameDecoder() = default;
    ~FfmpegFrameDecoder();
    FfmpegFrameDecoder(const FfmpegFrameDecoder &) = delete;
    FfmpegFrameDecoder &operator=(const FfmpegFrameDecoder &) = delete;

    // The number of frames that the file's index lists for its first video stream when its
    // header claims fewer, else 0. Reads the header and the index, decodes nothing.
    static int indexedFramesOverHeader(const QString &path);

    bool open(const QString &path);
    void close();
    // Decodes the next frame, into frame when one is given (a frame that is only skipped is
    // not converted). False at the stream's end and when the decoder fails.
    bool next(cv::Mat *frame);

private:
    bool receive(cv::Mat *frame, bool *ended);
    bool feed();
    bool convert(cv::Mat *frame);

    AVFormatContext *m_input = nullptr;
    AVCodecContext *m_decoder = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_converter = nullptr;
    cv::Mat m_scaled;
    int m_stream = -1;
    // The input is read to its end and the decoder told so: only its delayed frames are left.
    bool m_draining = false;
};
