/*
 * Records decoded RGBA pictures and sound into a media file through FFmpeg. Opening builds the
 * encoders, streams, conversion buffers and header in one fixed order. After that each picture is
 * converted and encoded at once, while sound is resampled into a queue and leaves it in blocks of
 * the encoder's frame size. Both paths meet in encode(), which hands packets to the muxer. Stamps
 * are counted from the first one of each stream, and after a reopened source they are anchored
 * anew by the time that passed. Closing drains the encoders and writes the trailer.
 */
#include "inputencoder.h"

#include "ffmpegtext.h"
#include "inputdecoder.h"

#include <QDebug>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int sampleRate = 44100;
// One tick per sample, so audio stamps are plain sample counts: a block of 1024 samples moves the
// clock on by 1024.
constexpr AVRational sampleTimeBase { 1, sampleRate };

} // namespace

InputEncoder::InputEncoder(QObject *parent) : QObject(parent)
{
    // These four live as long as the object and are reused by each recording. A failed allocation
    // shows up only in open(), which refuses to start without them.
    m_videoFrame = av_frame_alloc();
    m_audioFrame = av_frame_alloc();
    m_videoPacket = av_packet_alloc();
    m_audioPacket = av_packet_alloc();
}

InputEncoder::~InputEncoder()
{
    // Must come first: draining the encoders still needs the packets freed below.
    close();
    av_frame_free(&m_videoFrame);
    av_frame_free(&m_audioFrame);
    av_packet_free(&m_videoPacket);
    av_packet_free(&m_audioPacket);
}

// Ends a running recording before it starts the new one. The source must stay alive while the
// opening steps run, since they read its streams and audio decoder. On failure everything built so
// far is released and the object is closed again.
bool InputEncoder::open(const QString &path, InputDecoder *source, int quarterTurns)
{
    close();
    m_source = source;
    if (!source || !source->isOpen() || !m_videoFrame || !m_audioFrame || !m_videoPacket ||
        !m_audioPacket) {
        qDebug() << "no open input to record!";
        return false;
    }
    QSize size = source->inputSize();
    // An odd number of quarter turns swaps the sides: 640x480 with one turn is recorded as
    // 480x640, with two turns it stays 640x480.
    if (quarterTurns % 2)
        size.transpose();
    m_width = size.width();
    m_height = size.height();
    m_videoSeen = false;
    m_audioSeen = false;
    m_firstVideoStamp = 0;
    m_firstAudioStamp = 0;
    m_lastVideoStamp = 0;
    m_nextAudioStamp = 0;
    m_videoClockRestarted = false;
    m_audioClockRestarted = false;
    // Kept as copies, so that the stamp arithmetic of later frames does not have to reach into the
    // source's streams.
    m_sourceVideoTimeBase = source->videoStream()->time_base;
    if (source->audioStream())
        m_sourceAudioTimeBase = source->audioStream()->time_base;
    if (openSteps(path))
        return true;
    // Nothing was written yet: no trailer may follow a header that was never written.
    freeOutput();
    // With the output already gone, this skips draining and trailer and only releases encoders,
    // converter, resampler and queue.
    close();
    return false;
}

bool InputEncoder::openSteps(const QString &path)
{
    const QByteArray fileName = QFile::encodeName(path);
    // No format is named, so FFmpeg picks the container from the file name's extension, and the
    // container in turn decides the default codecs.
    if (avformat_alloc_output_context2(&m_output, nullptr, nullptr, fileName.constData()) < 0 ||
        !m_output) {
        qDebug() << "failed to create output context!";
        return false;
    }
    // The order matters: encoders need the container's codec ids, frames and queue need the frame
    // size known once the audio encoder is open, and the header needs finished stream parameters.
    // The file is opened last, so an earlier failure does not touch the disk.
    return createEncoders() && openStreams() && allocateFrames() && createResampler() &&
        openFile(path);
}

bool InputEncoder::createEncoders()
{
    const AVCodec *videoCodec = avcodec_find_encoder(m_output->oformat->video_codec);
    const AVCodec *audioCodec = avcodec_find_encoder(m_output->oformat->audio_codec);
    if (!videoCodec)
        qDebug() << "failed to find"
                 << "video"
                 << "encoder!";
    if (!audioCodec)
        qDebug() << "failed to find"
                 << "audio"
                 << "encoder!";
    // Both encoders are required even for a source without sound, because both contexts are
    // configured below.
    if (!videoCodec || !audioCodec)
        return false;
    m_videoEncoder = avcodec_alloc_context3(videoCodec);
    m_audioEncoder = avcodec_alloc_context3(audioCodec);
    if (!m_videoEncoder) {
        qDebug() << "failed to create video encoder context!";
        return false;
    }
    if (!m_audioEncoder) {
        qDebug() << "failed to create audio encoder context!";
        return false;
    }

    m_audioEncoder->bit_rate = 64000;
    // Takes the first sample format the encoder lists. The resampler and the queue are built with
    // the same one, so the three always agree.
    m_audioEncoder->sample_fmt =
        audioCodec->sample_fmts ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    m_audioEncoder->sample_rate = sampleRate;
    m_audioEncoder->codec_type = AVMEDIA_TYPE_AUDIO;
    av_channel_layout_uninit(&m_audioEncoder->ch_layout);
    av_channel_layout_default(&m_audioEncoder->ch_layout, 2);
    m_audioEncoder->time_base = sampleTimeBase;

    m_videoEncoder->width = m_width;
    m_videoEncoder->height = m_height;
    m_videoEncoder->pix_fmt = videoCodec->pix_fmts ? videoCodec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    m_videoEncoder->gop_size = 10;
    m_videoEncoder->max_b_frames = 1;
    m_videoEncoder->framerate = AVRational { 30, 1 };
    // Frames keep the capture's own clock: a device stamping in microseconds would see two
    // frames land on one tick of 1/30 s whenever its pace wavers.
    m_videoEncoder->time_base = m_sourceVideoTimeBase;
    // A live picture needs few threads; one per core (two views record at once) costs more
    // in waking them than it gains.
    m_videoEncoder->thread_count = 4;
    // Private options of encoders such as x264, which trade compression for speed and low delay.
    // The results are ignored, so an encoder that lacks them keeps its defaults.
    av_opt_set(m_videoEncoder->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m_videoEncoder->priv_data, "tune", "zerolatency", 0);

    // Containers such as MP4 keep the codec headers once in the stream description, not in the
    // packets. The flag has an effect only when set before the encoder is opened.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER) {
        m_videoEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        m_audioEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    return true;
}

bool InputEncoder::openStreams()
{
    struct Kind
    {
        AVCodecContext *encoder;
        int *index;
        const char *name;
        bool wanted;
    };
    const Kind kinds[] = { { m_videoEncoder, &m_videoStreamIndex, "video", true },
                           { m_audioEncoder, &m_audioStreamIndex, "audio",
                             m_source->audioStream() != nullptr } };
    for (const Kind &kind : kinds) {
        // A silent source leaves the audio index at -1, and the later audio steps test that to do
        // nothing.
        if (!kind.wanted)
            continue;
        AVStream *stream = avformat_new_stream(m_output, nullptr);
        if (!stream) {
            qDebug() << "failed to create" << kind.name << "output stream!";
            return false;
        }
        const int opened = avcodec_open2(kind.encoder, nullptr, nullptr);
        if (opened < 0) {
            qDebug() << "failed to open" << kind.name << "encoder" << ffmpegErrorText(opened);
            return false;
        }
        // Has to follow the opening of the encoder, which is what produces the codec headers
        // copied here.
        if (avcodec_parameters_from_context(stream->codecpar, kind.encoder) < 0) {
            qDebug() << "failed to copy parameters to" << kind.name << "output stream";
            return false;
        }
        // Only a proposal: writing the header may replace it with a time base the container
        // prefers, which is why encode() rescales the stamps of each packet.
        stream->time_base = kind.encoder->time_base;
        *kind.index = stream->index;
    }
    return true;
}

bool InputEncoder::allocateFrames()
{
    if (m_audioStreamIndex >= 0) {
        // The sample count is set by the encoder when it opens, so this cannot run before
        // openStreams().
        m_audioFrame->nb_samples = m_audioEncoder->frame_size;
        m_audioFrame->format = m_audioEncoder->sample_fmt;
        m_audioFrame->sample_rate = sampleRate;
        av_channel_layout_copy(&m_audioFrame->ch_layout, &m_audioEncoder->ch_layout);
        if (av_frame_get_buffer(m_audioFrame, 0) < 0) {
            qDebug() << "can't allocate audio frame!";
            return false;
        }
    }
    m_videoFrame->format = m_videoEncoder->pix_fmt;
    m_videoFrame->width = m_width;
    m_videoFrame->height = m_height;
    if (av_frame_get_buffer(m_videoFrame, 0) < 0) {
        qDebug() << "can't allocate video frame!";
        return false;
    }
    // Source and target have the same size, so only the pixel format changes. The input format has
    // to match the RGBA frames of InputDecoder.
    m_converter =
        sws_getContext(m_width, m_height, AV_PIX_FMT_RGBA, m_width, m_height,
                       m_videoEncoder->pix_fmt, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_converter) {
        qDebug() << "can't create video converter!";
        return false;
    }
    return true;
}

bool InputEncoder::createResampler()
{
    if (m_audioStreamIndex < 0)
        return true;
    const AVCodecContext *decoder = m_source->audioDecoder();
    AVChannelLayout sourceLayout;
    AVChannelLayout encoderLayout;
    // Built from the channel count alone, since a capture device may report how many channels it
    // has without their order. One channel counts as mono, two as stereo.
    av_channel_layout_default(&sourceLayout, decoder->ch_layout.nb_channels);
    av_channel_layout_default(&encoderLayout, 2);
    const int allocated =
        swr_alloc_set_opts2(&m_resampler, &encoderLayout, m_audioEncoder->sample_fmt, sampleRate,
                            &sourceLayout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    if (allocated < 0 || !m_resampler) {
        qDebug() << "Could not allocate resample context";
        return false;
    }
    if (swr_init(m_resampler) < 0) {
        qDebug() << "Could not open resample context";
        swr_free(&m_resampler);
        return false;
    }
    // One frame is just the starting capacity; the queue grows by itself when more is written.
    m_audioQueue = av_audio_fifo_alloc(m_audioEncoder->sample_fmt, 2, m_audioEncoder->frame_size);
    if (!m_audioQueue) {
        qDebug() << "Could not allocate resample context";
        return false;
    }
    return true;
}

bool InputEncoder::openFile(const QString &path)
{
    // Formats with this flag do their own input and output and must not be given an opened file.
    if (!(m_output->oformat->flags & AVFMT_NOFILE)) {
        const int opened =
            avio_open(&m_output->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            qDebug() << "failed to open file" << ffmpegErrorText(opened);
            return false;
        }
    }
    const int written = avformat_write_header(m_output, nullptr);
    if (written < 0) {
        qDebug() << "failed to write header!" << ffmpegErrorText(written);
        return false;
    }
    return true;
}

bool InputEncoder::writeVideoFrame(const AVFrame *frame)
{
    // The converter and the reused frame are built for one size, so a picture of another size is
    // refused rather than read out of bounds.
    if (!m_output || m_videoStreamIndex < 0 || frame->width != m_width || frame->height != m_height)
        return false;
    // The encoder may still hold a reference to the previous picture's buffer. This gives the
    // frame a buffer of its own before it is overwritten.
    if (av_frame_make_writable(m_videoFrame) < 0)
        return false;
    const int scaled = sws_scale(m_converter, frame->data, frame->linesize, 0, m_height,
                                 m_videoFrame->data, m_videoFrame->linesize);
    if (scaled < 0)
        qDebug() << "can't rescale" << ffmpegErrorText(scaled);
    const int64_t now = av_gettime_relative();
    int64_t stamp = 0;
    if (frame->pts == AV_NOPTS_VALUE) {
        stamp = m_videoSeen ? m_lastVideoStamp + 1 : 0;
    } else {
        if (!m_videoSeen) {
            m_firstVideoStamp = frame->pts;
        } else if (m_videoClockRestarted) {
            // After a reopen the device may count from anywhere, so the pause is taken from the
            // monotonic clock. In microseconds, with a last stamp of 5000000, 2 s passed and a new
            // stamp of 100, the origin becomes -6999900 and the frame lands on 7000000.
            const int64_t passed =
                av_rescale_q(now - m_lastVideoWritten, AV_TIME_BASE_Q, m_sourceVideoTimeBase);
            m_firstVideoStamp = frame->pts - (m_lastVideoStamp + passed);
        }
        stamp = frame->pts - m_firstVideoStamp;
    }
    m_videoClockRestarted = false;
    // Read only after a reopen, to measure how long the pause lasted.
    m_lastVideoWritten = now;
    // The encoder takes strictly increasing stamps only.
    if (m_videoSeen && stamp <= m_lastVideoStamp)
        stamp = m_lastVideoStamp + 1;
    m_videoSeen = true;
    m_lastVideoStamp = stamp;
    m_videoFrame->pts = stamp;
    return encode(m_videoFrame, m_videoEncoder, m_videoPacket, m_videoStreamIndex, "video");
}

bool InputEncoder::writeAudioFrame(const AVFrame *frame)
{
    if (!m_output || m_audioStreamIndex < 0 || !m_resampler)
        return false;
    const int64_t now = av_gettime_relative();
    if (frame->pts != AV_NOPTS_VALUE) {
        // Where this input belongs on the recording's sample clock; what still waits
        // in the resampler and the queue comes before it. Only a gap (lost samples)
        // moves the clock; small jitter of the device stamps does not.
        const int64_t waiting =
            swr_get_delay(m_resampler, sampleRate) + av_audio_fifo_size(m_audioQueue);
        if (!m_audioSeen) {
            m_firstAudioStamp = frame->pts;
        } else if (m_audioClockRestarted) {
            // The waiting samples are added here because they are subtracted again below. What
            // remains is the next stamp plus the pause, so a pause longer than one frame becomes a
            // gap in the sound.
            const int64_t target = m_nextAudioStamp + waiting +
                av_rescale_q(now - m_lastAudioWritten, AV_TIME_BASE_Q, sampleTimeBase);
            m_firstAudioStamp =
                frame->pts - av_rescale_q(target, sampleTimeBase, m_sourceAudioTimeBase);
        }
        const int64_t expected =
            av_rescale_q(frame->pts - m_firstAudioStamp, m_sourceAudioTimeBase, sampleTimeBase) -
            waiting;
        // With a next stamp of 43008 and frames of 1024, an expected 43600 changes nothing,
        // whereas 87700 moves the clock there. It never moves back, so audio stamps keep rising.
        if (expected > m_nextAudioStamp + m_audioEncoder->frame_size)
            m_nextAudioStamp = expected;
    }
    m_audioSeen = true;
    m_audioClockRestarted = false;
    m_lastAudioWritten = now;
    queueResampled(frame);
    return encodeQueuedAudio();
}

// Call this after the source was opened again during a recording; the next frame of each stream
// then works out a new origin. A stream that has not delivered yet needs none, as its first stamp
// becomes the origin anyway.
void InputEncoder::sourceReopened()
{
    // The same device with the same options: the stream time bases stay as they were.
    m_videoClockRestarted = m_videoSeen;
    m_audioClockRestarted = m_audioSeen;
}

bool InputEncoder::queueResampled(const AVFrame *frame)
{
    AVFrame *resampled = av_frame_alloc();
    bool queued = false;
    if (resampled) {
        // An upper bound that includes samples held back in the resampler. The number really
        // converted may be smaller, and only that many are queued.
        resampled->nb_samples = swr_get_out_samples(m_resampler, frame->nb_samples);
        resampled->format = m_audioEncoder->sample_fmt;
        resampled->sample_rate = sampleRate;
        av_channel_layout_copy(&resampled->ch_layout, &m_audioEncoder->ch_layout);
    }
    if (resampled && resampled->nb_samples > 0 && av_frame_get_buffer(resampled, 0) >= 0) {
        const int converted =
            swr_convert(m_resampler, resampled->data, resampled->nb_samples,
                        const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        if (converted < 0) {
            qDebug() << "can't resample frame!" << ffmpegErrorText(converted);
        } else {
            queued = av_audio_fifo_write(m_audioQueue, reinterpret_cast<void **>(resampled->data),
                                         converted) == converted;
        }
    }
    av_frame_free(&resampled);
    return queued;
}

bool InputEncoder::encodeQueuedAudio()
{
    const int frameSize = m_audioEncoder->frame_size;
    // The encoder takes blocks of exactly this size, so a remainder waits for the next call: of
    // 2500 queued samples, two blocks of 1024 go out and 452 stay.
    while (av_audio_fifo_size(m_audioQueue) >= frameSize) {
        if (av_frame_make_writable(m_audioFrame) < 0 ||
            av_audio_fifo_read(m_audioQueue, reinterpret_cast<void **>(m_audioFrame->data),
                               frameSize) < frameSize) {
            qDebug() << "can't flush frame!";
            return false;
        }
        m_audioFrame->pts = m_nextAudioStamp;
        m_nextAudioStamp += frameSize;
        if (!encode(m_audioFrame, m_audioEncoder, m_audioPacket, m_audioStreamIndex, "audio"))
            return false;
    }
    return true;
}

// Sends one frame and writes out the packets that are ready, possibly none, since an encoder may
// hold frames back. A null frame starts draining: the loop then runs until the encoder reports its
// end, after which it takes no more frames.
bool InputEncoder::encode(AVFrame *frame, AVCodecContext *encoder, AVPacket *packet,
                          int streamIndex, const char *kind)
{
    const int sent = avcodec_send_frame(encoder, frame);
    if (sent < 0) {
        qDebug() << "failed to send" << kind << "frame to encoder!" << ffmpegErrorText(sent);
        return false;
    }
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0) {
            qDebug() << "failed to encode" << kind << "frame!" << received
                     << ffmpegErrorText(received);
            return false;
        }
        packet->stream_index = streamIndex;
        // The encoder stamps in its own time base, the muxer expects that of the stream.
        av_packet_rescale_ts(packet, encoder->time_base, m_output->streams[streamIndex]->time_base);
        const int written = av_interleaved_write_frame(m_output, packet);
        av_packet_unref(packet);
        if (written < 0) {
            qDebug() << "Failed to write" << kind << "packet!" << ffmpegErrorText(written);
            return false;
        }
    }
}

void InputEncoder::freeOutput()
{
    if (!m_output)
        return;
    // The file must be closed while the context that points to it still exists.
    if (!(m_output->oformat->flags & AVFMT_NOFILE))
        avio_closep(&m_output->pb);
    avformat_free_context(m_output);
    m_output = nullptr;
}

// Can be called repeatedly and on an object that was never opened, as each pointer is null or
// reset once released.
void InputEncoder::close()
{
    if (m_output) {
        // Only encoders that were opened have anything to drain.
        if (m_videoStreamIndex >= 0)
            encode(nullptr, m_videoEncoder, m_videoPacket, m_videoStreamIndex, "video");
        if (m_audioStreamIndex >= 0)
            encode(nullptr, m_audioEncoder, m_audioPacket, m_audioStreamIndex, "audio");
        // The trailer completes the file and must follow the last drained packet.
        if (av_write_trailer(m_output) < 0)
            qDebug() << "failed to write trailer";
        freeOutput();
    }
    sws_freeContext(m_converter);
    m_converter = nullptr;
    // Drops the buffers and settings but keeps the frame objects, so the next open() can give them
    // another size or format.
    if (m_videoFrame)
        av_frame_unref(m_videoFrame);
    if (m_audioFrame)
        av_frame_unref(m_audioFrame);
    swr_free(&m_resampler);
    if (m_audioQueue) {
        av_audio_fifo_free(m_audioQueue);
        m_audioQueue = nullptr;
    }
    avcodec_free_context(&m_videoEncoder);
    avcodec_free_context(&m_audioEncoder);
    // Back to -1, so that a following open() that fails early does not drain encoders it has not
    // opened.
    m_videoStreamIndex = -1;
    m_audioStreamIndex = -1;
}
