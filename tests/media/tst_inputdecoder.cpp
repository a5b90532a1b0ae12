/*
 * Runs a decoder on synthetic lavfi graphs and on a temporary file, and checks the capture
 * descriptions that name real or made-up devices. In the loops, read() returns 0 for a picture, 1
 * for sound and a negative number once the input has ended. Log lines that the decoder is expected
 * to print are announced just before the call that prints them, because Qt Test also fails a test
 * whose announced message never comes. The tests of camera, microphone and desktop descriptions
 * compare strings only, while the synthetic cameras are also opened and read.
 */
#include "capturespec.h"
#include "inputdecoder.h"
#include "quarterturns.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

namespace {

// A 64x48 black picture whose top-left 8x8 corner is red.
const QString markedSource =
    QStringLiteral("color=c=black:s=64x48:r=30:d=1,drawbox=x=0:y=0:w=8:h=8:color=red:t=fill[out0]");

// The null pointer makes av_dict_set() allocate the dictionary. With flags 0 it copies the key and
// the value, so size has to live only for this call.
AVDictionary *sizeOption(const char *size)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "video_size", size, 0);
    return options;
}

// Rows lie linesize[0] bytes apart, which may be more than width * 4, so the row offset must not
// be computed from the width. The limits allow for rounding in the colour conversion instead of
// asking for exactly 255, 0, 0. The point must lie inside the picture.
bool isRed(const AVFrame *frame, int x, int y)
{
    const uint8_t *pixel = frame->data[0] + y * frame->linesize[0] + x * 4;
    return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
}

// A stamp counts ticks of its own stream's time base, so stamps of two streams can be compared
// only after this conversion: with a time base of 1/44100, a stamp of 22050 is 0.5 s.
double seconds(int64_t stamp, const AVStream *stream)
{
    return stamp * av_q2d(stream->time_base);
}

} // namespace

class TestInputDecoder final : public QObject
{
    Q_OBJECT

private slots:
    void failedOpenThenGoodOne_data();
    void failedOpenThenGoodOne();
    void rotation_data();
    void rotation();
    void videoWithSoundUntilEnd();
    void videoOnlyHasNoAudio();
    void microphoneReadWhenBehind();
    void sizeAndFormatChangeMidStream();
    void cameraSpecs_data();
    void cameraSpecs();
    void microphoneSpecs_data();
    void microphoneSpecs();
    void desktopSpec();
    void syntheticCameras_data();
    void syntheticCameras();
};

// The rows make open() fail at different points: format lookup, device, size option and choice of
// stream. An empty size stands for no video_size option at all, and an empty message means that
// the row expects no particular log line.
void TestInputDecoder::failedOpenThenGoodOne_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown format") << QByteArray("nosuchformat") << "x" << QByteArray("64x48")
                                    << "^Can't find nosuchformat !$";
    QTest::newRow("missing device") << QByteArray("v4l2") << "/dev/video-missing"
                                    << QByteArray("640x480") << "^can't open video device!";
    // The same graph opens well with 64x48 at the end of the test, so in this row and the next the
    // size option alone is the reason for the refusal.
    QTest::newRow("no size") << QByteArray("lavfi") << markedSource << QByteArray() << QString();
    QTest::newRow("bad size") << QByteArray("lavfi") << markedSource << QByteArray("64")
                              << QString();
    QTest::newRow("sound only") << QByteArray("lavfi") << "sine=d=1[out0]" << QByteArray("64x48")
                                << "^failed to find video stream inside file$";
}

// One decoder goes through both opens, so anything left behind by the failure would disturb the
// second. In between it must report itself closed and read() must give -1.
void TestInputDecoder::failedOpenThenGoodOne()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, url);
    QFETCH(QByteArray, size);
    QFETCH(QString, message);
    InputDecoder decoder;
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(message));
    // A null dictionary is FFmpeg's usual way to say that there are no options.
    AVDictionary *options = size.isEmpty() ? nullptr : sizeOption(size.constData());
    QVERIFY(!decoder.open(format.constData(), url, options, 0));
    QVERIFY(!decoder.isOpen());
    AVFrame *frame = nullptr;
    QCOMPARE(decoder.read(&frame), -1);

    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open("lavfi", markedSource, sizeOption("64x48"), 0));
    QCOMPARE(decoder.read(&frame), 0);
    QCOMPARE(frame->width, 64);
    QCOMPARE(frame->format, int(AV_PIX_FMT_RGBA));
    // Byte 3 of the first pixel is its alpha, which must come out fully opaque.
    QCOMPARE(frame->data[0][3], uint8_t(255));
}

// The encoder's rotation test takes its rows from the same helper, so both tests expect the same
// turned size and the same place for the mark.
void TestInputDecoder::rotation_data()
{
    quarterturns::addRows();
}

void TestInputDecoder::rotation()
{
    QFETCH(int, turns);
    QFETCH(QSize, size);
    QFETCH(QPoint, marked);
    InputDecoder decoder;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open("lavfi", markedSource, sizeOption("64x48"), turns));
    // frameSize() is the size after turning and inputSize() the one before. A single quarter turn
    // swaps the sides, 64x48 to 48x64, while inputSize() stays as it was.
    QCOMPARE(decoder.frameSize(), size);
    QCOMPARE(decoder.inputSize(), QSize(64, 48));
    AVFrame *frame = nullptr;
    // Starting at -1 lets a first stamp of 0 pass the strict comparison below.
    int64_t lastStamp = -1;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(decoder.read(&frame), 0);
        QCOMPARE(QSize(frame->width, frame->height), size);
        QVERIFY(isRed(frame, marked.x(), marked.y()));
        // This is the marked point mirrored through the centre: in a 64x48 picture, (4, 4) would
        // give (59, 43). A turn that is wrong by 180 degrees would put the red there.
        QVERIFY(!isRed(frame, size.width() - 1 - marked.x(), size.height() - 1 - marked.y()));
        QVERIFY(frame->pts > lastStamp);
        lastStamp = frame->pts;
    }
}

void TestInputDecoder::videoWithSoundUntilEnd()
{
    InputDecoder decoder;
    const QString graph = QStringLiteral("testsrc2=size=160x120:rate=30:duration=1[out0];"
                                         "sine=frequency=440:sample_rate=44100:duration=1[out1]");
    QVERIFY(decoder.open("lavfi", graph, sizeOption("160x120"), 0));
    QVERIFY(decoder.audioDecoder());
    QCOMPARE(decoder.audioDecoder()->sample_rate, 44100);
    // The sine source is mono, and the decoder reports it unchanged.
    QCOMPARE(decoder.audioDecoder()->ch_layout.nb_channels, 1);
    QVERIFY(decoder.audioStreamIndex() >= 0);
    QVERIFY(decoder.videoStreamIndex() >= 0);
    int video = 0;
    int samples = 0;
    AVFrame *frame = nullptr;
    int result = 0;
    while ((result = decoder.read(&frame)) >= 0) {
        if (result == 0)
            ++video;
        else
            samples += frame->nb_samples;
    }
    // One frame (video or sound) went to the priming read when the input opened.
    QVERIFY2(video >= 29 && video <= 30, qPrintable(QString::number(video)));
    // One second holds 44100 samples. The lower limit allows up to 2047 to be lost, more than one
    // default sine frame of 1024, and the upper limit catches samples delivered twice.
    QVERIFY(samples > 44100 - 2048 && samples <= 44100);
    // The end must last: another read after it gives -1 again.
    QCOMPARE(decoder.read(&frame), -1);
    decoder.close();
    QVERIFY(!decoder.isOpen());
    QCOMPARE(decoder.audioStreamIndex(), -1);
}

void TestInputDecoder::videoOnlyHasNoAudio()
{
    InputDecoder decoder;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open("lavfi", markedSource, sizeOption("64x48"), 0));
    QCOMPARE(decoder.audioStreamIndex(), -1);
    QVERIFY(!decoder.audioStream());
    AVFrame *frame = nullptr;
    int result = 0;
    int frames = 0;
    while ((result = decoder.read(&frame)) >= 0) {
        QCOMPARE(result, 0);
        ++frames;
    }
    // One second at 30 per second is 30 pictures, and opening the input used up one of them: 30 -
    // 1 = 29.
    QCOMPARE(frames, 29);
}

void TestInputDecoder::microphoneReadWhenBehind()
{
    // A camera and a separate microphone: synthetic stand-ins for V4L2 and ALSA.
    CaptureSpec spec;
    // The two halves of the description become two separate inputs, each with its own clock and
    // end, unlike the single graph with two outputs used above.
    spec.video.format = "lavfi";
    spec.video.url = QStringLiteral("testsrc2=size=160x120:rate=30:duration=2[out0]");
    spec.video.options = { { "video_size", "160x120" } };
    spec.microphone.format = "lavfi";
    spec.microphone.url = QStringLiteral("sine=sample_rate=44100:duration=2[out0]");
    InputDecoder decoder;
    QVERIFY(decoder.open(spec, 0));
    QVERIFY(decoder.audioStream());
    // Both times start at 0, so the gap is also measured at the beginning, when one input may not
    // have delivered anything yet.
    double lastVideo = 0;
    double lastAudio = 0;
    double widestGap = 0;
    int video = 0;
    AVFrame *frame = nullptr;
    int result = 0;
    while ((result = decoder.read(&frame)) >= 0) {
        if (result == 0) {
            lastVideo = seconds(frame->pts, decoder.videoStream());
            ++video;
        } else {
            lastAudio = seconds(frame->pts, decoder.audioStream());
        }
        // Near the end one input runs out before the other and the distance grows for that reason
        // alone, so the gap counts only while both are below 1.9 s of the 2 s.
        if (lastVideo < 1.9 && lastAudio < 1.9)
            widestGap = qMax(widestGap, qAbs(lastVideo - lastAudio));
    }
    QVERIFY(video >= 59);
    QVERIFY(lastAudio > 1.9);
    // Whichever input is behind is read first, so the two never drift apart.
    QVERIFY2(widestGap < 0.1, qPrintable(QString::number(widestGap)));
}

void TestInputDecoder::sizeAndFormatChangeMidStream()
{
    // A stream whose picture size and pixel format change, as a driver may do, and whose
    // format is known only once the first frame is decoded (no stream probing).
    QTemporaryDir folder;
    // MPEG-TS has no header for the whole file, so two recordings can be joined byte after byte
    // and still be read as one.
    const QString first = folder.filePath("first.ts");
    const QString second = folder.filePath("second.ts");
    QVERIFY(testsupport::runFfmpeg({ "-f", "lavfi", "-i", "color=c=red:s=64x48:r=30:d=0.5", "-c:v",
                                     "libx264", "-pix_fmt", "yuv420p", first }));
    QVERIFY(testsupport::runFfmpeg({ "-f", "lavfi", "-i",
                                     "color=c=blue:s=128x96:r=30:d=0.5,"
                                     "drawbox=x=64:y=0:w=64:h=96:color=lime:t=fill",
                                     "-c:v", "libx264", "-pix_fmt", "yuv444p", second }));
    QFile joined(folder.filePath("joined.ts"));
    QVERIFY(joined.open(QIODevice::WriteOnly));
    for (const QString &part : { first, second }) {
        QFile file(part);
        QVERIFY(file.open(QIODevice::ReadOnly));
        joined.write(file.readAll());
    }
    // Closing flushes what is still buffered, which must be on disk before the decoder opens the
    // file by name.
    joined.close();

    InputDecoder decoder;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open("mpegts", joined.fileName(), sizeOption("64x48"), 0));
    AVFrame *frame = nullptr;
    int red = 0;
    int blueAndGreen = 0;
    while (decoder.read(&frame) == 0) {
        // The output keeps the size it was opened with, even after the input has changed to
        // 128x96.
        QCOMPARE(QSize(frame->width, frame->height), QSize(64, 48));
        // Row 24 is halfway down, and columns 8 and 56 lie well inside the left and right halves.
        // The colour border of the second part, at x = 64 of 128, lands at x = 32.
        const uint8_t *left = frame->data[0] + 24 * frame->linesize[0] + 8 * 4;
        const uint8_t *right = frame->data[0] + 24 * frame->linesize[0] + 56 * 4;
        red += left[0] > 200 && left[2] < 60 && right[0] > 200;
        // The larger picture is scaled as a whole: its right half lands on the right.
        blueAndGreen += left[2] > 200 && left[1] < 60 && right[1] > 200 && right[2] < 60;
        QCOMPARE(left[3], uint8_t(255));
    }
    // Either part has 0.5 * 30 = 15 pictures. Asking for 10 leaves room for those lost at the
    // opening and at the join.
    QVERIFY2(red >= 10 && blueAndGreen >= 10,
             qPrintable(QString("%1 %2").arg(red).arg(blueAndGreen)));
}

// The rate is written with at most six significant digits: a third becomes 0.333333, and
// 15.000001, which would need eight, becomes 15.
void TestInputDecoder::cameraSpecs_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QByteArray>("rateText");
    QTest::newRow("30") << 30.0 << QByteArray("30");
    QTest::newRow("29.97") << 29.97 << QByteArray("29.97");
    QTest::newRow("a third") << 1 / 3.0 << QByteArray("0.333333");
    QTest::newRow("15.000001") << 15.000001 << QByteArray("15");
}

void TestInputDecoder::cameraSpecs()
{
    QFETCH(double, rate);
    QFETCH(QByteArray, rateText);
    const CaptureSpec spec = CaptureSpec::camera("/dev/video2", QString(), rate, QSize(1280, 720));
    QCOMPARE(spec.video.format, QByteArray("v4l2"));
    QCOMPARE(spec.video.url, QString("/dev/video2"));
    QCOMPARE(spec.video.option("framerate"), rateText);
    QCOMPARE(spec.video.option("video_size"), QByteArray("1280x720"));
    // This v4l2 option turns the driver's monotonic stamps into wall-clock time.
    QCOMPARE(spec.video.option("timestamps"), QByteArray("mono2abs"));
    QVERIFY(spec.microphone.isEmpty());
}

// A known prefix before the first colon picks the input format and is cut off: alsa:hw:1,0 gives
// hw:1,0. In default:CARD=PCH the first part is no such prefix, so the whole name goes to ALSA. If
// nothing follows the colon, the device is default.
void TestInputDecoder::microphoneSpecs_data()
{
    QTest::addColumn<QString>("microphone");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("url");
    QTest::newRow("alsa") << "alsa:hw:1,0" << QByteArray("alsa") << "hw:1,0";
    QTest::newRow("pulse") << "pulse:alsa_input.usb-mic" << QByteArray("pulse")
                           << "alsa_input.usb-mic";
    QTest::newRow("pulseaudio") << "pulseaudio:src" << QByteArray("pulse") << "src";
    QTest::newRow("bare name") << "default:CARD=PCH" << QByteArray("alsa") << "default:CARD=PCH";
    QTest::newRow("bare prefix") << "alsa:" << QByteArray("alsa") << "default";
    QTest::newRow("system default") << "default:" << QByteArray("alsa") << "default";
    QTest::newRow("pulse default") << "pulseaudio:" << QByteArray("pulse") << "default";
    QTest::newRow("oss") << "oss:/dev/dsp1" << QByteArray("oss") << "/dev/dsp1";
}

void TestInputDecoder::microphoneSpecs()
{
    QFETCH(QString, microphone);
    QFETCH(QByteArray, format);
    QFETCH(QString, url);
    const CaptureSpec spec = CaptureSpec::camera("/dev/video0", microphone, 30, QSize(640, 480));
    QCOMPARE(spec.video.format, QByteArray("v4l2"));
    QCOMPARE(spec.microphone.format, format);
    QCOMPARE(spec.microphone.url, url);
    // The sample rate is asked for in the same way whichever sound system was chosen.
    QCOMPARE(spec.microphone.option("sample_rate"), QByteArray("44100"));
}

void TestInputDecoder::desktopSpec()
{
    const CaptureSpec spec = CaptureSpec::desktop(QRect(1920, 40, 1280, 1024), ":7");
    QCOMPARE(spec.video.format, QByteArray("x11grab"));
    QCOMPARE(spec.video.url, QString(":7"));
    QCOMPARE(spec.video.option("framerate"), QByteArray("30"));
    QCOMPARE(spec.video.option("show_region"), QByteArray("1"));
    // The corner of the rectangle goes into the two grab options and its extent into video_size,
    // so an area on a second screen keeps its offset.
    QCOMPARE(spec.video.option("grab_x"), QByteArray("1920"));
    QCOMPARE(spec.video.option("grab_y"), QByteArray("40"));
    QCOMPARE(spec.video.option("video_size"), QByteArray("1280x1024"));
    QVERIFY(spec.microphone.isEmpty());
    // Without a display argument the name comes from DISPLAY, so the variable is set before the
    // call. It stays changed for the rest of the process.
    qputenv("DISPLAY", ":42");
    QCOMPARE(CaptureSpec::desktop(QRect(0, 0, 10, 10)).video.url, QString(":42"));
}

// For a synthetic camera the microphone name only decides whether there is sound; the named device
// is not used, as the empty microphone description in the test shows.
void TestInputDecoder::syntheticCameras_data()
{
    QTest::addColumn<bool>("photograph");
    QTest::addColumn<QString>("microphone");
    QTest::newRow("pattern with sound") << false << "alsa:default";
    QTest::newRow("pattern") << false << QString();
    QTest::newRow("photograph with sound") << true << "pulse:default";
}

void TestInputDecoder::syntheticCameras()
{
    QFETCH(bool, photograph);
    QFETCH(QString, microphone);
    QString device = CaptureSpec::testPatternCamera();
    QTemporaryDir folder;
    if (photograph) {
        // Characters that mean something in a filter graph must stay part of the name.
        const QString path = folder.filePath("face, [one]; it's: a\\b.jpg");
        QVERIFY(QFile::copy(testsupport::fixture("faces/a_happy.jpg"), path));
        device = CaptureSpec::photographCamera(path);
    }
    QVERIFY(CaptureSpec::isSyntheticCamera(device));
    QVERIFY(!CaptureSpec::isSyntheticCamera("/dev/video0"));
    const CaptureSpec spec = CaptureSpec::camera(device, microphone, 30, QSize(160, 120));
    QCOMPARE(spec.video.format, QByteArray("lavfi"));
    QVERIFY(spec.microphone.isEmpty());
    InputDecoder decoder;
    if (microphone.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open(spec, 0));
    // The microphone description is empty, so any sound must come from the same lavfi input as the
    // picture.
    QCOMPARE(decoder.audioStream() != nullptr, !microphone.isEmpty());
    AVFrame *frame = nullptr;
    int videoFrames = 0;
    int audioFrames = 0;
    // The clock starts after open(). Even if the first picture comes at once, five gaps of 33 ms
    // follow, about 167 ms, which is above the 120 ms demanded below.
    QElapsedTimer clock;
    clock.start();
    while (videoFrames < 6) {
        const int result = decoder.read(&frame);
        QVERIFY(result >= 0);
        if (result == 1) {
            ++audioFrames;
            continue;
        }
        ++videoFrames;
        QCOMPARE(QSize(frame->width, frame->height), QSize(160, 120));
    }
    // Paced like a camera: six frames at 30 per second take most of 0.2 s.
    QVERIFY2(clock.elapsed() >= 120, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(audioFrames > 0, !microphone.isEmpty());
    // The picture is not black (the photograph really was read).
    const uint8_t *middle = frame->data[0] + 60 * frame->linesize[0] + 80 * 4;
    // The loop ends right after a video read, so frame still holds the sixth picture. The sum can
    // reach 765, so 60 rules out only a nearly black pixel.
    QVERIFY(middle[0] + middle[1] + middle[2] > 60);
}

QTEST_GUILESS_MAIN(TestInputDecoder)
#include "tst_inputdecoder.moc"
