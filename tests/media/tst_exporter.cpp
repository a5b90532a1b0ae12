/*
 * Runs the fragment export end to end and checks the output against values worked out by hand: CSV
 * tables are loaded back, bars and landmarks are tested pixel by pixel, and written videos are
 * measured with ffprobe or decoded again. The tests share one temporary directory, one generated
 * grey video and one results table, which the setup step builds before any test runs. Video
 * encoding goes through a queue of jobs, so a test waits for that queue before it looks at an mp4.
 * Renderers and the frame writer are also driven directly where a whole export would hide the
 * detail being tested.
 */
#include "afeprocessingthread.h"
#include "emotionbarsrenderer.h"
#include "exactframereader.h"
#include "exporter.h"
#include "facedetectioncsv.h"
#include "facelayoutrenderer.h"
#include "ffmpegqueue.h"
#include "imagewriter.h"
#include "videofragment.h"
#include "videorecorder.h"
#include "videowriter.h"

#include "../common/testsupport.h"

#include <QtTest>

#include <opencv2/imgcodecs.hpp>

namespace {
// The video is deliberately longer than the table: frames 30 to 39 can be decoded but have no row,
// which the tests of ranges past the end rely on.
const int videoFrames = 40;
const int tableRows = 30;
const QSize videoSize(320, 240);
// A landmark well away from the bars of a 320 x 240 frame.
const QPoint landmark(60, 40);

// Probe of a written video: frames decoded, width, height.
QList<int> probe(const QString &path)
{
    // Counts the frames by decoding them instead of trusting the container's header. The values
    // are gathered by name first, so the result keeps its fixed order whatever order ffprobe
    // prints them in.
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            { "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
              "stream=nb_read_frames,width,height", "-of", "default=noprint_wrappers=1", path });
    // A timeout or a failed start gives an empty list, which cannot equal the three-number lists
    // the tests compare with.
    if (!p.waitForFinished(60000))
        return {};
    QMap<QString, int> values;
    for (const QString &line : QString::fromLatin1(p.readAllStandardOutput()).split('\n')) {
        const QStringList kv = line.trimmed().split('=');
        // Blank lines and lines that are not a single key=value pair are skipped. A value that
        // never appears comes back as -1.
        if (kv.size() == 2)
            values[kv[0]] = kv[1].toInt();
    }
    return { values.value("nb_read_frames", -1), values.value("width", -1),
             values.value("height", -1) };
}

// Compares channel by channel in OpenCV's blue, green, red order. The default tolerance leaves
// room for colour shifts from video encoding; pixels drawn straight into an image are compared
// exactly elsewhere.
bool near(const cv::Vec3b &pixel, const cv::Scalar &bgr, int tolerance = 40)
{
    for (int c = 0; c < 3; ++c) {
        if (qAbs(int(pixel[c]) - int(bgr[c])) > tolerance)
            return false;
    }
    return true;
}
} // namespace

// The fragment exporter and its writers on a grey generated video and a results table
// written here: anger 50 and happy 100 on every row, all 68 landmarks on one point.
class TestExporter final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others, and each slot ending in _data supplies the
    // rows for the test of the same name.
    void initTestCase();
    void emotionTable_data();
    void emotionTable();
    void emotionTableFromResults();
    void emptyRangeKeepsTable();
    void barGeometry();
    void barsChooseColumns();
    void renderedVideo();
    void videoPastTheEnd();
    void videoWithWrongFrameCount_data();
    void videoWithWrongFrameCount();
    void singleFrameImage_data();
    void singleFrameImage();
    void missingVideo();
    void eventsEvery64thFrame();
    void fragmentRecord();
    void faceLessFramesGetNoLandmarks_data();
    void faceLessFramesGetNoLandmarks();

private:
    // True once the shared encoding queue is empty and the file exists; false if jobs are still
    // pending after a minute.
    bool waitForJob(const QString &path);
    QTemporaryDir dir;
    QString video;
    // Owned by the test object through Qt parenting, so it is not deleted by hand.
    FaceDetectionCSV *table = nullptr;
};

void TestExporter::initTestCase()
{
    QVERIFY(dir.isValid());
    video = dir.filePath("grey.avi");
    QString errors;
    // The source would give 50 frames (2 seconds at 25 per second); the frame limit cuts it to 40.
    // The colour 0x808080 is 128 in each channel, the background value the pixel checks expect.
    QVERIFY2(testsupport::runFfmpeg({ "-f", "lavfi", "-i",
                                      QString("color=c=0x808080:s=%1x%2:r=25:d=2")
                                          .arg(videoSize.width())
                                          .arg(videoSize.height()),
                                      "-frames:v", QString::number(videoFrames), "-c:v", "mjpeg",
                                      "-q:v", "2", video },
                                    &errors),
             qPrintable(errors));
    table = new FaceDetectionCSV(dir.filePath("grey.avi.sorvex.csv"), this);
    for (int row = 0; row < tableRows; ++row) {
        table->setValue(row, "frame", row);
        table->setValue(row, "success", 1);
        table->setValue(row, "anger", 50);
        table->setValue(row, "happy", 100);
        // Sadness equals the row number, so an export that is shifted by a row shows up, which the
        // constant columns would not reveal.
        table->setValue(row, "sadness", row);
        table->setValue(row, "AU04_n", 0);
        for (int i = 0; i < 68; ++i) {
            table->setValue(row, QString("x%1").arg(i), landmark.x());
            table->setValue(row, QString("y%1").arg(i), landmark.y());
        }
    }
    QVERIFY(table->save(table->path()));
}

void TestExporter::emotionTable_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QList<int>>("ts");
    // The end is exclusive: 50 to 53 gives three rows. Timestamps are milliseconds, so frame 50 at
    // 25 fps is 50 * 1000 / 25 = 2000.
    QTest::newRow("25 fps") << 50 << 53 << 25.0 << QList<int> { 2000, 2040, 2080 };
    // Frame 2 at 30 fps is 66.67 ms and must come out as 66; rounding would give 67.
    QTest::newRow("30 fps truncates") << 1 << 3 << 30.0 << QList<int> { 33, 66 };
    // A rate of zero must not be divided by; the rows are still written, with timestamp 0.
    QTest::newRow("no frame rate") << 4 << 6 << 0.0 << QList<int> { 0, 0 };
}

void TestExporter::emotionTable()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(double, fps);
    QFETCH(QList<int>, ts);
    QList<QList<int>> perEmotion;
    // Each value encodes its emotion and row, e.g. 32 is emotion 3 in row 2, so swapped columns or
    // rows cannot pass unnoticed.
    for (int e = 0; e < 6; ++e) {
        QList<int> values;
        for (int j = 0; j < ts.size(); ++j)
            values << e * 10 + j;
        perEmotion << values;
    }
    const QString path = dir.filePath("emotions.csv");
    Exporter exporter;
    QVERIFY(exporter.exportEmotions(path, perEmotion, start, end, fps));
    NumericTableCSV out;
    QVERIFY(out.load(path));
    QCOMPARE(
        out.headers(),
        QStringList({ "frame", "ts", "anger", "disgust", "fear", "happy", "sadness", "surprise" }));
    QCOMPARE(out.count(), ts.size());
    for (int j = 0; j < ts.size(); ++j) {
        QCOMPARE(out.doubleValueAt("frame", j), double(start + j));
        QCOMPARE(out.doubleValueAt("ts", j), double(ts[j]));
        // Columns 0 and 1 hold frame and ts, so emotion e sits in column e + 2.
        for (int e = 0; e < 6; ++e)
            QCOMPARE(out.doubleValueAt(e + 2, j), double(e * 10 + j));
    }
}

// The values as the export run takes them from the results table, over a range that runs
// past the table's end: only the rows the table has come out.
void TestExporter::emotionTableFromResults()
{
    const int start = 25, end = 35;
    QList<QList<int>> perEmotion;
    // The exporter receives bare lists without names, so the order of these keys has to match the
    // order of the emotion columns it writes.
    for (const QString &key : AfeProcessingThread::emotionNames()) {
        QList<int> values;
        for (const QVariant &v : table->valuesAt(key, start, end))
            values << v.toInt();
        perEmotion << values;
    }
    const QString path = dir.filePath("fromresults.csv");
    Exporter exporter;
    QVERIFY(exporter.exportEmotions(path, perEmotion, start, end, 25));
    NumericTableCSV out;
    QVERIFY(out.load(path));
    // Rows 25 to 29 exist, so 5 rows come out although the range asks for 10.
    QCOMPARE(out.count(), tableRows - start);
    for (int j = 0; j < out.count(); ++j) {
        QCOMPARE(out.doubleValueAt("frame", j), double(start + j));
        QCOMPARE(out.doubleValueAt("anger", j), 50.0);
        QCOMPARE(out.doubleValueAt("happy", j), 100.0);
        QCOMPARE(out.doubleValueAt("sadness", j), double(start + j));
        // The setup never sets fear; an unset value is exported as 0.
        QCOMPARE(out.doubleValueAt("fear", j), 0.0);
    }
}

void TestExporter::emptyRangeKeepsTable()
{
    const QString path = dir.filePath("kept.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old\n");
    f.close();
    Exporter exporter;
    // Start equals end, so there is nothing to export. The call must report failure before it
    // touches the target, or the earlier contents would be lost.
    QVERIFY(!exporter.exportEmotions(path, { { 1 } }, 5, 5, 25));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old\n"));
}

void TestExporter::barGeometry()
{
    NumericTableCSV t;
    // Action units are selected by their bare name but read from the column with the _n suffix;
    // emotions use their name as it is.
    for (const char *c : { "AU01_n", "AU04_n", "anger", "happy" })
        t.setValue(0, c, 10);
    EmotionBarsRenderer bars({ "AU01", "AU04", "anger", "happy" });
    cv::Mat image(300, 640, CV_8UC3, cv::Scalar(128, 128, 128));
    bars.render(image, &t, 0);
    // Bars 153 wide at 5, 163, 321, 479, 24 high, standing 35 above the bottom.
    const int y = 300 - 35 - 12;
    // With gaps of 5, four bars share 640 - 5 * 5 = 615 pixels, 153 each after truncation, so each
    // left edge is 158 further on. The sampled row, 253, is the middle of a bar spanning 241 to
    // 265.
    const int lefts[] = { 5, 163, 321, 479 };
    for (int left : lefts) {
        // The outline belongs to the bar's width: columns left and left + 152 are black, and the
        // pixel just before is still background.
        QCOMPARE(image.at<cv::Vec3b>(y, left), cv::Vec3b(0, 0, 0));
        QCOMPARE(image.at<cv::Vec3b>(y, left + 152), cv::Vec3b(0, 0, 0));
        QCOMPARE(image.at<cv::Vec3b>(y, left - 1), cv::Vec3b(128, 128, 128));
        QVERIFY(image.at<cv::Vec3b>(y, left + 76) != cv::Vec3b(128, 128, 128));
    }
    QCOMPARE(image.at<cv::Vec3b>(y, 163 + 76), cv::Vec3b(255, 255, 255));
    QCOMPARE(image.at<cv::Vec3b>(y, 321 + 76), cv::Vec3b(0, 0x33, 0xff));
    QCOMPARE(image.at<cv::Vec3b>(y, 479 + 76), cv::Vec3b(0, 0xdd, 0xff));
    // Row 235 lies above the bar's top at 241, so a value of 10 must leave it grey.
    QCOMPARE(image.at<cv::Vec3b>(300 - 35 - 30, 479 + 76), cv::Vec3b(128, 128, 128));

    EmotionBarsRenderer none(QSet<QString> {});
    cv::Mat blank(300, 640, CV_8UC3, cv::Scalar(128, 128, 128));
    none.render(blank, &t, 0);
    // countNonZero takes a single channel only, so the three channels are laid out as one before
    // the comparison.
    QCOMPARE(cv::countNonZero(blank.reshape(1) != 128), 0);
}

void TestExporter::barsChooseColumns()
{
    NumericTableCSV t;
    // The _n column wins over _r, and values are cut to whole numbers: 7.9 becomes 7 and 42.5
    // becomes 42. A selected name without a column, such as "unknown", yields no bar. Labels are
    // upper case and at most four letters here, hence HAPP.
    t.setValue(3, "AU04_n", 7.9);
    t.setValue(3, "AU04_r", 99);
    t.setValue(3, "happy", 42.5);
    EmotionBarsRenderer bars({ "AU04", "happy", "unknown" });
    const QList<EmotionBarsRenderer::Bar> list = bars.bars(&t, 3);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].label, QString("AU04"));
    QCOMPARE(list[0].value, 7);
    QCOMPARE(list[0].color, cv::Scalar(255, 255, 255));
    QCOMPARE(list[1].label, QString("HAPP"));
    QCOMPARE(list[1].value, 42);
}

bool TestExporter::waitForJob(const QString &path)
{
    FFMpegQueue *queue = VideoRecorder::ffmpegQueue();
    QSignalSpy finished(queue, &FFMpegQueue::jobFinished);
    QElapsedTimer timer;
    timer.start();
    // The pending count decides, not the signal, so a job that ended before the spy was attached
    // is not waited for. Waiting runs the event loop, and the one-second slices let the count and
    // the time limit be checked again.
    while (queue->pendingJobs() > 0 && timer.elapsed() < 60000)
        finished.wait(1000);
    return QFile::exists(path) && queue->pendingJobs() == 0;
}

void TestExporter::renderedVideo()
{
    ExactFrameReader reader(video);
    QVERIFY(reader.isOpened());
    const QString path = dir.filePath("fragment.mp4");
    Exporter exporter;
    QSignalSpy progress(&exporter, &Exporter::progress);
    QVERIFY(exporter.exportVideo(&reader, path, { "AU04", "anger", "happy" }, table, 5, 25, 3));
    QVERIFY(waitForJob(path));
    QCOMPARE(probe(path), QList<int>({ 20, videoSize.width(), videoSize.height() }));
    QCOMPARE(progress.size(), 20);
    QCOMPARE(progress.first().at(0).toInt(), 0);
    // Progress is a percentage of frames begun: the last of 20 has index 19, and 19 * 100 / 20 =
    // 95, so 100 is never reported.
    QCOMPARE(progress.last().at(0).toInt(), 95);

    ExactFrameReader out(path);
    cv::Mat frame;
    // Frame 10 of the fragment is frame 15 of the source, as the export started at 5.
    QVERIFY(out.read(10, frame));
    // Three bars 100 wide: AU04 (value 0), anger (50, 104 high), happy (100, 204 high).
    const int bottom = videoSize.height() - 35;
    // Three bars share 320 - 4 * 5 = 300 pixels and start at 5, 110 and 215, so x = 55, 160 and
    // 265 are their centres. A bar is 4 + 2 * value high: 150 above the base is inside happy (204)
    // but above anger (104), and AU04 at 0 still shows 4 rows.
    QVERIFY(near(frame.at<cv::Vec3b>(bottom - 50, 160), cv::Scalar(0, 0x33, 0xff)));
    QVERIFY(near(frame.at<cv::Vec3b>(bottom - 150, 265), cv::Scalar(0, 0xdd, 0xff)));
    QVERIFY(near(frame.at<cv::Vec3b>(bottom - 150, 160), cv::Scalar(128, 128, 128)));
    QVERIFY(near(frame.at<cv::Vec3b>(bottom - 2, 55), cv::Scalar(255, 255, 255)));
    // The landmark mask: a white dot ringed in the overlay colour, on grey.
    QVERIFY(near(frame.at<cv::Vec3b>(landmark.y(), landmark.x()), cv::Scalar(255, 255, 255)));
    // The ring is thin and has been through video encoding, so it gets a wider tolerance than the
    // flat areas.
    QVERIFY(
        near(frame.at<cv::Vec3b>(landmark.y(), landmark.x() + 4), cv::Scalar(160, 100, 50), 50));
    QVERIFY(near(frame.at<cv::Vec3b>(landmark.y(), landmark.x() + 12), cv::Scalar(128, 128, 128)));
}

// Frames 30 to 59 of a 40-frame video whose table has 30 rows: the 10 frames there are
// written, without landmarks (their rows are missing), and progress still counts to the end.
void TestExporter::videoPastTheEnd()
{
    ExactFrameReader reader(video);
    const QString path = dir.filePath("pastend.mp4");
    Exporter exporter;
    QSignalSpy progress(&exporter, &Exporter::progress);
    QVERIFY(exporter.exportVideo(&reader, path, {}, table, 30, 60, 2));
    QVERIFY(waitForJob(path));
    QCOMPARE(probe(path), QList<int>({ videoFrames - 30, videoSize.width(), videoSize.height() }));
    QCOMPARE(progress.size(), videoFrames - 30);
    ExactFrameReader out(path);
    cv::Mat frame;
    QVERIFY(out.read(0, frame));
    // Output frame 0 is source frame 30, the first without a row, so the landmark's place must
    // stay grey.
    QVERIFY(near(frame.at<cv::Vec3b>(landmark.y(), landmark.x()), cv::Scalar(128, 128, 128)));

    // Entirely past the end: nothing to write, no file.
    const QString beyond = dir.filePath("beyond.mp4");
    QVERIFY(!exporter.exportVideo(&reader, beyond, {}, table, 50, 60, 0));
    QVERIFY(!QFile::exists(beyond));
}

void TestExporter::videoWithWrongFrameCount_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<int>("readerCount");
    // A header that gives no frame count bounds nothing.
    QTest::newRow("none") << quint32(0) << 0;
    // One that claims too few gives way to the file's index.
    QTest::newRow("one") << quint32(1) << videoFrames;
}

// The fragment's frames are written all the same.
void TestExporter::videoWithWrongFrameCount()
{
    QFETCH(quint32, count);
    QFETCH(int, readerCount);
    const QString claims = dir.filePath(QStringLiteral("claims-%1.avi").arg(count));
    // The copy gets a name of its own per data row because QFile::copy refuses to overwrite. The
    // header is patched only if the copy succeeded.
    QVERIFY(QFile::copy(video, claims) && testsupport::setAviFrameCount(claims, count));
    ExactFrameReader reader(claims);
    // Shows that the reader sees the altered header as expected, so the export below really runs
    // with an unknown count in one case and a corrected one in the other.
    QCOMPARE(reader.frameCount(), readerCount);
    const QString path = dir.filePath(QStringLiteral("claims-%1.mp4").arg(count));
    Exporter exporter;
    QVERIFY(exporter.exportVideo(&reader, path, {}, table, 5, 25, 0));
    QVERIFY(waitForJob(path));
    QCOMPARE(probe(path), QList<int>({ 20, videoSize.width(), videoSize.height() }));
}

void TestExporter::singleFrameImage_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // A range of exactly one frame, or a start of -1, gives a still image instead of a video.
    QTest::newRow("one frame") << 10 << 11;
    QTest::newRow("no interval") << -1 << 5;
}

void TestExporter::singleFrameImage()
{
    QFETCH(int, start);
    QFETCH(int, end);
    ExactFrameReader reader(video);
    const QString path = dir.filePath(QString("single%1.mp4").arg(start));
    Exporter exporter;
    QSignalSpy progress(&exporter, &Exporter::progress);
    QVERIFY(exporter.exportVideo(&reader, path, {}, table, start, end, 2));
    // The image takes the requested path with its ending changed to png, and no mp4 may appear. It
    // is there when the call returns, so the queue is not waited for.
    QVERIFY(!QFile::exists(path));
    const QString png = ImageWriter::imagePath(path);
    QCOMPARE(png, dir.filePath(QString("single%1.png").arg(start)));
    const cv::Mat image = cv::imread(png.toStdString());
    QCOMPARE(image.cols, videoSize.width());
    QCOMPARE(image.rows, videoSize.height());
    // PNG is lossless, so the drawn dot can be compared exactly; the background still carries
    // small deviations from the decoded source and gets a tolerance of 8.
    QCOMPARE(image.at<cv::Vec3b>(landmark.y(), landmark.x()), cv::Vec3b(255, 255, 255));
    QVERIFY(near(image.at<cv::Vec3b>(100, 200), cv::Scalar(128, 128, 128), 8));
    QCOMPARE(progress.size(), 0);
}

void TestExporter::missingVideo()
{
    ExactFrameReader reader(dir.filePath("missing.avi"));
    QVERIFY(!reader.isOpened());
    Exporter exporter;
    const QString path = dir.filePath("missing.mp4");
    // The three calls cover the video route, the single-image route (3 to 4 is one frame) and null
    // pointers for reader and table. Each must return false and leave neither an mp4 nor a png.
    QVERIFY(!exporter.exportVideo(&reader, path, { "happy" }, table, 0, 10, 3));
    QVERIFY(!exporter.exportVideo(&reader, path, {}, table, 3, 4, 3));
    QVERIFY(!exporter.exportVideo(nullptr, path, {}, nullptr, 0, 10, 3));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(ImageWriter::imagePath(path)));
}

// Events are let through at every frame number that is a multiple of 64 (128 here), not
// every 64th frame of the fragment; progress counts 0 to 63 of 64.
void TestExporter::eventsEvery64thFrame()
{
    // The shared video is too short here: the range has to cross frame 128 and hold 64 frames.
    const QString longVideo = dir.filePath("long.avi");
    QVERIFY(testsupport::runFfmpeg({ "-f", "lavfi", "-i", "color=c=0x808080:s=64x48:r=25",
                                     "-frames:v", "170", "-c:v", "mjpeg", longVideo }));
    ExactFrameReader reader(longVideo);
    QCOMPARE(reader.frameCount(), 170);
    VideoWriter writer;
    QList<int> frames;
    QList<int> totals;
    connect(&writer, &Writer::progress, this, [&](int frame, int total) {
        frames << frame;
        totals << total;
    });
    // -2 means the queued call never ran, -1 that it ran before any progress was reported;
    // otherwise it holds the last frame index reported by then.
    int deliveredAfter = -2;
    // A queued call runs only when events are processed, so it marks the moment the writer first
    // lets them through.
    QMetaObject::invokeMethod(
        this, [&] { deliveredAfter = frames.isEmpty() ? -1 : frames.last(); },
        Qt::QueuedConnection);
    const QString path = dir.filePath("long.mp4");
    QVERIFY(writer.write(&reader, path, table, 100, 164));
    // Source frame 128 is index 128 - 100 = 28. Counting 64 frames from the start of the fragment
    // would not give 28.
    QCOMPARE(deliveredAfter, 28);
    QCOMPARE(frames.size(), 64);
    QCOMPARE(frames.first(), 0);
    QCOMPARE(frames.last(), 63);
    QCOMPARE(QSet<int>(totals.begin(), totals.end()), QSet<int>({ 64 }));
    QVERIFY(waitForJob(path));
    QCOMPARE(probe(path), QList<int>({ 64, 64, 48 }));
}

void TestExporter::fragmentRecord()
{
    VideoFragment fragment(10, 40, 25);
    QCOMPARE(fragment.start, 10);
    QCOMPARE(fragment.end, 40);
    QCOMPARE(fragment.flags, 0);
    QVERIFY(fragment.enabled);
    QVERIFY(fragment.name.isEmpty());
    QVERIFY(fragment.startText.endsWith(" #10"));
    QVERIFY(fragment.endText.endsWith(" #40"));
    QVariant v = QVariant::fromValue(&fragment);
    QCOMPARE(v.value<VideoFragment *>(), &fragment);
    // The pointer type must be found under its written name as well, with the same id as the
    // compile-time lookup.
    QCOMPARE(QMetaType::type("VideoFragment*"), qMetaTypeId<VideoFragment *>());
}

void TestExporter::faceLessFramesGetNoLandmarks_data()
{
    QTest::addColumn<bool>("face");
    QTest::addColumn<bool>("pointsWritten");
    QTest::addColumn<bool>("dotAtOrigin");
    QTest::addColumn<bool>("dotAtLandmark");
    // A stored table gives the point cells of a frame without a face as 0.
    QTest::newRow("no face, points 0") << false << true << false << false;
    // With no face and no point cells at all, nothing may be drawn either; missing cells must not
    // be taken for a point at 0, 0.
    QTest::newRow("no face, points unset") << false << false << false << false;
    QTest::newRow("a face") << true << true << false << true;
}

// The mask marks the face of a frame; a frame without one gets no landmarks at all.
void TestExporter::faceLessFramesGetNoLandmarks()
{
    QFETCH(bool, face);
    QFETCH(bool, pointsWritten);
    QFETCH(bool, dotAtOrigin);
    QFETCH(bool, dotAtLandmark);
    // The braces make this an object with an empty path; with parentheses the line would declare a
    // function.
    FaceDetectionCSV rows(QString {});
    rows.setValue(0, "frame", 0);
    // Only the success value tells a frame without a face from one with its points at zero.
    rows.setValue(0, "success", face ? 1 : 0);
    if (pointsWritten) {
        for (int i = 0; i < 68; ++i) {
            rows.setValue(0, QString("x%1").arg(i), face ? landmark.x() : 0);
            rows.setValue(0, QString("y%1").arg(i), face ? landmark.y() : 0);
        }
    }
    cv::Mat image(videoSize.height(), videoSize.width(), CV_8UC3, cv::Scalar(128, 128, 128));
    FaceLayoutRenderer renderer;
    renderer.render(image, &rows, 0);
    const cv::Vec3b grey(128, 128, 128);
    // A dot drawn for points at 0, 0 would cover pixel (1, 1), so this catches landmarks painted
    // into the corner.
    QCOMPARE(image.at<cv::Vec3b>(1, 1) != grey, dotAtOrigin);
    QCOMPARE(image.at<cv::Vec3b>(landmark.y(), landmark.x()) != grey, dotAtLandmark);
}

// Supplies main with an application object, which the queued calls and signal waits above need for
// their event handling.
QTEST_MAIN(TestExporter)
#include "tst_exporter.moc"
