/*
 * Checks how the worker stores and reloads a video's neutral face image, and under which id it
 * files false samples. The tests call a fresh AfeProcessingThread directly, without starting it,
 * so results can be compared right after a call. For the images setFile comes first: it fixes the
 * path derived from the video's name, converts an old BMP to PNG and loads the stored image. All
 * tests share one temporary folder but work in different subfolders, so files left by one cannot
 * satisfy another.
 */
#include "afeprocessingthread.h"
#include "emotionvocabulary.h"
#include "sxemotion.h"

#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <sys/resource.h>

namespace {

bool writeBmp(const QString &path, int w = 64, int h = 48)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "bmp");
}

// An unreadable file gives an empty array, so two failed reads compare equal.
// failedWriteKeepsTheOldFile therefore checks that the stored bytes are not empty before relying
// on them.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// x runs from 10 to 79 and y cycles through 20, 23 .. 38, so all points lie inside the 100 x 100
// images of falseSampleNames.
KList<cv::Point2f> facePoints()
{
    KList<cv::Point2f> points;
    for (int i = 0; i < 70; ++i)
        points.append(cv::Point2f(float(10 + i), float(20 + (i % 7) * 3)));
    return points;
}

} // namespace

class TestNeutralFace final : public QObject
{
    Q_OBJECT

private slots:
    // Every path below is built from m_dir; if this check fails, Qt Test skips the other test
    // functions.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void pathOfTheNeutralFace_data();
    void pathOfTheNeutralFace();
    void bmpIsConvertedOnce();
    void bmpStaysWhenThePngCannotBeWritten();
    void missingNeutralFace();
    void frameWithoutFace();
    void failedWriteKeepsTheOldFile();
    void falseSampleNames_data();
    void falseSampleNames();

private:
    QTemporaryDir m_dir;
};

void TestNeutralFace::pathOfTheNeutralFace_data()
{
    // Only the last suffix is cut: clip.part1.mp4 keeps .part1, so the parts of one recording get
    // separate images.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two suffixes") << "v/clip.part1.mp4"
                                  << "v/clip.part1_neutralFace.png";
    QTest::newRow("one suffix") << "v/clip.avi"
                                << "v/clip_neutralFace.png";
    QTest::newRow("no suffix") << "v/clip"
                               << "v/clip_neutralFace.png";
}

void TestNeutralFace::pathOfTheNeutralFace()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    AfeProcessingThread worker;
    QVERIFY(worker.neutralFacePath().isEmpty());
    // Neither the video nor the folder v is created here: the path comes from the name alone.
    worker.setFile(m_dir.filePath(file));
    QCOMPARE(worker.neutralFacePath(), m_dir.filePath(expected));
    QCOMPARE(worker.currentFile(), m_dir.filePath(file));
}

void TestNeutralFace::bmpIsConvertedOnce()
{
    AfeProcessingThread worker;
    const QString png = m_dir.filePath("a/clip_neutralFace.png");
    const QString bmp = m_dir.filePath("a/clip_neutralFace.bmp");
    QVERIFY(writeBmp(bmp));
    worker.setFile(m_dir.filePath("a/clip.avi"));
    QVERIFY(QFileInfo::exists(png));
    QVERIFY(!QFileInfo::exists(bmp));
    QCOMPARE(QImage(png).size(), QSize(64, 48));
    QCOMPARE(worker.neutralFace().cols, 64); // the PNG was applied: no face, whole frame

    // Both present: the BMP is left alone and the PNG applied.
    QVERIFY(writeBmp(bmp, 32, 32));
    // The sizes tell the images apart: had the 32 x 32 BMP been converted over it, the PNG would
    // no longer be 64 x 48.
    worker.setFile(m_dir.filePath("a/clip.avi"));
    QVERIFY(QFileInfo::exists(bmp));
    QCOMPARE(QImage(png).size(), QSize(64, 48));

    // ".png" in a folder name turns into ".bmp" in the BMP name as well.
    const QString folderBmp = m_dir.filePath("x.bmp/clip_neutralFace.bmp");
    QVERIFY(writeBmp(folderBmp));
    QVERIFY(QDir().mkpath(m_dir.filePath("x.png")));
    worker.setFile(m_dir.filePath("x.png/clip.avi"));
    QVERIFY(QFileInfo::exists(m_dir.filePath("x.png/clip_neutralFace.png")));
    QVERIFY(!QFileInfo::exists(folderBmp));
}

void TestNeutralFace::bmpStaysWhenThePngCannotBeWritten()
{
    AfeProcessingThread worker;
    // The video's folder does not exist, so the PNG cannot be written beside it.
    const QString bmp = m_dir.filePath("gone.bmp/clip_neutralFace.bmp");
    QVERIFY(writeBmp(bmp));
    // The BMP name for this video lies in gone.bmp, so the BMP can exist while the PNG's folder
    // does not.
    worker.setFile(m_dir.filePath("gone.png/clip.avi"));
    QVERIFY(QFileInfo::exists(bmp));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("gone.png/clip_neutralFace.png")));

    // A BMP that is no image is kept as well.
    const QString broken = m_dir.filePath("b/clip_neutralFace.bmp");
    QVERIFY(QDir().mkpath(m_dir.filePath("b")));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text starts with the BMP signature but no valid header follows, so decoding fails and
    // there is no image to write as PNG.
    file.write("BM not really");
    file.close();
    worker.setFile(m_dir.filePath("b/clip.avi"));
    QVERIFY(QFileInfo::exists(broken));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("b/clip_neutralFace.png")));
}

void TestNeutralFace::missingNeutralFace()
{
    AfeProcessingThread worker;
    QVERIFY(QDir().mkpath(m_dir.filePath("m")));
    // Has to be set before the call that logs; the test fails if no matching message arrives.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^NEUTRAL EXISTS\\? .*clip_neutralFace.png 0$"));
    worker.setFile(m_dir.filePath("m/clip.mp4"));
    QVERIFY(!worker.loadNeutralFace());
    QVERIFY(QDir(m_dir.filePath("m")).entryList(QDir::Files).isEmpty());
    QVERIFY(worker.neutralFace().empty());
}

void TestNeutralFace::frameWithoutFace()
{
    // No face: the frame becomes the neutral face, the file is still written, and the
    // calibration stays as it was (none here). Applying it twice rewrites the same file.
    AfeProcessingThread worker;
    QVERIFY(QDir().mkpath(m_dir.filePath("n")));
    worker.setFile(m_dir.filePath("n/clip.mp4"));
    // A flat colour holds no face to detect. Mat takes rows before columns, so the image is 120
    // wide and 90 high.
    const cv::Mat grey(90, 120, CV_8UC3, cv::Scalar(40, 80, 120));
    worker.applyNeutralFace(grey);
    const QString png = worker.neutralFacePath();
    QVERIFY(QFileInfo::exists(png));
    const QByteArray first = contents(png);
    QCOMPARE(worker.neutralFace().cols, 120);
    worker.applyNeutralFace(grey);
    QCOMPARE(contents(png), first);
    QVERIFY(worker.loadNeutralFace());
    QCOMPARE(worker.neutralFace().rows, 90);

    // An empty frame writes nothing and leaves an empty neutral face.
    QVERIFY(QFile::remove(png));
    worker.applyNeutralFace(cv::Mat());
    QVERIFY(!QFileInfo::exists(png));
    QVERIFY(worker.neutralFace().empty());
}

void TestNeutralFace::failedWriteKeepsTheOldFile()
{
    // A neutral face that cannot be written whole (here: the file size limit, as on a full
    // disk) must leave the stored one intact and no half-written file behind.
    AfeProcessingThread worker;
    QVERIFY(QDir().mkpath(m_dir.filePath("w")));
    worker.setFile(m_dir.filePath("w/clip.mp4"));
    worker.applyNeutralFace(cv::Mat(60, 80, CV_8UC3, cv::Scalar(10, 20, 30)));
    const QString png = worker.neutralFacePath();
    const QByteArray stored = contents(png);
    QVERIFY(!stored.isEmpty());
    QVERIFY(stored.size() < 4096);

    // Random pixels barely compress: 300 x 400 x 3 is 360000 bytes, so the PNG runs far past the
    // 4096 allowed below.
    cv::Mat noise(300, 400, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    rlimit old {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    // Crossing the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails instead and the worker can react.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops; with the hard limit unchanged the process may raise it again
    // afterwards.
    small.rlim_cur = 4096;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    worker.applyNeutralFace(noise);
    // The limit holds for the whole process and a failing QCOMPARE returns at once, so it is
    // lifted before the checks.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(contents(png), stored);
    QCOMPARE(QDir(m_dir.filePath("w")).entryList(QDir::Files),
             QStringList { QFileInfo(png).fileName() });

    // The same for the conversion of an old BMP: no half-written PNG may stand in for it, or
    // the conversion would never be tried again.
    QVERIFY(QDir().mkpath(m_dir.filePath("wb")));
    const QString bmp = m_dir.filePath("wb/clip_neutralFace.bmp");
    QVERIFY(cv::imwrite(bmp.toStdString(), noise));
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    std::signal(SIGXFSZ, SIG_IGN);
    worker.setFile(m_dir.filePath("wb/clip.mp4"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(QFileInfo::exists(bmp));
    QCOMPARE(QDir(m_dir.filePath("wb")).entryList(QDir::Files),
             QStringList { QFileInfo(bmp).fileName() });
    // With the limit gone, setting the same file again retries the conversion, and only now does
    // the BMP go.
    worker.setFile(m_dir.filePath("wb/clip.mp4"));
    QVERIFY(!QFileInfo::exists(bmp));
    QVERIFY(QFileInfo::exists(m_dir.filePath("wb/clip_neutralFace.png")));
}

void TestNeutralFace::falseSampleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    // 0 is the id of neutral and also what an unknown name gets. The match is case-sensitive:
    // happy gives 1, Happy gives 0.
    QTest::newRow("anger") << "anger" << 4;
    QTest::newRow("disgust") << "disgust" << 5;
    QTest::newRow("fear") << "fear" << 3;
    QTest::newRow("happy") << "happy" << 1;
    QTest::newRow("sadness") << "sadness" << 6;
    QTest::newRow("surprise") << "surprise" << 2;
    QTest::newRow("neutral") << "neutral" << 0;
    QTest::newRow("Happy") << "Happy" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestNeutralFace::falseSampleNames()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    AfeProcessingThread worker;
    // The pixels stay unset because only ids and counts are compared. Two samples of one name must
    // gather under a single key.
    worker.addFalseSample(name, cv::Mat(100, 100, CV_8UC3), facePoints());
    worker.addFalseSample(name, cv::Mat(100, 100, CV_8UC3), facePoints());
    const afecounters::FalseSamples samples = worker.falseSamples();
    QCOMPARE(samples.keys(), QList<std::uint8_t> { std::uint8_t(id) });
    QCOMPARE(samples.value(std::uint8_t(id)).size(), 2);
}

// The Q_OBJECT class is defined in a source file, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(TestNeutralFace)
#include "tst_neutralface.moc"
