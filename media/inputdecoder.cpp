/*
 * Opens a live FFmpeg input, with a separate microphone input if asked, and hands out one decoded
 * frame per read. decodePacket picks the input that is behind, feeds its packet to the matching
 * decoder and takes a frame; audio goes out as it is, while video passes through convertVideo for
 * scaling and turning. The frames and the packet are allocated once in the constructor and reused,
 * so later reads overwrite what was handed out. close returns the object to a state from which
 * open can run again, and open calls it both before starting and after a failed step.
 */
#include "inputdecoder.h"

#include "ffmpegtext.h"

#include <QDebug>

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Frames leave as RGB with a fourth byte of 255. Converting to RGB0 would copy whatever a
// source keeps in its padding byte, and x11grab keeps 0 there, which picture code reads as
// fully transparent. The layout is the same as RGB0's.
constexpr AVPixelFormat outputFormat = AV_PIX_FMT_RGBA;

// A failure is only logged here; the null stays in the member and makes openSteps refuse to open.
AVFrame *allocateFrame(const char *failure)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        qDebug() << failure;
    return frame;
}

bool parseSize(const char *text, int *width, int *height)
{
    // "640x480" gives two positive numbers; "640x" and "0x480" are refused. The outputs may have
    // been written even when the result is false.
    const QList<QByteArray> parts = QByteArray(text).split('x');
    if (parts.size() != 2)
        return false;
    bool widthOk = false;
    bool heightOk = false;
    *width = parts.at(0).toInt(&widthOk);
    *height = parts.at(1).toInt(&heightOk);
    return widthOk && heightOk && *width > 0 && *height > 0;
}

} // namespace

InputDecoder::InputDecoder(QObject *parent) : QObject(parent)
{
    // Registration is process-wide, so it runs once however many decoders are created.
    static std::once_flag devicesRegistered;
    std::call_once(devicesRegistered, [] { avdevice_register_all(); });
    // This level also applies to the whole process: FFmpeg prints nothing itself, and errors show
    // only through the messages logged here.
    av_log_set_level(AV_LOG_QUIET);

    m_decodedVideo = allocateFrame("can't allocate video frame!");
    m_convertedFrame = allocateFrame("can't allocate video frame for conversion!");
    m_filteredFrame = allocateFrame("can't allocate video frame for filter!");
    m_decodedAudio = allocateFrame("can't allocate audio frame!");
    m_sinkFrame = allocateFrame("can't allocate video frame for filter!");
    m_packet = av_packet_alloc();
    if (!m_packet)
        qDebug() << "can't allocate input packet!";
}

InputDecoder::~InputDecoder()
{
    close();
    av_frame_free(&m_decodedVideo);
    av_frame_free(&m_convertedFrame);
    av_frame_free(&m_filteredFrame);
    av_frame_free(&m_decodedAudio);
    av_frame_free(&m_sinkFrame);
    av_packet_free(&m_packet);
}

bool InputDecoder::open(const char *formatName, const QString &url, AVDictionary *options,
                        int quarterTurns)
{
    return openAll(formatName, url, options, nullptr, quarterTurns);
}

bool InputDecoder::open(const CaptureSpec &spec, int quarterTurns)
{
    return openAll(spec.video.format.constData(), spec.video.url, spec.video.dictionary(),
                   spec.microphone.isEmpty() ? nullptr : &spec.microphone, quarterTurns);
}

bool InputDecoder::openAll(const char *formatName, const QString &url, AVDictionary *options,
                           const CaptureSpec::Input *microphone, int quarterTurns)
{
    close();
    // The dictionary goes by address because avformat_open_input replaces it with the entries it
    // did not use; what is left is freed below on success and failure alike.
    const bool opened = openSteps(formatName, url, &options, microphone, quarterTurns);
    av_dict_free(&options);
    // openSteps returns at its first failure and leaves what it had built. Without this close, a
    // failure after the video decoder was created would still count as open.
    if (!opened)
        close();
    return opened;
}

bool InputDecoder::openSteps(const char *formatName, const QString &url, AVDictionary **options,
                             const CaptureSpec::Input *microphone, int quarterTurns)
{
    if (!m_decodedVideo || !m_convertedFrame || !m_filteredFrame || !m_decodedAudio ||
        !m_sinkFrame || !m_packet)
        return false;
    // Read before openInput, which may consume the entry and free its text.
    const AVDictionaryEntry *size = av_dict_get(*options, "video_size", nullptr, 0);
    if (!size || !parseSize(size->value, &m_width, &m_height))
        return false;
    if (!openInput(&m_input, formatName, url, options))
        return false;
    if (microphone) {
        AVDictionary *microphoneOptions = microphone->dictionary();
        const bool opened = openInput(&m_audioInput, microphone->format.constData(),
                                      microphone->url, &microphoneOptions);
        av_dict_free(&microphoneOptions);
        if (!opened)
            return false;
    }
    // Both inputs must be open by now, since the choice of audio stream depends on whether
    // m_audioInput exists.
    if (!findStreams())
        return false;
    if (!openDecoder(videoStream(), "video", &m_videoDecoder))
        return false;
    // A missing audio stream is accepted, but one that exists and cannot be decoded fails the
    // whole open.
    if (m_audioStreamIndex >= 0 && !openDecoder(audioStream(), "audio", &m_audioDecoder))
        return false;
    // Raw capture decoders leave the layout unset; the resampler needs a known one.
    if (m_audioDecoder && m_audioDecoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        // The count is saved first because uninit clears the layout; 2 channels then become plain
        // stereo.
        const int channels = m_audioDecoder->ch_layout.nb_channels;
        av_channel_layout_uninit(&m_audioDecoder->ch_layout);
        av_channel_layout_default(&m_audioDecoder->ch_layout, channels);
    }
    // Shows that the device really delivers before open succeeds. This first frame, video or
    // audio, is not handed out: read starts with the next one.
    if (decodePacket() < 0) {
        qDebug() << "Failed to fill frame on init!";
        return false;
    }
    // Format and size have to be set first, as av_frame_get_buffer works out the buffers from
    // them.
    m_convertedFrame->format = outputFormat;
    m_convertedFrame->width = m_width;
    m_convertedFrame->height = m_height;
    if (av_frame_get_buffer(m_convertedFrame, 0) < 0) {
        qDebug() << "can't allocate video frame for conversion!";
        return false;
    }
    // In C++ the remainder keeps the sign, so -1 becomes -1 + 4 = 3 turns, and 5 becomes 1.
    m_quarterTurns = ((quarterTurns % 4) + 4) % 4;
    // A failed rotation does not fail the open. Setting the turns to 0 keeps frameSize in step
    // with the unturned frames that will come out.
    if (m_quarterTurns != 0 && !buildRotation(m_quarterTurns))
        m_quarterTurns = 0;
    return true;
}

bool InputDecoder::openInput(AVFormatContext **input, const char *formatName, const QString &url,
                             AVDictionary **options)
{
    const AVInputFormat *format = av_find_input_format(formatName);
    if (!format) {
        qDebug() << "Can't find" << formatName << "!";
        return false;
    }
    const int result = avformat_open_input(input, url.toUtf8().constData(), format, options);
    if (result < 0) {
        qDebug() << "can't open video device!" << ffmpegErrorText(result);
        return false;
    }
    return true;
}

bool InputDecoder::findStreams()
{
    // With a separate microphone, audio streams of the main input are passed over. The search ends
    // once both indexes are known; until then a later video stream replaces an earlier one.
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVMediaType type = m_input->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO && !m_audioInput)
            m_audioStreamIndex = int(i);
        else if (type == AVMEDIA_TYPE_VIDEO)
            m_videoStreamIndex = int(i);
        if (m_audioStreamIndex >= 0 && m_videoStreamIndex >= 0)
            break;
    }
    // This index counts within the microphone's own streams, which is why audioStream chooses the
    // input by the same test on m_audioInput.
    for (unsigned i = 0; m_audioInput && i < m_audioInput->nb_streams; ++i) {
        if (m_audioInput->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_audioStreamIndex = int(i);
            break;
        }
    }
    if (m_audioStreamIndex < 0)
        qDebug() << "no audio for record";
    if (m_videoStreamIndex < 0) {
        qDebug() << "failed to find video stream inside file";
        return false;
    }
    return true;
}

bool InputDecoder::openDecoder(AVStream *stream, const char *kind, AVCodecContext **decoder)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    *decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!*decoder) {
        qDebug() << "failed to create" << kind << "decoder context!";
        return false;
    }
    // On this and later failures the context stays in the caller's member, where close frees it.
    if (avcodec_parameters_to_context(*decoder, stream->codecpar) < 0) {
        qDebug() << "can't initialize input" << kind << "decoder context";
        return false;
    }
    const int result = avcodec_open2(*decoder, codec, nullptr);
    if (result < 0) {
        qDebug() << "can't open" << kind << "decoder" << ffmpegErrorText(result);
        return false;
    }
    return true;
}

bool InputDecoder::buildRotation(int quarterTurns)
{
    QByteArray description;
    // Each transpose=1 is a quarter turn clockwise, so 3 turns give a chain of three.
    for (int i = 0; i < quarterTurns; ++i)
        description += i == 0 ? "transpose=1" : ",transpose=1";
    m_filterGraph = avfilter_graph_alloc();
    const AVRational timeBase = videoStream()->time_base;
    AVRational aspect = m_videoDecoder->sample_aspect_ratio;
    if (aspect.den == 0)
        aspect = AVRational { 0, 1 };
    // Describes m_convertedFrame, which is what the graph is fed, and not the frame as decoded:
    // hence the requested size and outputFormat.
    const QByteArray arguments =
        QString::asprintf("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", m_width,
                          m_height, int(outputFormat), timeBase.num, timeBase.den, aspect.num,
                          aspect.den)
            .toLatin1();
    const char *failure = nullptr;
    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    // Pins the turned frames to the same pixel format as the unturned ones, so callers see no
    // difference.
    const enum AVPixelFormat sinkFormats[] = { outputFormat, AV_PIX_FMT_NONE };
    if (!m_filterGraph || !outputs || !inputs) {
        failure = "Cannot create filter graph";
    } else if (avfilter_graph_create_filter(&m_filterSource, avfilter_get_by_name("buffer"), "in",
                                            arguments.constData(), nullptr, m_filterGraph) < 0) {
        failure = "Cannot create buffer source";
    } else if (avfilter_graph_create_filter(&m_filterSink, avfilter_get_by_name("buffersink"),
                                            "out", nullptr, nullptr, m_filterGraph) < 0) {
        failure = "Cannot create buffer sink";
    } else if (av_opt_set_int_list(m_filterSink, "pix_fmts", sinkFormats, AV_PIX_FMT_NONE,
                                   AV_OPT_SEARCH_CHILDREN) < 0) {
        failure = "Cannot set output pixel format";
    } else {
        // The names are seen from the description's side: the source's output feeds the chain's
        // open input "in", and the sink takes its "out". They are duplicated because
        // avfilter_inout_free frees them.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_filterSource;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_filterSink;
        if (avfilter_graph_parse_ptr(m_filterGraph, description.constData(), &inputs, &outputs,
                                     nullptr) < 0 ||
            avfilter_graph_config(m_filterGraph, nullptr) < 0)
            failure = "Cannot configure the rotation filter";
    }
    // Parsing may leave unlinked entries in the lists, so they are freed whether it worked or not.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!failure)
        return true;
    qDebug() << failure;
    // Freeing the graph also frees its filters, so both pointers are cleared. The null graph makes
    // convertVideo skip the turning.
    avfilter_graph_free(&m_filterGraph);
    m_filterSource = nullptr;
    m_filterSink = nullptr;
    return false;
}

QSize InputDecoder::frameSize() const
{
    if (!isOpen())
        return QSize();
    // An odd number of quarter turns swaps the sides: 640x480 turned once is 480x640.
    return m_quarterTurns % 2 ? QSize(m_height, m_width) : QSize(m_width, m_height);
}

QSize InputDecoder::inputSize() const
{
    return isOpen() ? QSize(m_width, m_height) : QSize();
}

AVStream *InputDecoder::videoStream() const
{
    return m_videoStreamIndex >= 0 ? m_input->streams[m_videoStreamIndex] : nullptr;
}

AVStream *InputDecoder::audioStream() const
{
    if (m_audioStreamIndex < 0)
        return nullptr;
    return (m_audioInput ? m_audioInput : m_input)->streams[m_audioStreamIndex];
}

int InputDecoder::read(AVFrame **frame)
{
    if (!isOpen())
        return -1;
    for (;;) {
        const int kind = decodePacket();
        if (kind < 0)
            return -1;
        if (kind == 1) {
            *frame = m_decodedAudio;
            return 1;
        }
        // A result of -2 means the filter has no picture yet, so the loop decodes on instead of
        // returning without a frame.
        const int result = convertVideo(frame);
        if (result != -2)
            return result;
    }
}

AVFormatContext *InputDecoder::nextInput() const
{
    // The main input is read until its first time stamp is known, then the microphone until its
    // own is. After that the smaller clock wins, and a tie goes to the main input.
    if (!m_audioInput || !m_videoClockSeen)
        return m_input;
    if (!m_audioClockSeen)
        return m_audioInput;
    return m_audioClock < m_videoClock ? m_audioInput : m_input;
}

void InputDecoder::noteClock(AVFormatContext *input, const AVPacket *packet)
{
    // A packet with neither stamp leaves the clock as it was.
    const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (stamp == AV_NOPTS_VALUE)
        return;
    // Streams count in different units, so both clocks are brought to microseconds before they are
    // compared: stamp 500 in units of 1/1000 s becomes 500000.
    const qint64 clock =
        av_rescale_q(stamp, input->streams[packet->stream_index]->time_base, AV_TIME_BASE_Q);
    if (input == m_audioInput) {
        m_audioClock = clock;
        m_audioClockSeen = true;
    } else {
        m_videoClock = clock;
        m_videoClockSeen = true;
    }
}

// 1: a frame, 0: the decoder wants more input, -1: failure.
int InputDecoder::receive(AVCodecContext *decoder, AVFrame *frame, const char *kind, bool *pending)
{
    // The flag stays set after a frame because only a further call can tell whether the decoder
    // holds another.
    const int result = avcodec_receive_frame(decoder, frame);
    *pending = result == 0;
    if (result == 0)
        return 1;
    if (result == AVERROR(EAGAIN))
        return 0;
    if (result != AVERROR_EOF)
        qDebug() << "failed to decode" << kind << "frame!" << result << ffmpegErrorText(result);
    return -1;
}

// Decodes until one frame is out. 0: video in the decoded video frame, 1: audio in the
// decoded audio frame, -1: failure or end of input.
int InputDecoder::decodePacket()
{
    // Held frames are taken before a new packet is read, since a decoder with unread output may
    // refuse more input. An empty decoder clears its flag and reading goes on below.
    if (m_videoPending && receive(m_videoDecoder, m_decodedVideo, "video", &m_videoPending) > 0)
        return 0;
    if (m_audioPending && receive(m_audioDecoder, m_decodedAudio, "audio", &m_audioPending) > 0)
        return 1;
    for (;;) {
        AVFormatContext *input = nextInput();
        if (av_read_frame(input, m_packet) < 0)
            return -1;
        noteClock(input, m_packet);
        const bool fromMicrophone = input == m_audioInput;
        // Stream numbers of the two inputs can coincide, for instance 0 in both, so the input a
        // packet came from is tested along with its index.
        const bool video = !fromMicrophone && m_packet->stream_index == m_videoStreamIndex;
        const bool audio = m_packet->stream_index == m_audioStreamIndex &&
            fromMicrophone == (m_audioInput != nullptr);
        if (!video && !audio) {
            // A stream nobody records (a further track of the device).
            av_packet_unref(m_packet);
            continue;
        }
        AVCodecContext *decoder = video ? m_videoDecoder : m_audioDecoder;
        const char *kind = video ? "video" : "audio";
        const int sent = avcodec_send_packet(decoder, m_packet);
        // The decoder keeps its own reference to the data it needs, so the packet can be released
        // at once, also when sending failed.
        av_packet_unref(m_packet);
        if (sent < 0) {
            qDebug() << "failed to send" << kind << "packet!" << ffmpegErrorText(sent);
            return -1;
        }
        const int received = video ? receive(decoder, m_decodedVideo, kind, &m_videoPending)
                                   : receive(decoder, m_decodedAudio, kind, &m_audioPending);
        if (received < 0)
            return -1;
        // With 0 the decoder needs more data, and the loop reads the next packet.
        if (received > 0)
            return video ? 0 : 1;
    }
}

// 0 with the frame, -1 on failure, -2 when the rotation filter gave nothing yet.
int InputDecoder::convertVideo(AVFrame **frame)
{
    AVFrame *decoded = m_decodedVideo;
    // The decoded frame decides: a driver may change the size, and some decoders (MJPEG)
    // tell their pixel format only with the first frame.
    const AVPixelFormat format =
        decoded->format >= 0 ? AVPixelFormat(decoded->format) : AV_PIX_FMT_YUV420P;
    // Returns the same context while the parameters are unchanged and replaces it otherwise, so
    // the result must be stored back.
    m_converter =
        sws_getCachedContext(m_converter, decoded->width, decoded->height, format, m_width,
                             m_height, outputFormat, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    // The filter graph may still hold a reference to the previous picture; this gives the frame a
    // buffer of its own before sws_scale overwrites it.
    if (!m_converter || av_frame_make_writable(m_convertedFrame) < 0) {
        qDebug() << "can't convert video frame!";
        return -1;
    }
    sws_scale(m_converter, decoded->data, decoded->linesize, 0, decoded->height,
              m_convertedFrame->data, m_convertedFrame->linesize);
    // sws_scale handles pixels only, so the time stamp is carried over by hand.
    m_convertedFrame->pts =
        decoded->pts != AV_NOPTS_VALUE ? decoded->pts : decoded->best_effort_timestamp;
    if (!m_filterGraph) {
        *frame = m_convertedFrame;
        return 0;
    }
    // KEEP_REF leaves the buffer with m_convertedFrame. Without it the graph would take the frame
    // over and the next conversion would have nowhere to write.
    if (av_buffersrc_add_frame_flags(m_filterSource, m_convertedFrame, AV_BUFFERSRC_FLAG_KEEP_REF) <
        0)
        qDebug() << "Error while feeding the filtergraph!";
    bool filtered = false;
    // Empties the sink completely; if it holds several pictures, the newest one is handed out and
    // the others are dropped.
    for (;;) {
        const int result = av_buffersink_get_frame(m_filterSink, m_sinkFrame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0)
            return -1;
        // av_frame_move_ref overwrites its target without releasing it, so the previous picture
        // has to be let go first.
        av_frame_unref(m_filteredFrame);
        av_frame_move_ref(m_filteredFrame, m_sinkFrame);
        filtered = true;
    }
    if (!filtered)
        return -2;
    *frame = m_filteredFrame;
    return 0;
}

void InputDecoder::close()
{
    m_audioStreamIndex = -1;
    m_videoStreamIndex = -1;
    // Only the contents are released; the frame objects stay for the next open. m_convertedFrame
    // in particular must be empty before av_frame_get_buffer fills it again.
    for (AVFrame *frame :
         { m_decodedVideo, m_convertedFrame, m_filteredFrame, m_decodedAudio, m_sinkFrame }) {
        if (frame)
            av_frame_unref(frame);
    }
    if (m_packet)
        av_packet_unref(m_packet);
    // Also sets the pointer to null, which is what isOpen tests.
    avcodec_free_context(&m_videoDecoder);
    avcodec_free_context(&m_audioDecoder);
    avformat_close_input(&m_input);
    avformat_close_input(&m_audioInput);
    sws_freeContext(m_converter);
    // sws_freeContext cannot clear the pointer itself, and a stale one would be given to
    // sws_getCachedContext after the next open.
    m_converter = nullptr;
    avfilter_graph_free(&m_filterGraph);
    m_filterSource = nullptr;
    m_filterSink = nullptr;
    m_quarterTurns = 0;
    // A flag left set would make the next open ask a new decoder for frames before it had been
    // sent a packet.
    m_videoPending = false;
    m_audioPending = false;
    // Clearing the flags is enough: nextInput compares the clock values only once both flags are
    // set again.
    m_videoClockSeen = false;
    m_audioClockSeen = false;
}
