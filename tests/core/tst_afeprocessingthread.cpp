/*
 * Drives an AfeProcessingThread from the test thread and checks, through signal spies, which
 * frames and table rows it handles, in what order and with which timestamps. Small videos are
 * generated with ffmpeg; some get a false frame count written into their header, so that the real
 * stream and the header disagree. Tests that have to act in the middle of a pass stop the worker
 * with PassHold, call openFile, startRecalc, cancelJob or finish, then let it go and count what
 * follows. The expected counts rest on that order: hold reached, action, release, wait for
 * fileFinished.
 */
#include "afeprocessingthread.h"
#include "facedetectioncsv.h"
#include "faceprocessor.h"

#include "testsupport.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <cmath>
#include <cstring>

// QTest::addColumn and QFETCH carry their values through QVariant, which needs the type known to
// the meta-object system. The lists of qint64 and of bool are columns of liveTimestamps.
Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(QList<qint64>)
Q_DECLARE_METATYPE(QList<bool>)

namespace {

// Frames whose brightness grows with their index, so a test can see which frame was read.
QString makeCountingVideo(const QTemporaryDir &dir, const QString &name, int frames, int fps)
{
    const QString path = dir.filePath(name);
    // The duration handed to lavfi is frames / fps, so 100 frames at 25 fps make 4 s. Luma is 5
    // times the frame index: 200 at frame 40, 250 at frame 50. Eight bits end at 255, which is
    // frame 51, so tests on later frames compare with the decoded reference and not with a
    // formula. MJPEG codes each frame by itself, so no frame's brightness depends on its
    // neighbours.
    const bool ok = testsupport::runFfmpeg(
        { "-f", "lavfi", "-i",
          QStringLiteral("color=c=black:s=160x120:r=%1:d=%2").arg(fps).arg(double(frames) / fps),
          "-vf", "geq=lum='N*5':cb=128:cr=128", "-frames:v", QString::number(frames), "-c:v",
          "mjpeg", "-q:v", "2", path });
    return ok ? path : QString();
}

// Rewrites the duration in an mkv file's segment information (an 8-byte float, in ms), from
// which the frame count is computed.
bool setMkvDuration(const QString &path, double ms)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The search covers the element's two ID bytes and the size byte that announces eight bytes of
    // data, so a duration stored as a 4-byte float is not matched and the function returns false.
    const int element = bytes.indexOf("\x44\x89\x88");
    if (element < 0)
        return false;
    quint64 bits = 0;
    // Copies the bit pattern of the double into an integer, so that it can be shifted apart below.
    std::memcpy(&bits, &ms, sizeof bits);
    // Matroska stores floats with the highest byte first, whatever the order of the host: i = 0
    // takes bits 56 to 63. For 40.0, whose pattern is 0x4044000000000000, the bytes written are 40
    // 44 and six zeros.
    for (int i = 0; i < 8; ++i)
        bytes[element + 3 + i] = char((bits >> (8 * (7 - i))) & 0xff);
    // readAll() left the position at the end; without the seek the bytes would be appended as a
    // second copy. The patch keeps the length, so the write covers the old contents exactly.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

QString toMkv(const QString &avi, const QString &mkv)
{
    // The stream is copied, not encoded again, so the mkv holds the same pictures as the avi. A
    // failed run gives a null string, as in makeCountingVideo.
    return testsupport::runFfmpeg({ "-i", avi, "-c:v", "copy", mkv }) ? mkv : QString();
}

// The frames that decode when a video is read in order.
int decodableFrames(const QString &path)
{
    // Counts by reading to the first failure instead of asking for the header's count, which is
    // what the tests falsify. A file that does not open counts 0.
    cv::VideoCapture capture(path.toStdString());
    cv::Mat frame;
    int frames = 0;
    while (capture.read(frame))
        ++frames;
    return frames;
}

// The first channel is enough: the counting videos have neutral chroma, so their three channels
// agree. An empty frame gives -1, which no real picture can have.
int brightness(const cv::Mat &frame)
{
    return frame.empty() ? -1 : int(std::lround(cv::mean(frame)[0]));
}

// Waits until spy holds n signals.
bool waitForCount(QSignalSpy &spy, int n, int timeoutMs = 60000)
{
    // QSignalSpy::wait() returns after the next signal, not after the n-th, and misses one that
    // came before the call. The loop therefore checks the count itself and waits in slices of 200
    // ms, so the timeout can be overrun by about one slice.
    QElapsedTimer timer;
    timer.start();
    while (spy.count() < n && timer.elapsed() < timeoutMs)
        spy.wait(200);
    return spy.count() >= n;
}

// Holds the worker thread once, right after it reported frame `index` of a video pass (or
// right before row `index` of a recalculation), so that the test thread can act between two
// frames as the GUI thread would.
class PassHold
{
public:
    // index is a frame of a video pass, or a table row when recalculation is true; the last
    // argument of fileProgress tells the two apart.
    PassHold(AfeProcessingThread &worker, int index, bool recalculation = false)
    {
        // The connection must be direct. The worker object lives on the test thread, so an
        // automatic connection would queue the lambda there, and the acquire would block the test
        // instead of the pass.
        m_connection = QObject::connect(
            &worker, &AfeProcessingThread::fileProgress, &worker,
            [this, index, recalculation](const QString &, int at, int, bool afe) {
                // The order of the conditions matters: m_done is set only once the kind and the
                // index match. It stays set, so a later pass that comes to the same index runs
                // through without being held.
                if (afe != recalculation || at != index || m_done.exchange(true))
                    return;
                // Tells the test first, then blocks inside the signal. While it blocks, the worker
                // is between two steps and cannot go on to the next one.
                m_reached.release();
                m_resume.acquire();
            },
            Qt::DirectConnection);
    }
    // Declare a hold after its worker, so that it is destroyed first: when a QVERIFY returns from
    // the test early, this still wakes a worker that is being held.
    ~PassHold()
    {
        QObject::disconnect(m_connection);
        release();
    }
    bool waitReached() { return m_reached.tryAcquire(1, 60000); }
    void release()
    {
        // The explicit release() and the one in the destructor together give a single permit. A
        // release before the hold is reached is kept by the semaphore, and the worker then passes
        // without stopping.
        if (!m_released.exchange(true))
            m_resume.release();
    }

private:
    QSemaphore m_reached;
    QSemaphore m_resume;
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_released { false };
    QMetaObject::Connection m_connection;
};

} // namespace

// QTest runs initTestCase first, then the other slots in the order of declaration, those with a
// _data slot once per row. Each test builds its own worker; what they share are the files in m_dir
// and the reference brightness, so a test that needs a false header patches a copy under a name of
// its own.
class TestAfeProcessingThread final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void videoPassTimestamps_data();
    void videoPassTimestamps();
    void passEndsWhereTheStreamEnds_data();
    void passEndsWhereTheStreamEnds();
    void recalcReadsExactFrames_data();
    void recalcReadsExactFrames();
    void neutralFrameIsExact();
    void recalcSuccessAndEmptyTables();
    void recalcWithoutVideo();
    void recalcHandedInDuringAPass();
    void recalcTableReplacedDuringAPass();
    void cancelDuringPass();
    void openFileDuringPass();
    void finishDuringPass();
    void recalcDroppedWithItsPass_data();
    void recalcDroppedWithItsPass();
    void openFileFailures();
    void liveTimestamps_data();
    void liveTimestamps();

private:
    QTemporaryDir m_dir;
    QString m_video25;
    QString m_video30;
    QString m_long;
    QList<int> m_brightness25; // of every frame of m_video25, decoded in order
};

void TestAfeProcessingThread::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_video25 = makeCountingVideo(m_dir, "v25.avi", 100, 25);
    m_video30 = makeCountingVideo(m_dir, "v30.avi", 10, 30);
    m_long = makeCountingVideo(m_dir, "long.avi", 400, 25);
    QVERIFY(!m_video25.isEmpty() && !m_video30.isEmpty() && !m_long.isEmpty());
    // Reads the reference in order from the first frame, without seeking. The later tests compare
    // the frames that the worker picks with this list.
    cv::VideoCapture capture(m_video25.toStdString());
    cv::Mat frame;
    while (capture.read(frame))
        m_brightness25 << brightness(frame);
    QCOMPARE(m_brightness25.size(), 100);
    // Guards the premise of the exact-frame tests: the nominal luma is 200 at frame 40 and 250 at
    // frame 50, so a video whose brightness did not grow would be caught here.
    QVERIFY(m_brightness25.at(50) > m_brightness25.at(40) + 5);
}

void TestAfeProcessingThread::videoPassTimestamps_data()
{
    QTest::addColumn<bool>("thirty");
    QTest::newRow("25 fps") << false;
    QTest::newRow("30 fps") << true;
}

void TestAfeProcessingThread::videoPassTimestamps()
{
    QFETCH(bool, thirty);
    const QString video = thirty ? m_video30 : m_video25;
    const int frames = thirty ? 10 : 100;
    AfeProcessingThread worker;
    QSignalSpy started(&worker, &AfeProcessingThread::fileStarted);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy records(&worker, &AfeProcessingThread::frameProcessed);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    QSignalSpy initialized(&worker, &AfeProcessingThread::initialized);
    QVERIFY(worker.openFile(video));
    QVERIFY(waitForCount(finished, 1));
    QCOMPARE(initialized.count(), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toString(), video);
    QCOMPARE(finished.first().first().toString(), video);
    QCOMPARE(progress.count(), frames);
    QCOMPARE(records.count(), frames);
    for (int i = 0; i < frames; ++i) {
        QCOMPARE(progress.at(i).at(0).toString(), video);
        QCOMPARE(progress.at(i).at(1).toInt(), i);
        QCOMPARE(progress.at(i).at(2).toInt(), frames);
        QCOMPARE(progress.at(i).at(3).toBool(), false);
        const auto detection = records.at(i).first().value<FaceDetection>();
        QCOMPARE(detection.frame, i);
        // Timestamps are truncated, not rounded: at 30 fps frame 2 lies at 66.67 ms and gets 66.
        // At 25 fps a frame lasts exactly 40 ms, so frame 99 gets 3960.
        const qint64 expected = thirty ? qint64(std::trunc(1000.0 / 30 * i)) : 40 * i;
        QCOMPARE(detection.timestamp, expected);
    }
    if (thirty)
        QCOMPARE(records.at(1).first().value<FaceDetection>().timestamp, qint64(33));
    else
        QCOMPARE(records.last().first().value<FaceDetection>().timestamp, qint64(3960));

    // The job was cancelled at the end: the next submission is a live frame.
    worker.processFrame(cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(0)));
    // The black picture adds one record but no progress: after the 25 fps row there are 101
    // records and still 100 progress signals. Its frame number starts again at 0, and initialized
    // is not emitted a second time.
    QVERIFY(waitForCount(records, frames + 1));
    QCOMPARE(progress.count(), frames);
    QCOMPARE(records.last().first().value<FaceDetection>().frame, 0);
    QCOMPARE(initialized.count(), 1);
}

void TestAfeProcessingThread::passEndsWhereTheStreamEnds_data()
{
    // headerCount is the total that the progress is expected to start from, which is not in every
    // row the number written into the file: a count of 2^32 - 1 is expected as 0, and the avi that
    // claims one frame as 40.
    QTest::addColumn<QString>("video");
    QTest::addColumn<int>("headerCount");
    QTest::addColumn<int>("frames");

    const QString forty = makeCountingVideo(m_dir, "forty.avi", 40, 25);
    const QString many = m_dir.filePath("claims-many.avi");
    QVERIFY(QFile::copy(forty, many) && testsupport::setAviFrameCount(many, 1000000));
    const QString none = m_dir.filePath("claims-none.avi");
    QVERIFY(QFile::copy(forty, none) && testsupport::setAviFrameCount(none, 0));
    const QString most = m_dir.filePath("claims-2^32-1.avi");
    QVERIFY(QFile::copy(forty, most) && testsupport::setAviFrameCount(most, 0xffffffffu));
    // OpenCV's reader stops at a count that the stream's header gives: the index knows better.
    const QString few = m_dir.filePath("claims-one.avi");
    QVERIFY(QFile::copy(forty, few) && testsupport::setAviFrameCount(few, 1));
    const QString one = toMkv(forty, m_dir.filePath("claims-one.mkv"));
    QVERIFY(setMkvDuration(one, 40.0)); // one frame at 25 fps
    // An mkv cut off after a little more than half of its bytes.
    const QString truncated = toMkv(forty, m_dir.filePath("truncated.mkv"));
    QFile cut(truncated);
    // Keeps 55 % of the bytes. The start of the file survives, and with it the claim of 40 frames.
    QVERIFY(cut.resize(cut.size() * 11 / 20));
    const int decodable = decodableFrames(truncated);
    // Makes sure that the cut took frames away and left enough for a pass; otherwise the row would
    // test a whole file or an almost empty one.
    QVERIFY(decodable > 5 && decodable < 40);

    QTest::newRow("header claims a million") << many << 1000000 << 40;
    // A count that cannot be true is none: the progress counts the frames read.
    QTest::newRow("header claims none") << none << 0 << 40;
    QTest::newRow("header claims 2^32 - 1") << most << 0 << 40;
    QTest::newRow("header claims one") << one << 1 << 40;
    QTest::newRow("avi header claims one") << few << 40 << 40;
    QTest::newRow("truncated mkv") << truncated << 40 << decodable;
}

// One record per real frame; the header's count shows only in the progress while it holds.
void TestAfeProcessingThread::passEndsWhereTheStreamEnds()
{
    QFETCH(QString, video);
    QFETCH(int, headerCount);
    QFETCH(int, frames);
    AfeProcessingThread worker;
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy records(&worker, &AfeProcessingThread::frameProcessed);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    QVERIFY(worker.openFile(video));
    QVERIFY(waitForCount(finished, 1));
    QCOMPARE(records.count(), frames);
    QCOMPARE(progress.count(), frames);
    for (int i = 0; i < frames; ++i) {
        QCOMPARE(records.at(i).first().value<FaceDetection>().frame, i);
        QCOMPARE(progress.at(i).at(1).toInt(), i);
        // The total never falls below the number of frames read. With a header count of 1 it is 1
        // at frame 0 and 40 at frame 39; with a million it stays a million to the end; for the
        // truncated file it stays 40 although the pass ends sooner.
        QCOMPARE(progress.at(i).at(2).toInt(), qMax(headerCount, i + 1));
    }
}

void TestAfeProcessingThread::recalcReadsExactFrames_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<int>("rows");
    // The distance in frames between the pictures of two rows. It is 1 in each row of data, so row
    // r reads frame r.
    QTest::addColumn<int>("step");
    // Row r is frame r: 10 rows of the 100-frame video (an analysis cut short) are its first
    // ten frames, each the frame itself.
    QTest::newRow("10 rows of 100 frames") << m_video25 << 10 << 1;
    QTest::newRow("100 rows of 100 frames") << m_video25 << 100 << 1;
    // A header without a frame count: the rows of the pass are its frames, one each.
    const QString none = m_dir.filePath("recalc-claims-none.avi");
    QVERIFY(QFile::copy(m_video25, none) && testsupport::setAviFrameCount(none, 0));
    QTest::newRow("100 rows, header claims none") << none << 100 << 1;
    // A header that claims far more frames than the stream holds: the same.
    const QString many = m_dir.filePath("recalc-claims-many.avi");
    QVERIFY(QFile::copy(m_video25, many) && testsupport::setAviFrameCount(many, 1000000));
    QTest::newRow("100 rows, header claims a million") << many << 100 << 1;
    // A header that claims one frame of the hundred: 10 rows read the first ten frames still.
    const QString one = m_dir.filePath("recalc-claims-one.avi");
    QVERIFY(QFile::copy(m_video25, one) && testsupport::setAviFrameCount(one, 1));
    QTest::newRow("10 rows, header claims one") << one << 10 << 1;
}

void TestAfeProcessingThread::recalcReadsExactFrames()
{
    QFETCH(QString, video);
    QFETCH(int, rows);
    QFETCH(int, step);
    AfeProcessingThread worker;
    // Only names the video: no pass over its frames is wanted here, and startRecalc() below starts
    // the work.
    worker.setFile(video);
    FaceDetectionCSV table(m_dir.filePath("exact.csv"));
    for (int i = 0; i < rows; ++i) {
        FaceDetection d;
        d.frame = i;
        table.setDetection(d, false);
    }
    QList<QPair<int, int>> seen;
    // The probe is handed the position and the picture read for each row. What it collects is
    // looked at after fileFinished, when the recalculation has ended.
    worker.setRecalcProbe([&](int position, const cv::Mat &frame) {
        seen << qMakePair(position, brightness(frame));
    });
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    worker.startRecalc(&table);
    QVERIFY(waitForCount(finished, 1));
    QCOMPARE(seen.size(), rows);
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(seen.at(i).first, i * step);
        // One step of brightness is allowed for rounding. Neighbouring frames are 5 apart in luma
        // while it grows, so the frame before or after the right one still fails.
        QVERIFY2(
            qAbs(seen.at(i).second - m_brightness25.at(i * step)) <= 1,
            qPrintable(QStringLiteral("row %1 read brightness %2").arg(i).arg(seen.at(i).second)));
        QCOMPARE(progress.at(i).at(1).toInt(), i);
        // A recalculation counts against the table's rows, not the video's frames: 10 for the
        // ten-row table on the 100-frame video.
        QCOMPARE(progress.at(i).at(2).toInt(), rows);
        QCOMPARE(progress.at(i).at(3).toBool(), true);
    }
}

void TestAfeProcessingThread::neutralFrameIsExact()
{
    // The counting video shows no face, so the whole frame becomes the neutral face.
    AfeProcessingThread worker;
    worker.setFile(m_video25);
    // The order makes the worker jump backward (40 to 10), step to the next frame (10 to 11) and
    // reach the last one (99), so a seek that is off by one in either direction shows.
    for (int index : { 40, 10, 11, 99 }) {
        worker.applyNeutralFrame(index);
        QCOMPARE(brightness(worker.neutralFace()), m_brightness25.at(index));
    }
    QFile::remove(worker.neutralFacePath());
}

void TestAfeProcessingThread::recalcSuccessAndEmptyTables()
{
    AfeProcessingThread worker;
    worker.setFile(m_video30);
    FaceDetectionCSV table(m_dir.filePath("success.csv"));
    // Three rows that the shipped rules score happy 50, differing only in "success".
    const double successes[] = { 1.0, std::nan(""), 0.0 };
    for (int row = 0; row < 3; ++row) {
        FaceDetection d;
        d.frame = row;
        table.setDetection(d, false);
        table.setValue(row, QStringLiteral("AU12_n"), 55);
        // A stale score that no row may keep: 77 has to become 50 where the row counts as a
        // success and 0 where it does not, so an untouched row cannot pass.
        table.setValue(row, QStringLiteral("happy"), 77);
        table.setValue(row, QStringLiteral("success"), successes[row]);
    }
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    worker.startRecalc(&table);
    QVERIFY(waitForCount(finished, 1));
    QCOMPARE(table.doubleValueAt(QStringLiteral("happy"), 0), 50.0);
    QCOMPARE(table.doubleValueAt(QStringLiteral("happy"), 1), 50.0); // not a number: success
    QCOMPARE(table.doubleValueAt(QStringLiteral("happy"), 2), 0.0);
    // The input of the rules is left as it was; the scores are what changes.
    QCOMPARE(table.doubleValueAt(QStringLiteral("AU12_n"), 1), 55.0);

    // A table without rows: started and finished, nothing between; afterwards a video is
    // analysed as a video pass again.
    FaceDetectionCSV empty(m_dir.filePath("empty.csv"));
    QSignalSpy started(&worker, &AfeProcessingThread::fileStarted);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy records(&worker, &AfeProcessingThread::frameProcessed);
    worker.startRecalc(&empty);
    // The finished spy is not cleared between the jobs, so the counts add up to 2 and then 3. The
    // spies created just above see the empty table's job first.
    QVERIFY(waitForCount(finished, 2));
    QCOMPARE(started.count(), 1);
    QCOMPARE(progress.count(), 0);
    QVERIFY(worker.openFile(m_video30));
    QVERIFY(waitForCount(finished, 3));
    QCOMPARE(progress.count(), 10);
    QCOMPARE(progress.last().at(3).toBool(), false);
    QCOMPARE(records.count(), 10);
}

void TestAfeProcessingThread::recalcWithoutVideo()
{
    AfeProcessingThread worker;
    // No such file is created. The recalculation must still report its start and its end, so that
    // a listener waiting for fileFinished is not left hanging, and the row keeps its 42.
    worker.setFile(m_dir.filePath("gone.avi"));
    FaceDetectionCSV table(m_dir.filePath("gone.csv"));
    FaceDetection d;
    table.setDetection(d, false);
    table.setValue(0, QStringLiteral("happy"), 42);
    QSignalSpy started(&worker, &AfeProcessingThread::fileStarted);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    worker.startRecalc(&table);
    QVERIFY(waitForCount(finished, 1));
    QCOMPARE(started.count(), 1);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(table.doubleValueAt(QStringLiteral("happy"), 0), 42.0);
    QCOMPARE(table.count(), 1);
}

void TestAfeProcessingThread::recalcHandedInDuringAPass()
{
    // The pass goes on to its end; the recalculation follows it instead of being lost.
    AfeProcessingThread worker;
    PassHold hold(worker, 3);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    FaceDetectionCSV table(m_dir.filePath("during.csv"));
    FaceDetection d;
    table.setDetection(d, false);
    table.setValue(0, QStringLiteral("happy"), 42);
    QVERIFY(worker.openFile(m_video30));
    QVERIFY(hold.waitReached());
    worker.startRecalc(&table);
    hold.release();
    QVERIFY(waitForCount(finished, 2));
    int video = 0, recalc = 0;
    // The conditional yields one of the two counters itself, not a copy, so the increment lands in
    // it. The last signal argument is true for a row of a recalculation.
    for (const auto &signal : qAsConst(progress))
        ++(signal.at(3).toBool() ? recalc : video);
    QCOMPARE(video, 10);
    QCOMPARE(recalc, 1);
    // The 42 has been replaced, which shows that the waiting table was really recomputed and not
    // merely reported.
    QCOMPARE(table.doubleValueAt(QStringLiteral("happy"), 0), 0.0);
}

void TestAfeProcessingThread::recalcTableReplacedDuringAPass()
{
    // A second table handed in while the first one's pass runs: the old pass must not go on
    // writing its rows into the new table, which keeps its own rows and gets recomputed.
    AfeProcessingThread worker;
    worker.setFile(m_video25);
    FaceDetectionCSV first(m_dir.filePath("first.csv"));
    // The sizes differ on purpose: 20 rows here against 3 in the second table. A first pass that
    // went on into the second table would go beyond its three rows.
    for (int row = 0; row < 20; ++row) {
        FaceDetection d;
        d.frame = row;
        first.setDetection(d, false);
    }
    FaceDetectionCSV second(m_dir.filePath("second.csv"));
    for (int row = 0; row < 3; ++row) {
        FaceDetection d;
        d.frame = row;
        second.setDetection(d, false);
        second.setValue(row, QStringLiteral("AU12_n"), 55);
        second.setValue(row, QStringLiteral("happy"), 77);
        second.setValue(row, QStringLiteral("success"), 1);
    }
    // Stops the worker right before row 2 of the first table, with most of its rows still to come.
    PassHold hold(worker, 2, true);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    worker.startRecalc(&first);
    QVERIFY(hold.waitReached());
    worker.startRecalc(&second);
    hold.release();
    // Two ends are expected: that of the abandoned pass over the first table and that of the
    // second table's own.
    QVERIFY(waitForCount(finished, 2));
    // wait() returning false is the wanted result: no third pass ends within 300 ms.
    QVERIFY(!finished.wait(300));
    QCOMPARE(second.count(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(second.doubleValueAt(QStringLiteral("happy"), row), 50.0);
    QCOMPARE(first.count(), 20);
}

void TestAfeProcessingThread::cancelDuringPass()
{
    AfeProcessingThread worker;
    PassHold hold(worker, 5);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    QVERIFY(worker.openFile(m_long));
    QVERIFY(hold.waitReached());
    worker.cancelJob();
    hold.release();
    QVERIFY(waitForCount(finished, 1));
    // A cancelled pass still reports its end, under the path of the file it was reading.
    QCOMPARE(finished.first().first().toString(), m_long);
    QCOMPARE(progress.count(), 6); // frames 0 to 5: the pass stopped after the current one
    // The thread has not been told to finish, so this pause checks that it does not take the
    // cancelled file up again.
    QVERIFY(!finished.wait(300));
    QCOMPARE(progress.count(), 6);
}

void TestAfeProcessingThread::openFileDuringPass()
{
    AfeProcessingThread worker;
    PassHold hold(worker, 3);
    QSignalSpy started(&worker, &AfeProcessingThread::fileStarted);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy records(&worker, &AfeProcessingThread::frameProcessed);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    QVERIFY(worker.openFile(m_long));
    QVERIFY(hold.waitReached());
    QVERIFY(worker.openFile(m_video30));
    hold.release();
    QVERIFY(waitForCount(finished, 2));
    QVERIFY(!finished.wait(300));
    // The old file's end comes before the new file's, so a listener can close one before the other
    // begins.
    QCOMPARE(finished.at(0).first().toString(), m_long);
    QCOMPARE(finished.at(1).first().toString(), m_video30);
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.at(1).first().toString(), m_video30);

    // The long pass stopped after frame 3; the new file got a whole pass of its own from
    // frame 0, its frames analysed as video frames.
    QList<int> newIndexes;
    int oldCount = 0;
    for (const auto &signal : qAsConst(progress)) {
        if (signal.at(0).toString() == m_video30) {
            newIndexes << signal.at(1).toInt();
            QCOMPARE(signal.at(2).toInt(), 10);
        } else {
            ++oldCount;
        }
    }
    // Frames 0 to 3: the frame at which the worker was held counts, and the next one is not read.
    QCOMPARE(oldCount, 4);
    QCOMPARE(newIndexes, (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    // 4 records of the old file and 10 of the new one, so those of the new file begin at index 4
    // below.
    QCOMPARE(records.count(), 14);
    for (int i = 0; i < 10; ++i) {
        const auto detection = records.at(4 + i).first().value<FaceDetection>();
        QCOMPARE(detection.frame, i);
        QCOMPARE(detection.timestamp, qint64(std::trunc(1000.0 / 30 * i)));
    }
}

void TestAfeProcessingThread::finishDuringPass()
{
    AfeProcessingThread worker;
    PassHold hold(worker, 3);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    QVERIFY(worker.openFile(m_long));
    QVERIFY(hold.waitReached());
    worker.finish();
    hold.release();
    // The held frame is completed, then the thread ends. The counts are read after wait() has
    // returned, when the worker can emit nothing more.
    QVERIFY(worker.wait(10000));
    QCOMPARE(progress.count(), 4);
    QCOMPARE(finished.count(), 1);
}

void TestAfeProcessingThread::recalcDroppedWithItsPass_data()
{
    // The two rows leave the worker in different states: after cancelJob() its thread goes on,
    // after finish() the thread has ended and must be started again for the next file.
    QTest::addColumn<bool>("finished");
    QTest::newRow("cancelled") << false;
    QTest::newRow("finished, its table forgotten") << true;
}

void TestAfeProcessingThread::recalcDroppedWithItsPass()
{
    // A recalculation waiting behind a pass goes with it: the next file opened gets a video
    // pass of its own and the waiting table keeps its rows.
    QFETCH(bool, finished);
    AfeProcessingThread worker;
    PassHold hold(worker, 3);
    QSignalSpy started(&worker, &AfeProcessingThread::fileStarted);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy ended(&worker, &AfeProcessingThread::fileFinished);
    FaceDetectionCSV table(m_dir.filePath("waiting.csv"));
    FaceDetection d;
    table.setDetection(d, false);
    table.setValue(0, QStringLiteral("happy"), 42);
    QVERIFY(worker.openFile(m_long));
    QVERIFY(hold.waitReached());
    worker.startRecalc(&table);
    if (finished)
        worker.finish();
    else
        worker.cancelJob();
    hold.release();
    QVERIFY(waitForCount(ended, 1));
    if (finished) {
        QVERIFY(worker.wait(10000));
        // Called once the thread has ended and before it is started again, so the new run has no
        // table waiting from the old one.
        worker.forgetTable(&table);
    }
    // Only progress is cleared, so that it holds the second file's signals alone. ended keeps the
    // first pass, which is why two ends are awaited below.
    progress.clear();
    QVERIFY(worker.openFile(m_video30));
    // openFile() has set the job, but after finish() no thread is running to take it up.
    if (finished)
        worker.initAndStart();
    QVERIFY(waitForCount(ended, 2));
    QVERIFY(!ended.wait(300));
    QCOMPARE(started.last().first().toString(), m_video30);
    QCOMPARE(progress.count(), 10);
    for (const auto &signal : qAsConst(progress))
        QCOMPARE(signal.at(3).toBool(), false);
    // A recalculation would have replaced the 42, as recalcHandedInDuringAPass shows for a row
    // made the same way.
    QCOMPARE(table.doubleValueAt(QStringLiteral("happy"), 0), 42.0);
}

void TestAfeProcessingThread::openFileFailures()
{
    AfeProcessingThread worker;
    PassHold hold(worker, 2);
    QSignalSpy progress(&worker, &AfeProcessingThread::fileProgress);
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    QVERIFY(worker.openFile(m_long));
    QVERIFY(hold.waitReached());
    // A missing path still cancels the running job.
    QVERIFY(!worker.openFile(m_dir.filePath("missing.mp4")));
    hold.release();
    QVERIFY(waitForCount(finished, 1));
    // Frames 0 to 2, the last of them the one being held when the call failed.
    QCOMPARE(progress.count(), 3);

    QFile text(m_dir.filePath("notes.mp4"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a video");
    text.close();
    // The file exists and has a video's suffix, so the refusal must come from its contents; the
    // next line does the same for a folder. Neither may start a pass, which the pause below
    // checks.
    QVERIFY(!worker.openFile(text.fileName()));
    QVERIFY(!worker.openFile(m_dir.path()));
    QVERIFY(!finished.wait(500));
    QCOMPARE(progress.count(), 3);
}

void TestAfeProcessingThread::liveTimestamps_data()
{
    // Times of the frames (ms since the epoch), whether each shows a face, and the
    // timestamps the face processor is handed.
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<bool>>("faces");
    QTest::addColumn<QList<qint64>>("timestamps");
    QTest::newRow("100 ms apart") << QList<qint64> { 1000, 1100, 1200 }
                                  << QList<bool> { true, true, true }
                                  << QList<qint64> { 0, 100, 200 };
    // The third frame gets 300 although the clock is 200 ms past the first. The step from the last
    // timestamp, 100, is the 200 ms since the last frame that showed a face (1200 - 1000).
    QTest::newRow("a frame without a face")
        << QList<qint64> { 1000, 1100, 1200 } << QList<bool> { true, false, true }
        << QList<qint64> { 0, 100, 300 };
    // The gap is 6200 - 1100 = 5100 ms, so the timestamps start again at 0 and go on from there.
    QTest::newRow("a pause over 5000 ms")
        << QList<qint64> { 1000, 1100, 6200, 6300 } << QList<bool> { true, true, true, true }
        << QList<qint64> { 0, 100, 0, 100 };
    // The limit itself still counts as connected: 6000 - 1000 = 5000 gives a timestamp of 5000,
    // not 0.
    QTest::newRow("a pause of exactly 5000 ms")
        << QList<qint64> { 1000, 6000 } << QList<bool> { true, true } << QList<qint64> { 0, 5000 };
}

void TestAfeProcessingThread::liveTimestamps()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<bool>, faces);
    QFETCH(QList<qint64>, timestamps);
    const cv::Mat face =
        cv::imread(testsupport::fixture("faces/a_neutral.jpg").toStdString(), cv::IMREAD_COLOR);
    // A plain grey picture has nothing to detect, so the frame is recorded with success false.
    const cv::Mat empty(350, 350, CV_8UC3, cv::Scalar::all(128));
    QVERIFY(!face.empty());
    AfeProcessingThread worker;
    std::atomic<qint64> now { times.first() };
    // Replaces the real time, so the pauses of the rows, up to 5100 ms, need not be waited for.
    worker.setClock([&] { return now.load(); });
    QSignalSpy records(&worker, &AfeProcessingThread::frameProcessed);
    for (int i = 0; i < times.size(); ++i) {
        // The clock is set before the frame is handed in, and the record is awaited before the
        // next round moves it; otherwise the worker could see a later frame's time.
        now = times.at(i);
        worker.processFrame(faces.at(i) ? face : empty);
        QVERIFY(waitForCount(records, i + 1));
        const auto detection = records.at(i).first().value<FaceDetection>();
        QCOMPARE(detection.success, faces.at(i));
        QCOMPARE(detection.timestamp, timestamps.at(i));
    }
}

// Runs with a QCoreApplication, so no display is needed, while the event loop that the spies'
// wait() depends on is there.
QTEST_GUILESS_MAIN(TestAfeProcessingThread)
#include "tst_afeprocessingthread.moc"
