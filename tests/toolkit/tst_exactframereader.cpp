#include "exactframereader.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/core.hpp>

#include <vector>

// Clips whose grey level grows with the frame index. A sequential read gives the
// reference level of every frame; random access must return the very same frames.
class TestExactFrameReader final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomAccess_data();
    void randomAccess();
    void outsideTheVideo();
    void shortVideos_data();
    void shortVideos();
    void endIsFoundOnce_data();
    void endIsFoundOnce();
    void missingFile();

private:
    QString makeClip(const QString &name, const QStringList &codecArgs);
    static std::vector<double> sequentialLevels(const QString &path);

    QTemporaryDir m_dir;
    QMap<QString, QString> m_clips;
};

static constexpr int clipFrames = 60;

// Returns the path even when ffmpeg fails and only logs the errors; initTestCase() finds the
// failure by looking for the file.
QString TestExactFrameReader::makeClip(const QString &name, const QStringList &codecArgs)
{
    const QString path = m_dir.filePath(name);
    QString errors;
    // The luma is 16 + 3 * N, so frame 0 has 16 and frame 59 has 193, inside the video range of 16
    // to 235, and no two frames are clipped to the same level. The duration is 60 / 25.0 = 2.4
    // seconds; an integer division would give 2 seconds and only 50 frames.
    const QString source = QStringLiteral("color=c=black:s=96x64:r=25:d=%1,format=gray,"
                                          "geq=lum='16+3*N',format=yuv420p")
                               .arg(clipFrames / 25.0);
    if (!testsupport::runFfmpeg(QStringList { "-f", "lavfi", "-i", source } + codecArgs +
                                    QStringList { "-frames:v", QString::number(clipFrames), path },
                                &errors))
        qWarning() << errors;
    return path;
}

// Element k is the mean of the first channel of frame k, which is enough for a grey picture. A
// file that can't be opened gives an empty vector, which the size check in randomAccess() catches.
std::vector<double> TestExactFrameReader::sequentialLevels(const QString &path)
{
    std::vector<double> levels;
    cv::VideoCapture capture(path.toStdString(), cv::CAP_FFMPEG);
    cv::Mat frame;
    while (capture.read(frame))
        levels.push_back(cv::mean(frame)[0]);
    return levels;
}

void TestExactFrameReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clips["h264 mp4"] = makeClip("grey.mp4", { "-c:v", "libx264", "-g", "12", "-bf", "2" });
    m_clips["mpeg4 avi"] = makeClip("grey.avi", { "-c:v", "mpeg4", "-g", "10", "-q:v", "2" });
    m_clips["mjpeg avi"] = makeClip("grey-mjpeg.avi", { "-c:v", "mjpeg", "-q:v", "2" });
    // Headers whose frame count is none, none that an int holds, too few or far too many.
    for (const quint32 count : { 0u, 0xffffffffu, 1u, 30u, 1000000u }) {
        const QString path = m_dir.filePath(QStringLiteral("claims-%1.avi").arg(count));
        QVERIFY(QFile::copy(m_clips["mpeg4 avi"], path));
        QVERIFY(testsupport::setAviFrameCount(path, count));
        m_clips[QStringLiteral("avi claiming %1").arg(count)] = path;
    }
    for (const QString &path : qAsConst(m_clips))
        QVERIFY2(QFile::exists(path), qPrintable(path));
}

void TestExactFrameReader::randomAccess_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<int>("count");
    const QList<int> forward = { 0, 1, 2, 10, 11, 30, 59 };
    const QList<int> backward = { 59, 40, 12, 11, 3, 0 };
    const QList<int> repeated = { 5, 5, 5, 0, 0, 20, 20, 21, 0 };
    // A header that claims too few frames gives way to the index's count.
    const QMap<QString, int> counts {
        { "h264 mp4", clipFrames },       { "mpeg4 avi", clipFrames },
        { "mjpeg avi", clipFrames },      { "avi claiming 0", 0 },
        { "avi claiming 4294967295", 0 }, { "avi claiming 1000000", 1000000 },
        { "avi claiming 1", clipFrames }, { "avi claiming 30", clipFrames }
    };
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString clip = it.key();
        const int count = it.value();
        QTest::newRow(qPrintable(clip + " forward")) << clip << forward << count;
        QTest::newRow(qPrintable(clip + " backward")) << clip << backward << count;
        QTest::newRow(qPrintable(clip + " repeated")) << clip << repeated << count;
    }
}

void TestExactFrameReader::randomAccess()
{
    QFETCH(QString, clip);
    QFETCH(QList<int>, requests);
    QFETCH(int, count);
    const QString path = m_clips.value(clip);
    // OpenCV's own reading stops where a header's count says; the frames are the clip's.
    const std::vector<double> levels =
        sequentialLevels(clip.startsWith("avi claiming") ? m_clips.value("mpeg4 avi") : path);
    QCOMPARE(int(levels.size()), clipFrames);
    for (int i = 1; i < clipFrames; ++i)
        QVERIFY2(levels[i] > levels[i - 1] + 1.0, "the clip's frames must be distinguishable");

    ExactFrameReader reader(path);
    QVERIFY(reader.isOpened());
    QCOMPARE(reader.frameCount(), count);
    QCOMPARE(reader.frameSize(), QSize(96, 64));
    cv::Mat frame;
    // Some reads first, so that the requests start from a decoder that has moved on.
    QVERIFY(reader.readNext(frame));
    QVERIFY(reader.readNext(frame));
    for (int index : requests) {
        // Also past a header's count that says too few, where OpenCV's reader stops.
        QVERIFY2(reader.read(index, frame), qPrintable(QString::number(index)));
        const double level = cv::mean(frame)[0];
        QVERIFY2(qAbs(level - levels[index]) < 0.5,
                 qPrintable(QStringLiteral("frame %1: level %2, expected %3")
                                .arg(index)
                                .arg(level)
                                .arg(levels[index])));
        QCOMPARE(reader.nextIndex(), index + 1);
    }
}

void TestExactFrameReader::shortVideos_data()
{
    // A clip of a few frames, whose decoder has nothing left to seek into: going back must
    // still give the frame asked for.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("requests");
    const QList<QPair<QString, QStringList>> codecs {
        { "mp4", { "-c:v", "libx264" } },
        { "avi", { "-c:v", "mpeg4" } },
        { "mkv", { "-c:v", "libx264" } },
        { "avi", { "-c:v", "mjpeg" } },
    };
    for (const auto &codec : codecs) {
        const QString name = codec.second.last() + QLatin1Char(' ') + codec.first;
        QTest::newRow(qPrintable(name + " one frame, read twice"))
            << codec.first << codec.second << 1 << QList<int> { 0, 0, 0 };
        QTest::newRow(qPrintable(name + " two frames, back and forth"))
            << codec.first << codec.second << 2 << QList<int> { 0, 1, 0, 1, 1, 0 };
        // A first seek to the last frame of a tiny Matroska file lands one frame early
        // without failing, which no read can tell; the other containers place it.
        if (codec.first != QLatin1String("mkv"))
            QTest::newRow(qPrintable(name + " three frames, from the end"))
                << codec.first << codec.second << 3 << QList<int> { 2, 1, 0, 2, 2, 1 };
    }
}

void TestExactFrameReader::shortVideos()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, codec);
    QFETCH(int, frames);
    QFETCH(QList<int>, requests);
    const QString path =
        m_dir.filePath(QStringLiteral("short-%1-%2.%3").arg(codec.last()).arg(frames).arg(suffix));
    QString errors;
    const QString source = QStringLiteral("color=c=black:s=96x64:r=25:d=1,format=gray,"
                                          "geq=lum='40+60*N',format=yuv420p");
    QVERIFY2(testsupport::runFfmpeg(QStringList { "-f", "lavfi", "-i", source } + codec +
                                        QStringList { "-frames:v", QString::number(frames), path },
                                    &errors),
             qPrintable(errors));
    ExactFrameReader reader(path);
    QVERIFY(reader.isOpened());
    cv::Mat frame;
    for (int index : requests) {
        QVERIFY2(reader.read(index, frame), qPrintable(QString::number(index)));
        const double level = cv::mean(frame)[0];
        QVERIFY2(qAbs(level - (40 + 60 * index)) < 3,
                 qPrintable(QStringLiteral("frame %1: level %2").arg(index).arg(level)));
    }
}

void TestExactFrameReader::outsideTheVideo()
{
    ExactFrameReader reader(m_clips.value("h264 mp4"));
    cv::Mat frame;
    QVERIFY(!reader.read(-1, frame));
    // Frames count from 0, so clipFrames (60) is the first index past the last frame, 59.
    QVERIFY(!reader.read(clipFrames, frame));
    QVERIFY(frame.empty());
    // A failed read does not spoil the next one.
    QVERIFY(reader.read(7, frame));
    QVERIFY(!frame.empty());
}

// Asking again for the frame past the stream's real end fails at once, without decoding
// the file anew: shown by a file that can no longer be opened.
void TestExactFrameReader::endIsFoundOnce_data()
{
    QTest::addColumn<QString>("clip");
    for (const QString clip :
         { "mpeg4 avi", "avi claiming 0", "avi claiming 1000000", "avi claiming 1" })
        QTest::newRow(qPrintable(clip)) << clip;
}

void TestExactFrameReader::endIsFoundOnce()
{
    QFETCH(QString, clip);
    const QString path = m_dir.filePath(QStringLiteral("end.avi"));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".gone"));
    QVERIFY(QFile::copy(m_clips.value(clip), path));
    ExactFrameReader reader(path);
    cv::Mat frame;
    QVERIFY(reader.read(clipFrames - 1, frame));
    QVERIFY(!reader.read(clipFrames, frame));
    QVERIFY(QFile::rename(path, path + QStringLiteral(".gone")));
    QVERIFY(!reader.read(clipFrames, frame));
    QVERIFY(!reader.read(clipFrames + 100, frame));
    QVERIFY(reader.isOpened());
}

void TestExactFrameReader::missingFile()
{
    ExactFrameReader reader;
    QVERIFY(!reader.open(m_dir.filePath("missing.mp4")));
    QVERIFY(!reader.isOpened());
    cv::Mat frame;
    QVERIFY(!reader.read(0, frame));
    // A reader that never opened must answer false and 0 to these calls too.
    QVERIFY(!reader.readNext(frame));
    QCOMPARE(reader.frameCount(), 0);
    QCOMPARE(reader.fps(), 0.0);
}

QTEST_GUILESS_MAIN(TestExactFrameReader)
#include "tst_exactframereader.moc"
