#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include "capturespec.h"

struct AVCodecContext;
struct AVDictionary;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// One live FFmpeg input (camera, screen, synthetic camera) decoded frame by frame. Video
// frames come out at the requested size, turned by quarter turns when asked, as RGBA whose
// fourth byte is always 255 (laid out as RGB0, but opaque); audio frames come out as
// decoded. A camera's microphone may be a second input; the decoder then reads whichever
// of the two is behind in time, so neither device's buffer overruns.
//
// Threading: open() and close() on the GUI thread while nothing reads; read() only on the
// owning view's capture task. The stream accessors are read by InputEncoder::open on the
// GUI thread; they change only in open() and close().
class InputDecoder : public QObject
{
    Q_OBJECT

public:
    explicit InputDecoder(QObject *parent = nullptr);
    ~InputDecoder() override;

    // Takes ownership of options (FFmpeg consumes what it knows). The option "video_size"
    // (WIDTHxHEIGHT) is the size of the frames handed out before turning.
    bool open(const char *formatName, const QString &url, AVDictionary *options, int quarterTurns);
    // Opens the spec's input and, when it has one, its separate microphone input.
    bool open(const CaptureSpec &spec, int quarterTurns);
    // 0: a video frame, 1: an audio frame, -1: failure or end of input. The frame stays
    // owned by the decoder until the next read or close.
    int read(AVFrame **frame);
    void close();

    bool isOpen() const { return m_videoDecoder != nullptr; }
    // The size of the frames handed out (after turning); empty while closed.
    QSize frameSize() const;
    // The size asked for in "video_size", before turning; empty while closed.
    QSize inputSize() const;

    AVStream *videoStream() const;
    AVStream *audioStream() const;
    AVCodecContext *videoDecoder() const { return m_videoDecoder; }
    AVCodecContext *audioDecoder() const { return m_audioDecoder; }
    int videoStreamIndex() const { return m_videoStreamIndex; }
    int audioStreamIndex() const { return m_audioStreamIndex; }

private:
    bool openAll(const char *formatName, const QString &url, AVDictionary *options,
                 const CaptureSpec::Input *microphone, int quarterTurns);
    bool openSteps(const char *formatName, const QString &url, AVDictionary **options,
                   const CaptureSpec::Input *microphone, int quarterTurns);
    static bool openInput(AVFormatContext **input, const char *formatName, const QString &url,
                          AVDictionary **options);
    bool findStreams();
    static bool openDecoder(AVStream *stream, const char *kind, AVCodecContext **decoder);
    bool buildRotation(int quarterTurns);
    AVFormatContext *nextInput() const;
    void noteClock(AVFormatContext *input, const AVPacket *packet);
    int receive(AVCodecContext *decoder, AVFrame *frame, const char *kind, bool *pending);
    int decodePacket();
    int convertVideo(AVFrame **frame);

    AVFormatContext *m_input = nullptr;
    AVFormatContext *m_audioInput = nullptr; // the separate microphone; null when none
    AVCodecContext *m_videoDecoder = nullptr;
    AVCodecContext *m_audioDecoder = nullptr;
    int m_audioStreamIndex = -1;
    int m_videoStreamIndex = -1;
    AVFilterContext *m_filterSource = nullptr;
    AVFilterContext *m_filterSink = nullptr;
    AVFilterGraph *m_filterGraph = nullptr;
    AVFrame *m_convertedFrame = nullptr;
    AVFrame *m_filteredFrame = nullptr;
    AVFrame *m_decodedVideo = nullptr;
    AVFrame *m_decodedAudio = nullptr;
    AVFrame *m_sinkFrame = nullptr; // taken from the rotation filter before it becomes filtered
    AVPacket *m_packet = nullptr;
    SwsContext *m_converter = nullptr;

    int m_width = 0;
    int m_height = 0;
    int m_quarterTurns = 0;
    // Decoders that handed out a frame may hold more for the same packet.
    bool m_videoPending = false;
    bool m_audioPending = false;
    // Wall-clock position (microseconds) of the last packet of each input, to read the
    // one that is behind; a fresh input counts as behind.
    qint64 m_videoClock = 0;
    qint64 m_audioClock = 0;
    bool m_videoClockSeen = false;
    bool m_audioClockSeen = false;
};
