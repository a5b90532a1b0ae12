/*
 * Checks that a video source returns exactly the frame asked for, whatever the order of requests.
 * initTestCase() has ffmpeg write two small clips into a temporary directory shared by the test
 * functions, and indexOf() turns a fetched frame's grey back into its index. The other functions
 * cover a provider without a source, captions, a file that can't be opened and a source replaced
 * while another thread fetches.
 */
#include "testsupport.h"
#include "texthelper.h"
#include "videoimageprovider.h"

#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <opencv2/core.hpp>

// Clips whose grey level grows with the frame index (16 + 3 * index), so each frame names
// itself.
class TestVideoImageProvider final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noSource();
    void exactFrames_data();
    void exactFrames();
    void captions();
    void missingFile();
    void newSourceWhileFetching();

private:
    QString makeClip(const QString &name, const QString &size, int frames);
    // Inverts the grey ramp: frame 10 is drawn at 16 + 30 = 46, and (46 - 16) / 3 = 10. Rounding
    // absorbs a coding error of less than 1.5 grey levels in the mean; a larger one would name a
    // neighbour.
    static int indexOf(const cv::Mat &frame)
    {
        return int(std::lround((cv::mean(frame)[0] - 16.0) / 3.0));
    }

    QTemporaryDir m_dir;
    QString m_clip;
    QString m_other;
};

// The last frame's grey is 16 + 3 * 39 = 133, so the ramp stays within 8 bits and no two frames
// share a level.
static constexpr int clipFrames = 40;

QString TestVideoImageProvider::makeClip(const QString &name, const QString &size, int frames)
{
    const QString path = m_dir.filePath(name);
    // The second argument is the duration in seconds: 40 frames at 25 a second give 1.6.
    const QString source = QStringLiteral("color=c=black:s=%1:r=25:d=%2,format=gray,"
                                          "geq=lum='16+3*N',format=yuv420p")
                               .arg(size)
                               .arg(frames / 25.0);
    QString errors;
    // A failed run only warns here; initTestCase() catches it when it looks for the file.
    if (!testsupport::runFfmpeg({ "-f", "lavfi", "-i", source, "-c:v", "mpeg4", "-q:v", "2",
                                  "-frames:v", QString::number(frames), path },
                                &errors))
        qWarning() << errors;
    return path;
}

void TestVideoImageProvider::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = makeClip("levels.avi", "64x48", clipFrames);
    m_other = makeClip("other.avi", "32x24", 10);
    QVERIFY(QFile::exists(m_clip));
    QVERIFY(QFile::exists(m_other));
}

void TestVideoImageProvider::noSource()
{
    VideoImageProvider provider;
    QVERIFY(provider.frame(3).empty());
    QCOMPARE(provider.lastIndex(), 0);
    QCOMPARE(provider.frameCount(), 0);
    QCOMPARE(provider.fps(), 0.0);
    QCOMPARE(provider.frameTitle(7), QStringLiteral(" [frame #7]"));
}

void TestVideoImageProvider::exactFrames_data()
{
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<QList<int>>("frames");

    QTest::newRow("in order") << QList<int> { 0, 1, 2 } << QList<int> { 0, 1, 2 };
    QTest::newRow("backwards") << QList<int> { 30, 20, 10, 0 } << QList<int> { 30, 20, 10, 0 };
    QTest::newRow("same index twice") << QList<int> { 5, 5 } << QList<int> { 5, 5 };
    QTest::newRow("jumps") << QList<int> { 7, 8, 25, 26, 3 } << QList<int> { 7, 8, 25, 26, 3 };
    QTest::newRow("past the end") << QList<int> { clipFrames, 500 }
                                  << QList<int> { clipFrames - 1, clipFrames - 1 };
    QTest::newRow("negative") << QList<int> { 10, -4 } << QList<int> { 10, 0 };
    QTest::newRow("last frame, then next") << QList<int> { clipFrames - 1, clipFrames }
                                           << QList<int> { clipFrames - 1, clipFrames - 1 };
}

void TestVideoImageProvider::exactFrames()
{
    QFETCH(QList<int>, requests);
    QFETCH(QList<int>, frames);

    VideoImageProvider provider;
    QVERIFY(provider.setSource(m_clip, "camera"));
    QCOMPARE(provider.name(), QStringLiteral("camera"));
    QCOMPARE(provider.frameCount(), clipFrames);
    QCOMPARE(provider.fps(), 25.0);
    for (int i = 0; i < requests.size(); ++i) {
        const cv::Mat frame = provider.frame(requests.at(i));
        QVERIFY(!frame.empty());
        QCOMPARE(indexOf(frame), frames.at(i));
        // lastIndex() keeps the index as requested, not as clamped: after frame(500) it is 500,
        // though frame 39 came back.
        QCOMPARE(provider.lastIndex(), requests.at(i));
    }
}

void TestVideoImageProvider::captions()
{
    VideoImageProvider provider;
    QVERIFY(provider.setSource(m_clip, "camera"));
    // Frame 50 at 25 frames a second is at 2.0 seconds. It lies past the 40-frame clip, so titles
    // are not clamped as frames are.
    QCOMPARE(provider.frameTitle(50), TextHelper::TimeToText(2.0, true) + " [frame #50]");
    QVERIFY(!TextHelper::TimeToText(2.0, true).isEmpty());
}

void TestVideoImageProvider::missingFile()
{
    VideoImageProvider provider;
    QVERIFY(provider.setSource(m_clip, "camera"));
    provider.frame(4);
    // A failed setSource() also drops the clip that was open, so the count falls to 0.
    QVERIFY(!provider.setSource(m_dir.filePath("missing.avi"), "gone"));
    QCOMPARE(provider.frameCount(), 0);
    QVERIFY(provider.frame(1).empty());
    QCOMPARE(provider.lastIndex(), 4); // an empty request leaves it
}

// The view sets a new source on the GUI thread while its viewer fetches on the pool: every
// frame comes whole from one source or the other.
void TestVideoImageProvider::newSourceWhileFetching()
{
    VideoImageProvider provider;
    QVERIFY(provider.setSource(m_clip, "camera"));
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    QFuture<int> fetch = QtConcurrent::run([&] {
        int fetched = 0;
        for (int i = 0; !stop.load(); ++i) {
            const cv::Mat frame = provider.frame((i * 7) % clipFrames);
            // The width tells the source: 64 for m_clip, 32 for m_other. Indexes of 10 and above
            // are past the end of the shorter clip and must still give a frame.
            if (frame.empty() || (frame.cols != 64 && frame.cols != 32))
                ++bad;
            ++fetched;
        }
        return fetched;
    });
    for (int i = 0; i < 20; ++i)
        QVERIFY(provider.setSource(i % 2 ? m_clip : m_other, "camera"));
    // The flag must be set before result(), which blocks until the fetching loop has seen it. That
    // wait also keeps the captured locals alive for as long as the pool thread uses them.
    stop = true;
    QVERIFY(fetch.result() > 0);
    QCOMPARE(bad.load(), 0);
}

QTEST_GUILESS_MAIN(TestVideoImageProvider)
#include "tst_videoimageprovider.moc"
