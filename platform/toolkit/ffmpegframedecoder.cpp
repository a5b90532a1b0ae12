#include "ffmpegframedecoder.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <limits>

namespace {

// The stream OpenCV's reader takes: the first video stream of the file.
int firstVideoStream(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return int(i);
    }
    return -1;
}

AVFormatContext *openInput(const QString &path)
{
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return nullptr;
    return input;
}

} // namespace

FfmpegFrameDecoder::~FfmpegFrameDecoder()
{
    close();
}

int FfmpegFrameDecoder::indexedFramesOverHeader(const QString &path)
{
    AVFormatContext *input = openInput(path);
    if (!input)
        return 0;
    int frames = 0;
    const int stream = firstVideoStream(input);
    if (stream >= 0) {
        const AVStream *video = input->streams[stream];
        const qint64 indexed = avformat_index_get_entries_count(video);
        // A header without a count, or a file without an index, says nothing here: OpenCV
        // refuses frames only past a count that the header does give.
        if (video->nb_frames > 0 && indexed > video->nb_frames)
            frames = int(qMin<qint64>(indexed, std::numeric_limits<int>::max()));
    }
    avformat_close_input(&input);
    return frames;
}

bool FfmpegFrameDecoder::open(const QString &path)
{
    close();
    m_input = openInput(path);
    if (!m_input || avformat_find_stream_info(m_input, nullptr) < 0) {
        qDebug() << "FfmpegFrameDecoder: cannot open" << path;
        close();
        return false;
    }
    m_stream = firstVideoStream(m_input);
    const AVCodec *codec = m_stream >= 0
        ? avcodec_find_decoder(m_input->streams[m_stream]->codecpar->codec_id)
        : nullptr;
    m_decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_decoder || !m_frame || !m_packet ||
        avcodec_parameters_to_context(m_decoder, m_input->streams[m_stream]->codecpar) < 0 ||
        avcodec_open2(m_decoder, codec, nullptr) < 0) {
        qDebug() << "FfmpegFrameDecoder: cannot decode the video of" << path;
        close();
        return false;
    }
    return true;
}

void FfmpegFrameDecoder::close()
{
    sws_freeContext(m_converter);
    m_converter = nullptr;
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_input);
    m_stream = -1;
    m_draining = false;
}

bool FfmpegFrameDecoder::next(cv::Mat *frame)
{
    if (frame)
        frame->release();
    if (!m_decoder)
        return false;
    // Each round either takes a frame, reads a packet or starts the draining, so the loop
    // ends with the input at the latest.
    while (true) {
        bool ended = false;
        if (receive(frame, &ended))
            return true;
        if (ended || !feed())
            return false;
    }
}

bool FfmpegFrameDecoder::receive(cv::Mat *frame, bool *ended)
{
    const int received = avcodec_receive_frame(m_decoder, m_frame);
    if (received == 0) {
        const bool converted = !frame || convert(frame);
        av_frame_unref(m_frame);
        *ended = !converted;
        return converted;
    }
    // A frame that fails to decode is passed over, as FFmpeg's own tools do, until the input
    // is read to its end.
    *ended = received == AVERROR_EOF || (received != AVERROR(EAGAIN) && m_draining);
    return false;
}

bool FfmpegFrameDecoder::feed()
{
    if (m_draining)
        return false;
    while (av_read_frame(m_input, m_packet) >= 0) {
        const bool video = m_packet->stream_index == m_stream;
        // A packet that the decoder refuses (a damaged one) is passed over likewise.
        const bool sent = video && avcodec_send_packet(m_decoder, m_packet) == 0;
        av_packet_unref(m_packet);
        if (sent)
            return true;
    }
    m_draining = true;
    return avcodec_send_packet(m_decoder, nullptr) == 0;
}

bool FfmpegFrameDecoder::convert(cv::Mat *frame)
{
    const int width = m_frame->width;
    const int height = m_frame->height;
    if (width <= 0 || height <= 0 || m_frame->format < 0)
        return false;
    m_converter =
        sws_getCachedContext(m_converter, width, height, AVPixelFormat(m_frame->format), width,
                             height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_converter)
        return false;
    // The scaler's fast paths want aligned rows and may write a little past a row's end, as
    // OpenCV's reader allows for too: the rows are scaled into a wider buffer and copied out.
    const int stride = (width * 3 + 63) / 64 * 64;
    m_scaled.create(height + 1, stride, CV_8UC1);
    uint8_t *planes[4] = { m_scaled.data, nullptr, nullptr, nullptr };
    const int strides[4] = { stride, 0, 0, 0 };
    sws_scale(m_converter, m_frame->data, m_frame->linesize, 0, height, planes, strides);
    cv::Mat(height, width, CV_8UC3, m_scaled.data, size_t(stride)).copyTo(*frame);
    return true;
}
