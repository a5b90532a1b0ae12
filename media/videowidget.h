#pragma once

#include "capturespec.h"

#include <QFuture>
#include <QImage>
#include <QMutex>
#include <QWidget>

#include <atomic>
#include <vector>

struct AVDictionary;
struct AVFrame;
class FrameRenderer;
class InputDecoder;
class InputEncoder;
class QGridLayout;

// The live view of one FFmpeg input. A capture task on Qt's global thread pool reads the
// input, records it while a recording is on, and copies each video frame into the frame
// buffer; the GUI thread paints a copy of it and hands that copy out through gotImage.
//
// Threading: every public operation is for the GUI thread. The capture task touches the
// decoder only while it runs (onInputChanged is called with the capture stopped), the frame
// buffer only under the frame lock, and the encoder only under the record lock, which
// startRecord/stopRecord hold while they open and close it. So stopping a recording never
// waits for the device, and the file is complete once stopRecord returns. Destroying the
// view ends the task and finishes an open recording.
class VideoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VideoWidget(QWidget *parent = nullptr);
    ~VideoWidget() override;

    void startCapture();
    // Waits until the capture task has ended.
    void stopCapture();
    bool isCapturing() const;
    bool isRecording() const { return m_recording; }

    // The size of the live frames (after turning); empty before the first input.
    QSize frameSize() const { return m_frameImage.size(); }
    // The frame last handed out and painted.
    const QImage &shownImage() const { return m_shownImage; }
    // Whether that frame also went into the running recording: a frame captured just before
    // the recording started may still be shown after it.
    bool isShownFrameRecorded() const;
    // The place of that frame in the running recording's video (0 for its first frame), -1
    // when it is not in it.
    int shownFrameIndex() const;
    // The number of video frames the running (or last) recording holds.
    int recordedFrames() const { return m_recordedFrames; }
    FrameRenderer *renderer() const { return m_renderer; }

signals:
    void gotImage(QImage &image);
    void startedRecord();
    void stoppedRecord();
    void gotVideoFrame();
    // The input stopped delivering (a camera unplugged or failing) while the capture ran;
    // emitted on the capture task, so receivers on the GUI thread get it queued.
    void inputFailed();

public slots:
    // Records into path (container by its name) when the input is open.
    void startRecord(QString path, int numRotations);
    void stopRecord();
    // With the capture stopped: lays the frame buffer out for the new input and opens it.
    // Takes ownership of options, which must hold "video_size".
    bool onInputChanged(const char *deviceName, QString url, AVDictionary *options, int rotation);
    bool onInputChanged(const CaptureSpec &spec, int rotation);

protected:
    QGridLayout *gridLayout() const { return m_layout; }

private:
    bool prepareBuffer(const QByteArray &videoSize, int rotation);
    // A running recording goes on with the newly opened input; passes opened through.
    bool reopened(bool opened);
    void captureLoop();
    // Where a frame went: the number of its recording (0 for none) and its place in that
    // recording's video.
    struct RecordedPlace
    {
        int recording = 0;
        int index = -1;
    };
    RecordedPlace record(const AVFrame *frame, bool video);
    void copyFrame(const AVFrame *frame, RecordedPlace place);
    void showFrame();

    QGridLayout *m_layout = nullptr;
    FrameRenderer *m_renderer = nullptr;
    InputDecoder *m_decoder = nullptr;
    InputEncoder *m_encoder = nullptr;
    // Frames are RGB with a padding byte that is not alpha: x11grab leaves it 0.
    QImage m_frameImage;
    const int m_bytesPerPixel = 4;
    int m_bufferLength = 0;
    std::vector<uchar> m_frameBuffer;
    QMutex m_frameLock;
    QImage m_shownImage;
    // Where the buffered frame went (guarded by the frame lock) and where the shown frame
    // went; recordings are numbered from 1 as they start.
    RecordedPlace m_bufferedPlace;
    RecordedPlace m_shownPlace;
    std::atomic<int> m_recordingNumber { 0 };
    // Written by the capture task under the record lock.
    std::atomic<int> m_recordedFrames { 0 };
    QFuture<void> m_capture;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_recording { false };
    QMutex m_recordLock;
};
