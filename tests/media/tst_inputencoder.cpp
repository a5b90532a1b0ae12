/*
 * Records decoded synthetic input to files and examines the results with probing helpers and
 * ffmpeg. The path is the same in most tests: open a decoder, open the encoder on it, pass frames
 * across until read() turns negative, then close the encoder before looking at the file. The
 * decoder has to be open first, because the encoder refuses a closed one. The remaining tests
 * cover refused frames, failed opens and several recordings from one input.
 */
#include "inputdecoder.h"
#include "inputencoder.h"
#include "probe.h"
#include "quarterturns.h"
#include "testsupport.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

namespace {

AVDictionary *sizeOption(const QSize &size)
{
    AVDictionary *options = nullptr;
    // The joined text is kept in a named variable so that its buffer is alive until av_dict_set()
    // has copied it.
    const QByteArray text =
        QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
    av_dict_set(&options, "video_size", text.constData(), 0);
    return options;
}

// A synthetic camera of the given length, not paced, so a test records seconds of it
// in a fraction of the time. Both streams start at time 0, as lavfi's do.
QString cameraGraph(double seconds, bool withSound)
{
    // The labels out0 and out1 set the order of the streams in lavfi: picture 0, sound 1.
    QString graph = QStringLiteral("testsrc2=size=320x240:rate=30:duration=%1[out0]").arg(seconds);
    if (withSound)
        graph +=
            QStringLiteral(";sine=frequency=440:sample_rate=44100:duration=%1[out1]").arg(seconds);
    return graph;
}

// A 64x48 black picture whose top-left 8x8 corner is red.
const QString markedGraph = QStringLiteral(
    "color=c=black:s=64x48:r=30:d=0.5,drawbox=x=0:y=0:w=8:h=8:color=red:t=fill[out0]");

// A Qt message handler is a plain function without a context argument, so the messages it collects
// need a variable outside the test.
QStringList recordedMessages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    recordedMessages << message;
}

// Feeds everything the decoder gives to the encoder until the input ends.
int recordAll(InputDecoder &decoder, InputEncoder &encoder)
{
    AVFrame *frame = nullptr;
    int result = 0;
    int videoFrames = 0;
    while ((result = decoder.read(&frame)) >= 0) {
        // A refused picture falls through to the second condition, where result is still 0, so it
        // is neither counted nor sent as sound. The returned number is therefore that of accepted
        // pictures.
        if (result == 0 && encoder.writeVideoFrame(frame))
            ++videoFrames;
        else if (result == 1)
            encoder.writeAudioFrame(frame);
    }
    return videoFrames;
}

} // namespace

class TestInputEncoder final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cameraWithSound();
    void videoOnlyHasOneStream();
    void rotation_data();
    void rotation();
    void failedOpenThenGoodOne();
    void twoRecordingsAndDestruction();
    void wrongSizeIsRefused();
    void sourceStartingAtZero();

private:
    // Qt Test calls init() before each test function and data row, so recordings never meet older
    // files of the same name. Replacing the folder object deletes the previous folder with its
    // contents.
    QScopedPointer<QTemporaryDir> m_folder;
};

void TestInputEncoder::init()
{
    m_folder.reset(new QTemporaryDir);
    QVERIFY(m_folder->isValid());
}

void TestInputEncoder::cameraWithSound()
{
    InputDecoder decoder;
    QVERIFY(decoder.open("lavfi", cameraGraph(3, true), sizeOption(QSize(320, 240)), 0));
    InputEncoder encoder;
    const QString path = m_folder->filePath("camera.mp4");
    QVERIFY(encoder.open(path, &decoder, 0));
    QVERIFY(encoder.isOpen());
    QCOMPARE(encoder.frameSize(), QSize(320, 240));
    // Three seconds hold 90 pictures, and one is used up when the decoder opens.
    QVERIFY(recordAll(decoder, encoder) >= 89);
    // The file is complete only after close(): an MP4 needs its trailer before it can be probed.
    encoder.close();
    QVERIFY(!encoder.isOpen());

    const QJsonObject probed = probe::formatAndStreams(path);
    QCOMPARE(probed.value("streams").toArray().size(), 2);
    const QJsonObject video = probe::stream(probed, "video");
    const QJsonObject audio = probe::stream(probed, "audio");
    QCOMPARE(video.value("codec_name").toString(), QString("h264"));
    QCOMPARE(video.value("width").toInt(), 320);
    QCOMPARE(video.value("height").toInt(), 240);
    QCOMPARE(audio.value("codec_name").toString(), QString("aac"));
    // ffprobe writes the sample rate as a JSON string but the channel count as a number, hence the
    // different conversions.
    QCOMPARE(audio.value("sample_rate").toString(), QString("44100"));
    // The source is mono, yet the recording has two channels.
    QCOMPARE(audio.value("channels").toInt(), 2);
    const QJsonObject format = probed.value("format").toObject();
    QCOMPARE(probe::number(format, "start_time"), 0.0);
    QCOMPARE(probe::number(video, "start_time"), 0.0);
    QCOMPARE(probe::number(audio, "start_time"), 0.0);
    QVERIFY(qAbs(probe::number(format, "duration") - 3.0) < 0.2);
    QVERIFY(qAbs(probe::number(video, "duration") - 3.0) < 0.2);
    QVERIFY(qAbs(probe::number(audio, "duration") - 3.0) < 0.2);
    int packets = 0;
    QVERIFY(probe::packetsRise(path, &packets));
    // Three seconds give about 90 pictures and 3 * 44100 / 1024 = 129 AAC frames, so more than 210
    // packets shows that neither stream is badly short.
    QVERIFY(packets > 90 + 120);

    // The second frame is one frame after the first: a source starting at 0 keeps it.
    const QJsonArray frames =
        probe::run(path, { "-select_streams", "v", "-show_entries", "frame=pts_time" })
            .value("frames")
            .toArray();
    QVERIFY(frames.size() >= 89);
    QCOMPARE(probe::number(frames.at(0).toObject(), "pts_time"), 0.0);
    QVERIFY(qAbs(probe::number(frames.at(1).toObject(), "pts_time") - 1 / 30.0) < 0.002);
}

void TestInputEncoder::videoOnlyHasOneStream()
{
    InputDecoder decoder;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open("lavfi", cameraGraph(1, false), sizeOption(QSize(320, 240)), 0));
    InputEncoder encoder;
    const QString path = m_folder->filePath("video.mp4");
    QVERIFY(encoder.open(path, &decoder, 0));
    // The empty frame carries no samples. The encoder has no sound stream here and must refuse it
    // by its return value.
    AVFrame audio {};
    QVERIFY(!encoder.writeAudioFrame(&audio));
    QVERIFY(recordAll(decoder, encoder) >= 29);
    // Only the encoder that was opened is drained: no complaint about the audio one.
    recordedMessages.clear();
    // The handler is in place for close() alone. Left installed, it would swallow later messages,
    // and Qt Test would not see the ones announced with ignoreMessage().
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    encoder.close();
    qInstallMessageHandler(previous);
    QCOMPARE(recordedMessages, QStringList());
    const QJsonObject probed = probe::formatAndStreams(path);
    QCOMPARE(probed.value("streams").toArray().size(), 1);
    QCOMPARE(probe::stream(probed, "video").value("codec_name").toString(), QString("h264"));
    QVERIFY(qAbs(probe::number(probed.value("format").toObject(), "duration") - 1.0) < 0.2);
}

void TestInputEncoder::rotation_data()
{
    quarterturns::addRows();
}

void TestInputEncoder::rotation()
{
    QFETCH(int, turns);
    QFETCH(QSize, size);
    QFETCH(QPoint, marked);
    InputDecoder decoder;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open("lavfi", markedGraph, sizeOption(QSize(64, 48)), turns));
    InputEncoder encoder;
    const QString path = m_folder->filePath("turned.mp4");
    // The same turns go to both sides: the decoder turns the pictures, and the encoder uses the
    // number to work out the size it expects.
    QVERIFY(encoder.open(path, &decoder, turns));
    QCOMPARE(encoder.frameSize(), size);
    // Half a second is 15 pictures, less the one spent on opening.
    QVERIFY(recordAll(decoder, encoder) > 10);
    encoder.close();

    const QJsonObject video = probe::stream(probe::formatAndStreams(path), "video");
    QCOMPARE(video.value("width").toInt(), size.width());
    QCOMPARE(video.value("height").toInt(), size.height());
    const QString still = m_folder->filePath("still.png");
    QVERIFY(testsupport::runFfmpeg({ "-i", path, "-frames:v", "1", still }));
    const QImage picture(still);
    QCOMPARE(picture.size(), size);
    const QColor corner = picture.pixelColor(marked);
    // H.264 is lossy and usually stores colour at a lower resolution than brightness, so the
    // limits are wider than for a decoded source frame.
    QVERIFY2(corner.red() > 180 && corner.green() < 80, qPrintable(corner.name()));
    const QColor opposite =
        picture.pixelColor(size.width() - 1 - marked.x(), size.height() - 1 - marked.y());
    QVERIFY(opposite.red() < 60);
}

void TestInputEncoder::failedOpenThenGoodOne()
{
    InputDecoder decoder;
    QVERIFY(decoder.open("lavfi", cameraGraph(1, true), sizeOption(QSize(320, 240)), 0));
    InputEncoder encoder;
    // The folder does not exist, so the file cannot be created.
    const QString missing = m_folder->filePath("no such folder/camera.mp4");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^failed to open file"));
    QVERIFY(!encoder.open(missing, &decoder, 0));
    QVERIFY(!encoder.isOpen());
    AVFrame *frame = nullptr;
    // The encoder's failure must leave the decoder readable, since the same input is recorded
    // further below.
    QVERIFY(decoder.read(&frame) >= 0);
    QVERIFY(!encoder.writeVideoFrame(frame));
    // Closing after the failure writes nothing (no trailer without a header).
    encoder.close();
    QVERIFY(!QFileInfo::exists(missing));

    QTest::ignoreMessage(QtDebugMsg, "no open input to record!");
    InputDecoder closed;
    QVERIFY(!encoder.open(m_folder->filePath("closed.mp4"), &closed, 0));

    const QString path = m_folder->filePath("camera.mp4");
    QVERIFY(encoder.open(path, &decoder, 0));
    // The input is not opened again, so this recording starts where reading stopped: of 30
    // pictures, one went to the opening and one to the read above.
    QVERIFY(recordAll(decoder, encoder) > 20);
    encoder.close();
    QCOMPARE(probe::formatAndStreams(path).value("streams").toArray().size(), 2);
}

void TestInputEncoder::twoRecordingsAndDestruction()
{
    // Both recordings draw on one decoder, the second continuing where the first stopped. Of 60
    // pictures one goes to the opening and 20 to the first file, which leaves about 39 for the
    // second.
    InputDecoder decoder;
    QVERIFY(decoder.open("lavfi", cameraGraph(2, true), sizeOption(QSize(320, 240)), 0));
    const QString first = m_folder->filePath("first.mp4");
    const QString second = m_folder->filePath("second.mkv");
    {
        // The inner block ends the encoder's life before the files are probed, because the second
        // recording is finished only by the destructor.
        InputEncoder encoder;
        QVERIFY(encoder.open(first, &decoder, 0));
        AVFrame *frame = nullptr;
        int video = 0;
        while (video < 20) {
            const int result = decoder.read(&frame);
            QVERIFY(result >= 0);
            if (result == 0 && encoder.writeVideoFrame(frame))
                ++video;
            else if (result == 1)
                encoder.writeAudioFrame(frame);
        }
        // Opening again finishes the first file; destroying finishes the second.
        QVERIFY(encoder.open(second, &decoder, 0));
        QVERIFY(recordAll(decoder, encoder) > 20);
    }
    for (const QString &path : { first, second }) {
        const QJsonObject probed = probe::formatAndStreams(path);
        QCOMPARE(probed.value("streams").toArray().size(), 2);
        // Twenty pictures last 0.67 s, so even the shorter recording is above the limit.
        QVERIFY(probe::number(probed.value("format").toObject(), "duration") > 0.5);
        QVERIFY(probe::packetsRise(path));
    }
}

// With one quarter turn the encoder expects 48x64, but the decoder delivers 64x48. The mismatch
// must show in the return value when the frame is written; opening still succeeds.
void TestInputEncoder::wrongSizeIsRefused()
{
    InputDecoder decoder;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open("lavfi", markedGraph, sizeOption(QSize(64, 48)), 0));
    InputEncoder encoder;
    // Recording turned while the input is not: its frames do not fit and are refused.
    QVERIFY(encoder.open(m_folder->filePath("turned.mp4"), &decoder, 1));
    AVFrame *frame = nullptr;
    QCOMPARE(decoder.read(&frame), 0);
    QVERIFY(!encoder.writeVideoFrame(frame));
}

void TestInputEncoder::sourceStartingAtZero()
{
    InputDecoder decoder;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(decoder.open("lavfi", markedGraph, sizeOption(QSize(64, 48)), 0));
    AVFrame *decoded = nullptr;
    QCOMPARE(decoder.read(&decoded), 0);
    // The clone is a frame of its own that shares the pixel buffer, so its stamp can be changed
    // without touching the decoder's frame. It belongs to the test and is freed below.
    AVFrame *frame = av_frame_clone(decoded);
    InputEncoder encoder;
    const QString path = m_folder->filePath("zero.mp4");
    QVERIFY(encoder.open(path, &decoder, 0));
    for (int stamp = 0; stamp < 4; ++stamp) {
        // Stamps are ticks of the input's time base, here 1/30 s, so 0, 1 and 2 must come back as
        // 0, 0.033 and 0.067 s.
        frame->pts = stamp;
        QVERIFY(encoder.writeVideoFrame(frame));
    }
    av_frame_free(&frame);
    encoder.close();
    const QJsonArray frames =
        probe::run(path, { "-show_entries", "frame=pts_time" }).value("frames").toArray();
    // The container cuts the last frame of a stream with B-frames.
    QVERIFY(frames.size() >= 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(qAbs(probe::number(frames.at(i).toObject(), "pts_time") - i / 30.0) < 0.002);
}

// QImage works without a GUI application, so a core application is enough even for the test that
// reads a still picture.
QTEST_GUILESS_MAIN(TestInputEncoder)
#include "tst_inputencoder.moc"
