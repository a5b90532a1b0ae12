/*
 * Runs real ffmpeg jobs through the queue and examines the files they leave, with ffprobe for
 * codecs, OpenCV for frame counts and hashes for unchanged content. Most tests write a clip, start
 * a queue, pass a job to runJob() and then look at the result. runJob() turns the queue's
 * jobFinished signal into a plain success value, so the tests read in sequence although the work
 * happens elsewhere. The last two tests check the argument list alone and the queue that
 * VideoRecorder shares.
 */
#include "ffmpegqueue.h"
#include "testsupport.h"
#include "videorecorder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/videoio.hpp>

class TestFFMpegQueue final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inPlaceRecompress();
    void failingJobsKeepTheOriginal_data();
    void failingJobsKeepTheOriginal();
    void separateOutputAndAudio();
    void relativeAudioNamedLikeAProtocol();
    void arguments();
    void sharedQueue();

private:
    QString writeClip(const QString &name, int frames);
    static QString codecOf(const QString &path);
    static QByteArray digest(const QString &path);
    static int frameCount(const QString &path);
    bool runJob(FFMpegQueue &queue, FFMpegJobType type, const QString &input, const QString &output,
                const QString &extra = QString());

    // Shared by all the tests. inPlaceRecompress() compares the whole folder listing with its own
    // clip, so the other tests delete or move away what they write here.
    QTemporaryDir m_dir;
};

void TestFFMpegQueue::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// A clip written the way exports are written: through the recorder's OpenCV writer.
QString TestFFMpegQueue::writeClip(const QString &name, int frames)
{
    const QString path = m_dir.filePath(name);
    cv::VideoWriter writer = VideoRecorder::createWriter(path, 25, QSize(160, 120));
    if (!writer.isOpened())
        return QString();
    // cv::Mat takes rows before columns, so 120, 160 matches QSize(160, 120). The colour shifts by
    // 4 per frame and stays within 0 to 255 for up to 64 frames (63 * 4 = 252).
    for (int i = 0; i < frames; ++i)
        writer.write(cv::Mat(120, 160, CV_8UC3, cv::Scalar(i * 4, 128, 255 - i * 4)));
    // Closing the writer completes the file; an mp4 can't be read properly before that.
    writer.release();
    return path;
}

// Gives the bare codec name of the first video stream. If ffprobe can't run, the result is empty
// and equals no codec name.
QString TestFFMpegQueue::codecOf(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe",
                { "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name",
                  "-of", "csv=p=0", path });
    probe.waitForFinished(30000);
    return QString::fromLatin1(probe.readAllStandardOutput()).trimmed();
}

// An unreadable file gives an empty array, which can't equal the 20-byte hash of a readable one.
QByteArray TestFFMpegQueue::digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Decodes the clip to its end and counts what comes out, so the figure doesn't depend on what the
// file's header claims.
int TestFFMpegQueue::frameCount(const QString &path)
{
    cv::VideoCapture capture(path.toStdString(), cv::CAP_FFMPEG);
    int count = 0;
    cv::Mat frame;
    while (capture.read(frame))
        ++count;
    return count;
}

bool TestFFMpegQueue::runJob(FFMpegQueue &queue, FFMpegJobType type, const QString &input,
                             const QString &output, const QString &extra)
{
    // The spy must exist before the job is added, or a quick job could finish unnoticed.
    QSignalSpy finished(&queue, &FFMpegQueue::jobFinished);
    queue.addJob(type, input, output, extra);
    // The job may be over before the wait starts; wait() only sees later signals.
    if (finished.isEmpty() && !finished.wait(60000))
        return false;
    // True needs exactly one signal that carries this output path and a success flag. A failed
    // job, a second signal and a wait of over 60 seconds all give false.
    if (finished.count() != 1)
        return false;
    return finished.first().at(0).toString() == output && finished.first().at(1).toBool();
}

void TestFFMpegQueue::inPlaceRecompress()
{
    const QString clip = writeClip("in place.mp4", 30);
    QVERIFY(!clip.isEmpty());
    QCOMPARE(codecOf(clip), QString("mpeg4"));

    FFMpegQueue queue;
    queue.initAndStart();
    QVERIFY(queue.isWorking());
    // Input and output are the same path; the change from mpeg4 to h264 below shows that the file
    // was really replaced.
    QVERIFY(runJob(queue, FFMpegRecompress, clip, clip));
    QCOMPARE(codecOf(clip), QString("h264"));
    QCOMPARE(frameCount(clip), 30);
    QCOMPARE(queue.pendingJobs(), 0);
    // Nothing but the result is left in the folder.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList { "in place.mp4" });
    QFile::remove(clip);
}

void TestFFMpegQueue::failingJobsKeepTheOriginal_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("program");
    // The rows fail at three different stages: ffmpeg runs but can't read the input, the program
    // can't be started, and a program starts but exits with an error, which is all that "false"
    // does.
    QTest::newRow("broken video") << "broken"
                                  << "ffmpeg";
    QTest::newRow("no ffmpeg program") << "clip"
                                       << "/nonexistent/ffmpeg";
    QTest::newRow("ffmpeg fails") << "clip"
                                  << "false";
}

void TestFFMpegQueue::failingJobsKeepTheOriginal()
{
    QFETCH(QString, content);
    QFETCH(QString, program);
    // Each row gets its own folder, so that the listing below shows any leftover of the failed
    // job.
    QTemporaryDir dir;
    QString path = dir.filePath("video.mp4");
    if (content == "broken") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray junk(20000, '\0');
        // A fixed formula gives the same junk on each run: byte 0 is 0 and byte 1 is 7919 % 251 =
        // 138. The largest product, 19999 * 7919, still fits an int.
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919) % 251);
        file.write(junk);
    } else {
        const QString clip = writeClip("failing.mp4", 10);
        QVERIFY(QFile::rename(clip, path));
    }
    const QByteArray before = digest(path);

    FFMpegQueue queue;
    queue.setProgram(program);
    queue.initAndStart();
    QVERIFY(!runJob(queue, FFMpegRecompress, path, path));
    QCOMPARE(digest(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "video.mp4" });

    // The queue goes on with the next job.
    queue.setProgram("ffmpeg");
    // The junk file can't be recompressed by a working ffmpeg either, so only the real clip gets a
    // second try.
    if (content == "clip") {
        QVERIFY(runJob(queue, FFMpegRecompress, path, path));
        QCOMPARE(codecOf(path), QString("h264"));
    }
    QVERIFY(!runJob(queue, FFMpegRecompress, dir.filePath("missing.mp4"), path));
}

void TestFFMpegQueue::separateOutputAndAudio()
{
    const QString clip = writeClip("source.mp4", 50);
    QTemporaryDir dir;
    const QString audio = dir.filePath("tone.wav");
    QVERIFY(
        testsupport::runFfmpeg({ "-f", "lavfi", "-i", "sine=frequency=440:duration=1", audio }));

    FFMpegQueue queue;
    queue.initAndStart();
    const QString remuxed = dir.filePath("remuxed.mp4");
    QVERIFY(runJob(queue, FFMpegRemux, clip, remuxed));
    QCOMPARE(frameCount(remuxed), 50);
    // The name starts with a dash and holds a space, but the job receives the full path, so the
    // argument itself does not look like an option.
    const QString withAudio = dir.filePath("-with audio.mp4");
    QVERIFY(runJob(queue, FFMpegAddAudio, clip, withAudio, audio));
    QProcess probe;
    probe.start("ffprobe",
                { "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                  "-of", "csv=p=0", withAudio });
    QVERIFY(probe.waitForFinished(30000));
    // The tone is a wav file, so aac shows that the audio was encoded for the mp4 and not just
    // copied.
    QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), QString("aac"));
    // A missing audio file fails and leaves the earlier result alone.
    const QByteArray before = digest(withAudio);
    QVERIFY(!runJob(queue, FFMpegAddAudio, clip, withAudio, dir.filePath("none.wav")));
    QCOMPARE(digest(withAudio), before);
    QFile::remove(clip);

    // finish() asks the queue to end and wait() gives it 10 seconds; only then must isWorking() be
    // false.
    queue.finish();
    QVERIFY(queue.wait(10000));
    QVERIFY(!queue.isWorking());
}

void TestFFMpegQueue::relativeAudioNamedLikeAProtocol()
{
    // A relative file name with a colon is still that file, not an ffmpeg protocol.
    const QString clip = writeClip("protocol source.mp4", 25);
    QTemporaryDir dir;
    QVERIFY(testsupport::runFfmpeg(
        { "-f", "lavfi", "-i", "sine=frequency=440:duration=1", dir.filePath("tone.wav") }));
    QVERIFY(QFile::rename(dir.filePath("tone.wav"), dir.filePath("concat:tone.wav")));

    FFMpegQueue queue;
    queue.initAndStart();
    const QString previous = QDir::currentPath();
    // The audio name is relative and resolves against the current folder, which belongs to the
    // whole process. It has to stay set until runJob() returns.
    QVERIFY(QDir::setCurrent(dir.path()));
    // The result is kept and checked later, because a failing QVERIFY returns at once and would
    // leave the wrong current folder to the tests that follow.
    const bool ok =
        runJob(queue, FFMpegAddAudio, clip, dir.filePath("with tone.mp4"), "concat:tone.wav");
    QDir::setCurrent(previous);
    QVERIFY(ok);
    QFile::remove(clip);
}

void TestFFMpegQueue::arguments()
{
    // No job runs here. The input must arrive unchanged as a single argument, with no shell
    // quoting, while the relative output gets "./" in front so that ffmpeg doesn't take
    // "-out;rm.mp4" for an option.
    const QStringList args =
        FFMpegQueue::arguments(FFMpegRecompress, "/in $(x).mp4", "-out;rm.mp4", "");
    QCOMPARE(args.at(args.indexOf("-i") + 1), QString("/in $(x).mp4"));
    QCOMPARE(args.last(), QString("./-out;rm.mp4"));
    QVERIFY(args.contains("libx264"));
}

void TestFFMpegQueue::sharedQueue()
{
    FFMpegQueue *queue = VideoRecorder::ffmpegQueue();
    // Repeated calls must return the same queue, and asking for it must not start it.
    QCOMPARE(VideoRecorder::ffmpegQueue(), queue);
    QVERIFY(!queue->isWorking());
    queue->initAndStart();
    QVERIFY(queue->isWorking());
    queue->finish();
    QVERIFY(queue->wait(10000));
    // A path that can't be written gives a writer that is not open, not an exception.
    QVERIFY(!VideoRecorder::createWriter("", 25, QSize(10, 10)).isOpened());
    QVERIFY(!VideoRecorder::createWriter("/nonexistent/dir/x.mp4", 25, QSize(16, 16)).isOpened());
}

QTEST_GUILESS_MAIN(TestFFMpegQueue)
#include "tst_ffmpegqueue.moc"
