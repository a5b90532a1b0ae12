/*
 * Checks the scoring that prefers frontal frames with quiet AUs, and the search that applies it to
 * the CSV table beside a video. The scoring tests hand candidates straight to scoreNeutralFrames,
 * which groups them by key. The search tests build FaceDetection records, let writeTable save them
 * next to a dummy video, and compare what findBestNeutralFrames returns by frame number. The dummy
 * holds plain text, so the results rest on the table and not on any picture.
 */
#include "facedetection.h"
#include "facedetectioncsv.h"
#include "faceprocessor.h"
#include "neutralframesearch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(QList<int>)

namespace {

NeutralFrameCandidate candidate(double x, double y, double z, const QList<int> &aus, int frame = 0)
{
    NeutralFrameCandidate c;
    c.absX = x;
    c.absY = y;
    c.absZ = z;
    c.auValues = aus;
    c.frame = frame;
    return c;
}

QList<int> quietAus(int value = 0)
{
    QList<int> values;
    for (int i = 0; i < FaceProcessor::auCount; ++i)
        values << value;
    return values;
}

// A face record of frame f with the head turned by the angles (degrees) and every AU at
// the normalised value; landmarks spread over the rectangle (10 + f, 20) .. (110 + f, 140).
FaceDetection record(int frame, double degX, double degY, double degZ, int au, bool success = true)
{
    FaceDetection d;
    d.frame = frame;
    d.timestamp = frame * 40;
    d.success = success;
    // The record holds radians while the search returns degrees: 2 degrees go in as about 0.0349
    // and come back as absX 2.0, hence the tolerance of 1e-3 in the tests.
    d.headRotation = QVector3D(float(qDegreesToRadians(degX)), float(qDegreesToRadians(degY)),
                               float(qDegreesToRadians(degZ)));
    d.headTranslation = QVector3D(0, 0, 600);
    d.auIntensities = QVector<float>(FaceProcessor::auCount, 0.f);
    d.auPresences = QVector<bool>(FaceProcessor::auCount, false);
    // Only auNormed carries au while the intensities stay 0, so a frame dropped for its AUs shows
    // that the search reads the normalised values.
    d.auNormed = QVector<int>(FaceProcessor::auCount, au);
    d.emotions = QVector<int>(6, 0);
    // 37 and 101 share no factor, nor do 53 and 121, so no x or y offset repeats. Point 0, at
    // offset (0, 0), is alone the leftmost and topmost, and a search that skipped it would return
    // a wrong rectangle.
    for (int i = 0; i < 68; ++i)
        d.landmarks << QPoint(10 + frame + (i * 37) % 101, 20 + (i * 53) % 121);
    return d;
}

} // namespace

class TestNeutralFrameSearch final : public QObject
{
    Q_OBJECT

private slots:
    void scoring_data();
    void scoring();
    void equalKeysKeepTheirOrder();
    void missingFiles();
    void search();
    void duplicateFrameNumbers();
    void tenWithTheHighestKeys();
    void faceOfDamagedLandmarks();

private:
    QString writeTable(const QList<FaceDetection> &records);
    QTemporaryDir m_dir;
    int m_videos = 0;
};

// Saves the records as the table of a new dummy video and returns the video's path. The counter
// gives each call its own name, so no test picks up another's table.
QString TestNeutralFrameSearch::writeTable(const QList<FaceDetection> &records)
{
    const QString video = m_dir.filePath(QStringLiteral("clip%1.mp4").arg(m_videos++));
    QFile file(video);
    file.open(QIODevice::WriteOnly);
    file.write("not really a video");
    file.close();
    FaceDetectionCSV table(video + ".sorvex.csv");
    int row = 0;
    for (FaceDetection d : records) {
        const int frame = d.frame;
        d.frame = row++; // rows are addressed by frame number: write in row order
        table.setDetection(d, false);
        // Puts the real frame number back into its column. Addressed by that number, the two
        // records of frame 3 in duplicateFrameNumbers would share one row.
        table.setValue(d.frame, QStringLiteral("frame"), frame);
    }
    table.save(video + ".sorvex.csv", true);
    return video;
}

void TestNeutralFrameSearch::scoring_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<QList<int>>("aus");
    QTest::addColumn<int>("key"); // -1: dropped
    QTest::addColumn<int>("axisScore");
    QTest::addColumn<int>("auScore");

    // An AU at 0 scores 100, as does an axis at 0 degrees. The key is ten times the axis score
    // plus the AU score, here 10 * 300 + quiet.
    const int quiet = 100 * FaceProcessor::auCount;
    QTest::newRow("frontal and quiet")
        << 0.0 << 0.0 << 0.0 << quietAus() << 3000 + quiet << 300 << quiet;
    // exp(-1) * 100 = 36.79 for an angle of 4 degrees and for an AU value of 3.
    QTest::newRow("4 degrees about y")
        << 0.0 << 4.0 << 0.0 << quietAus() << 2360 + quiet << 236 << quiet;
    QList<int> oneAt3 = quietAus();
    // 36.79 is cut to 36, so this AU loses 64 points. The axis in the row above loses 64 too, but
    // that costs 640 in the key.
    oneAt3[5] = 3;
    QTest::newRow("one AU at 3") << 0.0 << 0.0 << 0.0 << oneAt3 << 3000 + quiet - 64 << 300
                                 << quiet - 64;
    QTest::newRow("just under the limit")
        << 19.99 << 0.0 << 0.0 << quietAus() << 2000 + quiet << 200 << quiet;
    // The limit of 20 is exclusive: 19.99 above still qualifies, with 0 points for its axis, while
    // 20.0 is dropped.
    QTest::newRow("20 degrees about x") << 20.0 << 0.0 << 0.0 << quietAus() << -1 << 0 << 0;
    QTest::newRow("20 degrees about z") << 0.0 << 0.0 << 20.0 << quietAus() << -1 << 0 << 0;
    QList<int> oneAt16 = quietAus();
    oneAt16[17] = 16;
    QTest::newRow("one AU at 16") << 0.0 << 0.0 << 0.0 << oneAt16 << -1 << 0 << 0;
    QTest::newRow("every AU at 15") << 0.0 << 0.0 << 0.0 << quietAus(15) << -1 << 0 << 0;
    QTest::newRow("no AU columns") << 0.0 << 0.0 << 0.0 << QList<int>() << -1 << 0 << 0;
    // NaN compares false with every limit, so a plain test for too large an angle would let it
    // through.
    QTest::newRow("angle not a number")
        << std::numeric_limits<double>::quiet_NaN() << 0.0 << 0.0 << quietAus() << -1 << 0 << 0;
    QList<int> negative = quietAus();
    negative[0] = -1000;
    QTest::newRow("negative AU counts as quiet")
        << 0.0 << 0.0 << 0.0 << negative << 3000 + quiet << 300 << quiet;
}

void TestNeutralFrameSearch::scoring()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(QList<int>, aus);
    QFETCH(int, key);
    QFETCH(int, axisScore);
    QFETCH(int, auScore);

    const auto scored = scoreNeutralFrames({ candidate(x, y, z, aus, 7) }, 20, 20, 20);
    if (key < 0) {
        QVERIFY(scored.isEmpty());
        return;
    }
    QCOMPARE(scored.keys(), QList<int> { key });
    const NeutralFrameCandidate c = scored.value(key).value(0);
    QCOMPARE(c.axisScore, axisScore);
    QCOMPARE(c.xScore + c.yScore + c.zScore, axisScore);
    QCOMPARE(c.auScore, auScore);
    QCOMPARE(c.frame, 7);
}

void TestNeutralFrameSearch::equalKeysKeepTheirOrder()
{
    // One degree costs the same about each axis, so the three share a key. The frames 5, 2, 9 are
    // unsorted to show that input order is kept.
    const auto scored =
        scoreNeutralFrames({ candidate(1, 0, 0, quietAus(), 5), candidate(0, 1, 0, quietAus(), 2),
                             candidate(0, 0, 1, quietAus(), 9) },
                           20, 20, 20);
    QCOMPARE(scored.size(), 1);
    const auto list = scored.first();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).frame, 5);
    QCOMPARE(list.at(1).frame, 2);
    QCOMPARE(list.at(2).frame, 9);
}

void TestNeutralFrameSearch::missingFiles()
{
    // Here neither video nor table exists; below, the video exists without a table. Both give an
    // empty result.
    QVERIFY(findBestNeutralFrames(m_dir.filePath("nothing.mp4")).isEmpty());
    const QString video = m_dir.filePath("lonely.mp4");
    QFile file(video);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(findBestNeutralFrames(video).isEmpty());
}

void TestNeutralFrameSearch::search()
{
    const QString video = writeTable({
        record(0, 25, 0, 0, 0), // turned too far
        record(1, 2, 1, 0, 2), // good
        record(2, 0, 0, 0, 0, false), // no face: never examined, however frontal
        record(3, 0, 0, 0, 16), // an AU too strong
        record(4, 0, 0, 0, 0), // the best
        record(5, 0, 0, 19, 0), // barely
    });
    // The result is keyed by frame number, so it comes out in ascending order and not by score.
    // Frame 5 scores lowest but stays, as fewer than ten frames qualify.
    const auto best = findBestNeutralFrames(video);
    QCOMPARE(best.keys(), (QList<int> { 1, 4, 5 }));
    const NeutralFrameCandidate frontal = best.value(4);
    QCOMPARE(frontal.axisScore, 300);
    QCOMPARE(frontal.auScore, 100 * FaceProcessor::auCount);
    QCOMPARE(frontal.auValues, quietAus());
    QVERIFY(std::abs(best.value(1).absX - 2.0) < 1e-3);
    QVERIFY(std::abs(best.value(5).absZ - 19.0) < 1e-3);

    // The face rectangle bounds the 68 landmarks of the frame's row, point 0 included.
    const FaceDetection r = record(4, 0, 0, 0, 0);
    // For frame 4 the points span x 14 to 114 and y 20 to 137 (point 57), so the expected size is
    // 100 x 117, the plain differences.
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const QPoint &p : r.landmarks) {
        minX = qMin(minX, p.x());
        minY = qMin(minY, p.y());
        maxX = qMax(maxX, p.x());
        maxY = qMax(maxY, p.y());
    }
    QCOMPARE(frontal.face, QRect(minX, minY, maxX - minX, maxY - minY));
    QCOMPARE(frontal.face.left(), 14); // point 0 at (14, 20) is the leftmost
}

void TestNeutralFrameSearch::duplicateFrameNumbers()
{
    // Two rows carry frame number 3; the one with the higher key stays.
    const QString video =
        writeTable({ record(3, 10, 0, 0, 0), record(3, 1, 0, 0, 0), record(2, 5, 0, 0, 0) });
    // The better row comes second among the two, so a search that kept the first one met would
    // return 10 degrees instead of 1.
    const auto best = findBestNeutralFrames(video);
    QCOMPARE(best.keys(), (QList<int> { 2, 3 }));
    QVERIFY(std::abs(best.value(3).absX - 1.0) < 1e-3);
}

void TestNeutralFrameSearch::tenWithTheHighestKeys()
{
    // Twelve qualifying frames, the head turned 1..12 degrees: the ten least turned win.
    QList<FaceDetection> records;
    // Frame f is turned 12 - f degrees, so frames 0 and 1, at 12 and 11 degrees, fall out. Taking
    // just the first ten rows would keep them.
    for (int f = 0; f < 12; ++f)
        records << record(f, 12 - f, 0, 0, 0);
    const auto best = findBestNeutralFrames(writeTable(records));
    QCOMPARE(best.keys(), (QList<int> { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
}

void TestNeutralFrameSearch::faceOfDamagedLandmarks()
{
    // Landmark cells far outside int: the rectangle keeps a width and height that fit.
    const QString video = writeTable({ record(0, 0, 0, 0, 0) });
    {
        FaceDetectionCSV table(video + ".sorvex.csv");
        table.setValue(0, QStringLiteral("x0"), -1e10);
        table.setValue(0, QStringLiteral("x1"), 1e10);
        table.setValue(0, QStringLiteral("y0"), -1e10);
        table.setValue(0, QStringLiteral("y1"), 1e10);
        QVERIFY(table.save(video + ".sorvex.csv", true));
    }
    const auto best = findBestNeutralFrames(video);
    QCOMPARE(best.keys(), QList<int> { 0 });
    const QRect face = best.value(0).face;
    // Coordinates are clamped to plus or minus INT_MAX. The span between these, 2 * 2147483647,
    // does not fit an int, so width and height are capped as well.
    QCOMPARE(face.left(), -std::numeric_limits<int>::max());
    QCOMPARE(face.top(), -std::numeric_limits<int>::max());
    QCOMPARE(face.width(), std::numeric_limits<int>::max());
    QCOMPARE(face.height(), std::numeric_limits<int>::max());
}

QTEST_GUILESS_MAIN(TestNeutralFrameSearch)
#include "tst_neutralframesearch.moc"
