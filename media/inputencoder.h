#pragma once

#include <QObject>
#include <QSize>
#include <QString>

extern "C" {
#include <libavutil/rational.h>
}

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

class InputDecoder;

// Records one live input into one file (container chosen by the file name): the decoder's
// opaque RGBA video frames are converted and encoded, its audio frames resampled to 44100 Hz
// stereo and encoded, both written interleaved. Both streams start at time 0.
//
// Threading: open() and close() on the GUI thread; writes on the owning view's capture
// task, never at the same time as open() or close() (the view serialises them).
class InputEncoder : public QObject
{
    Q_OBJECT

public:
    explicit InputEncoder(QObject *parent = nullptr);
    ~InputEncoder() override;

    bool open(const QString &path, InputDecoder *source, int quarterTurns);
    // A video frame of the source: RGBA as the decoder gives it, the size of the recording.
    bool writeVideoFrame(const AVFrame *frame);
    bool writeAudioFrame(const AVFrame *frame);
    // The source was opened anew on the same device (a turned picture of the same size): its
    // clock may start again from 0, so its next frames are placed on the recording's time
    // line after the time that has passed since the last frames.
    void sourceReopened();
    // Finishes the file; without an open file only releases what the last open left.
    void close();

    bool isOpen() const { return m_output != nullptr; }
    // The recorded picture size; frames of another size must not be written.
    QSize frameSize() const { return QSize(m_width, m_height); }

private:
    bool openSteps(const QString &path);
    bool createEncoders();
    bool openStreams();
    bool allocateFrames();
    bool createResampler();
    bool openFile(const QString &path);
    bool encode(AVFrame *frame, AVCodecContext *encoder, AVPacket *packet, int streamIndex,
                const char *kind);
    bool queueResampled(const AVFrame *frame);
    bool encodeQueuedAudio();
    void freeOutput();

    InputDecoder *m_source = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_videoStreamIndex = -1;
    int m_audioStreamIndex = -1;
    // Stream start times; a flag each, since a source may well start at time 0.
    int64_t m_firstVideoStamp = 0;
    int64_t m_firstAudioStamp = 0;
    bool m_videoSeen = false;
    bool m_audioSeen = false;
    int64_t m_lastVideoStamp = 0;
    int64_t m_nextAudioStamp = 0; // in samples at 44100 Hz
    // When the last frames were written, in microseconds of the monotonic clock, and
    // whether the source's clock has to be joined to the recording's at the next frames.
    int64_t m_lastVideoWritten = 0;
    int64_t m_lastAudioWritten = 0;
    bool m_videoClockRestarted = false;
    bool m_audioClockRestarted = false;
    AVRational m_sourceVideoTimeBase { 0, 1 };
    AVRational m_sourceAudioTimeBase { 0, 1 };
    AVFormatContext *m_output = nullptr;
    AVCodecContext *m_videoEncoder = nullptr;
    AVCodecContext *m_audioEncoder = nullptr;
    AVFrame *m_videoFrame = nullptr;
    AVFrame *m_audioFrame = nullptr;
    AVPacket *m_videoPacket = nullptr;
    AVPacket *m_audioPacket = nullptr;
    SwsContext *m_converter = nullptr;
    SwrContext *m_resampler = nullptr;
    // Resampled audio short of a whole encoder frame waits here for the next input.
    AVAudioFifo *m_audioQueue = nullptr;
};
