/*
 * Runs VideoWidget against generated cameras, a still photograph and the X screen, and checks both
 * what it shows and what it records. The capture tests open an input with onInputChanged, start
 * the capture and then wait on the gotImage signal, which keeps the event loop turning while
 * frames arrive. Recordings go to a temporary folder that is new for each test; once stopRecord or
 * the view's destruction has closed them, the probe helpers read them back. Messages announced
 * with ignoreMessage are expectations too: QtTest fails a test whose announced message never
 * comes, so each is announced before the step that prints it.
 */
#include "capturespec.h"
#include "facedetection.h"
#include "framerenderer.h"
#include "probe.h"
#include "testsupport.h"
#include "videowidget.h"
#include "videowidgetwithoverlay.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/dict.h>
}

namespace {

// Without sound the audio name is an empty string and the input has video only; the tests that ask
// for this expect the view to print "no audio for record".
CaptureSpec pacedCamera(const QSize &size, bool withSound)
{
    return CaptureSpec::camera(CaptureSpec::testPatternCamera(),
                               withSound ? QStringLiteral("alsa:default") : QString(), 30, size);
}

// Waits until the view has handed out count more frames.
bool waitForFrames(VideoWidget &view, int count)
{
    int seen = 0;
    // The lambda writes to a local variable through a reference, so the connection has to be cut
    // before this function returns; a later frame would otherwise write to a dead stack slot.
    const QMetaObject::Connection counting =
        QObject::connect(&view, &VideoWidget::gotImage, [&seen] { ++seen; });
    // qWaitFor handles events between its checks, so frames can be delivered meanwhile. After 20
    // seconds it gives up and the caller's QVERIFY reports the failure.
    const bool enough = QTest::qWaitFor([&seen, count] { return seen >= count; }, 20000);
    QObject::disconnect(counting);
    return enough;
}

// Lets a running view record for the given time. Shown frames are not counted: when the
// machine is busy, frames captured before the recording started may still be on their way
// to the GUI thread.
bool recordFor(VideoWidget &view, int milliseconds)
{
    QTest::qWait(milliseconds);
    // One more frame after the wait shows that the capture is still running. It also makes the
    // recording a little longer than asked, so tests that compare durations use their own clock.
    return waitForFrames(view, 1);
}

} // namespace

class TestVideoWidget final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fittedRect_data();
    void fittedRect();
    void liveFramesTurned_data();
    void liveFramesTurned();
    void optionsWithoutSize();
    void recordStartAndStop();
    void destroyedWhileRecording();
    void inputTurnedWhileRecording();
    void inputReopenedWhileRecording();
    void inputEndsWhileRecording();
    void screenColourIsOpaque();
    void landmarkOverlay();

private:
    QScopedPointer<QTemporaryDir> m_folder;
};

// QtTest calls this before each test function and each data row. Resetting the pointer destroys
// the previous QTemporaryDir, which deletes its recordings, so a test never finds a file left by
// another one.
void TestVideoWidget::init()
{
    m_folder.reset(new QTemporaryDir);
    QVERIFY(m_folder->isValid());
}

void TestVideoWidget::fittedRect_data()
{
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("drawn");
    // The scale is 50, the smaller of 100/1 and 50/1. The image becomes 50x50 and the 50 columns
    // left over are split, 25 on each side.
    QTest::newRow("tall widget") << QSize(100, 50) << QSize(1, 1) << QRect(25, 0, 50, 50);
    // The scale is 0.5, so 200x100 becomes 100x50, with 25 rows left free above and below.
    QTest::newRow("wide image") << QSize(100, 100) << QSize(200, 100) << QRect(0, 25, 100, 50);
    // An image without a size has no scale; the result must be the null rectangle.
    QTest::newRow("no image") << QSize(100, 100) << QSize(0, 0) << QRect();
}

void TestVideoWidget::fittedRect()
{
    QFETCH(QSize, widget);
    QFETCH(QSize, image);
    QFETCH(QRect, drawn);
    QCOMPARE(FrameRenderer::fittedRect(widget, image), drawn);
}

// Turns count quarter turns: an odd number swaps width and height, so 64x48 becomes 48x64, while a
// half turn keeps the size.
void TestVideoWidget::liveFramesTurned_data()
{
    QTest::addColumn<int>("turns");
    QTest::addColumn<QSize>("size");
    QTest::newRow("upright") << 0 << QSize(64, 48);
    QTest::newRow("quarter") << 1 << QSize(48, 64);
    QTest::newRow("half") << 2 << QSize(64, 48);
}

void TestVideoWidget::liveFramesTurned()
{
    QFETCH(int, turns);
    QFETCH(QSize, size);
    VideoWidget view;
    view.resize(200, 200);
    view.show();
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(view.onInputChanged(pacedCamera(QSize(64, 48), false), turns));
    // The turned size is already known once the input is open, before the capture starts.
    QCOMPARE(view.frameSize(), size);
    view.startCapture();
    QVERIFY(view.isCapturing());
    QVERIFY(waitForFrames(view, 3));
    QCOMPARE(view.shownImage().size(), size);
    // In this format Qt expects the fourth byte of each pixel to be 255; screenColourIsOpaque
    // checks that byte with a source that delivers 0.
    QCOMPARE(view.shownImage().format(), QImage::Format_RGBX8888);
    // Painting can come later than the gotImage signal, so the drawn width is polled until it is
    // set.
    QTRY_VERIFY(view.renderer()->drawnWidth() > 0);
    const QSize drawn(view.renderer()->drawnWidth(), view.renderer()->drawnHeight());
    // Ties the real painting to the calculation tested in fittedRect: in a renderer of 200x200, a
    // 64x48 frame is drawn at 200x150.
    QCOMPARE(FrameRenderer::fittedRect(view.renderer()->size(), size).size(), drawn);
    view.stopCapture();
    QVERIFY(!view.isCapturing());
}

void TestVideoWidget::optionsWithoutSize()
{
    VideoWidget view;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "framerate", "30", 0);
    // The options hold a frame rate but no video_size, and the view refuses the input. The rest of
    // the test relies on the view having no open input.
    QVERIFY(!view.onInputChanged("lavfi", "testsrc2[out0]", options, 0));
    // No input: recording does not start.
    QSignalSpy started(&view, &VideoWidget::startedRecord);
    QTest::ignoreMessage(QtDebugMsg, "no open input to record!");
    view.startRecord(m_folder->filePath("none.mp4"), 0);
    QCOMPARE(started.count(), 0);
    QVERIFY(!view.isRecording());
    QVERIFY(!QFileInfo::exists(m_folder->filePath("none.mp4")));
    QSignalSpy stopped(&view, &VideoWidget::stoppedRecord);
    view.stopRecord();
    // stopRecord reports stoppedRecord even when nothing was being recorded.
    QCOMPARE(stopped.count(), 1);
}

void TestVideoWidget::recordStartAndStop()
{
    VideoWidget view;
    QVERIFY(view.onInputChanged(pacedCamera(QSize(160, 120), true), 1));
    view.startCapture();
    QVERIFY(waitForFrames(view, 1));
    QSignalSpy started(&view, &VideoWidget::startedRecord);
    QSignalSpy stopped(&view, &VideoWidget::stoppedRecord);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^failed to open file"));
    // The folder "missing" does not exist, so the file cannot be created. The failed start must
    // leave the view able to record, which the next start proves.
    view.startRecord(m_folder->filePath("missing/camera.mp4"), 1);
    QCOMPARE(started.count(), 0);
    QVERIFY(!view.isRecording());

    const QString path = m_folder->filePath("camera.mp4");
    QElapsedTimer recording;
    // The clock starts before startRecord and is read after stopRecord, so it covers the whole
    // recording and gives an upper limit for the file's duration.
    recording.start();
    view.startRecord(path, 1);
    QCOMPARE(started.count(), 1);
    QVERIFY(view.isRecording());
    QVERIFY(recordFor(view, 1000));
    view.stopRecord();
    // A busy machine may let the recording run longer than asked, never shorter.
    const double recorded = recording.elapsed() / 1000.0;
    // Checked without returning to the event loop: the signal has been sent by the time stopRecord
    // returns, and the file is complete enough to be probed.
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!view.isRecording());
    // Ending a recording leaves the capture running, which the second recording below needs.
    QVERIFY(view.isCapturing());

    const QJsonObject probed = probe::formatAndStreams(path);
    const QJsonObject video = probe::stream(probed, "video");
    // The 160x120 camera was opened with one quarter turn, so the file holds the turned size.
    QCOMPARE(video.value("width").toInt(), 120);
    QCOMPARE(video.value("height").toInt(), 160);
    QCOMPARE(probe::stream(probed, "audio").value("channels").toInt(), 2);
    const double duration = probe::number(probed.value("format").toObject(), "duration");
    // If 1.2 s passed on the clock, the file may last from 0.8 s to 1.8 s.
    QVERIFY2(duration > 0.8 && duration < recorded + 0.6,
             qPrintable(QStringLiteral("%1 s of %2 s").arg(duration).arg(recorded)));
    QVERIFY(probe::packetsRise(path));

    // A second recording on the same view.
    const QString second = m_folder->filePath("second.mp4");
    view.startRecord(second, 1);
    // The spy keeps counting over both recordings, hence 2.
    QCOMPARE(started.count(), 2);
    QVERIFY(recordFor(view, 400));
    view.stopRecord();
    QCOMPARE(probe::formatAndStreams(second).value("streams").toArray().size(), 2);
    QVERIFY(probe::packetsRise(second));
}

void TestVideoWidget::destroyedWhileRecording()
{
    const QString path = m_folder->filePath("destroyed.mp4");
    {
        // The inner scope ends without stopRecord, so the view's destructor has to finish the
        // file. The probes after the scope could not read the streams and duration of an MP4 left
        // without its index.
        VideoWidgetWithOverlay view;
        QVERIFY(view.onInputChanged(pacedCamera(QSize(160, 120), true), 0));
        view.startCapture();
        view.startRecord(path, 0);
        QVERIFY(view.isRecording());
        QVERIFY(recordFor(view, 500));
    }
    const QJsonObject probed = probe::formatAndStreams(path);
    QCOMPARE(probed.value("streams").toArray().size(), 2);
    QVERIFY(probe::number(probed.value("format").toObject(), "duration") > 0.2);
    QVERIFY(probe::packetsRise(path));
}

void TestVideoWidget::inputTurnedWhileRecording()
{
    VideoWidget view;
    QVERIFY(view.onInputChanged(pacedCamera(QSize(160, 120), true), 0));
    view.startCapture();
    const QString path = m_folder->filePath("turned.mp4");
    view.startRecord(path, 0);
    QVERIFY(recordFor(view, 400));
    // The rotation changes: the new frames no longer fit the recording but are shown.
    view.stopCapture();
    QVERIFY(view.onInputChanged(pacedCamera(QSize(160, 120), true), 1));
    view.startCapture();
    QVERIFY(waitForFrames(view, 10));
    // The view shows the new shape, while the file keeps the 160x120 it was started with, as the
    // probe below checks.
    QCOMPARE(view.shownImage().size(), QSize(120, 160));
    QVERIFY(view.isRecording());
    view.stopRecord();
    const QJsonObject video = probe::stream(probe::formatAndStreams(path), "video");
    QCOMPARE(video.value("width").toInt(), 160);
    QCOMPARE(video.value("height").toInt(), 120);
    // The frame count is text in the JSON; calling toInt on the value directly would give 0.
    QVERIFY(video.value("nb_frames").toString().toInt() >= 5);
    QVERIFY(probe::packetsRise(path));
}

void TestVideoWidget::inputReopenedWhileRecording()
{
    // A photograph camera stamps in microseconds from 0 at each opening.
    const CaptureSpec camera = CaptureSpec::camera(
        CaptureSpec::photographCamera(testsupport::fixture("faces/a_happy.jpg")),
        QStringLiteral("alsa:default"), 30, QSize(160, 120));
    VideoWidget view;
    QVERIFY(view.onInputChanged(camera, 0));
    view.startCapture();
    const QString path = m_folder->filePath("reopened.mp4");
    QElapsedTimer recording;
    view.startRecord(path, 0);
    recording.start();
    QVERIFY(recordFor(view, 700));
    // A half turn keeps the size; the new input's clock starts again from 0.
    view.stopCapture();
    QVERIFY(view.onInputChanged(camera, 2));
    view.startCapture();
    QVERIFY(recordFor(view, 700));
    view.stopRecord();
    const double seconds = recording.elapsed() / 1000.0;
    const QJsonObject probed = probe::formatAndStreams(path);
    for (const char *kind : { "video", "audio" }) {
        const double duration = probe::number(probe::stream(probed, kind), "duration");
        // The clock spans both halves and the reopening between them. If the second input's stamps
        // were written as they come, from 0, its 0.7 s would fall on top of the first 0.7 s
        // instead of following it. Both streams are compared with the same clock, so neither may
        // drift from the other.
        QVERIFY2(
            qAbs(duration - seconds) < 0.25 * testsupport::slowdown(),
            qPrintable(
                QString("%1 %2 s long, recorded for %3 s").arg(kind).arg(duration).arg(seconds)));
    }
    QVERIFY(probe::packetsRise(path));
}

void TestVideoWidget::inputEndsWhileRecording()
{
    // A camera that goes away: the input ends after half a second.
    CaptureSpec spec;
    spec.video.format = "lavfi";
    // The realtime filter paces the source, so its 15 frames take half a second; without it they
    // would come as fast as they are read.
    spec.video.url = QStringLiteral("testsrc2=size=160x120:rate=30:duration=0.5,realtime[out0]");
    // The size is given as an option as well, since an input whose options lack it is refused, as
    // in optionsWithoutSize.
    spec.video.options = { { "video_size", "160x120" } };
    VideoWidget view;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(view.onInputChanged(spec, 0));
    const QString path = m_folder->filePath("lost.mp4");
    view.startCapture();
    view.startRecord(path, 0);
    QTest::ignoreMessage(QtDebugMsg, "can't fill frame!");
    // Nothing here calls stopCapture: the view has to notice the end of the input and leave the
    // capturing state by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isCapturing(), 5000);
    QElapsedTimer clock;
    clock.start();
    view.stopRecord();
    // Stopping must not wait for frames that will no longer come.
    QVERIFY(clock.elapsed() < 500);
    const QJsonObject probed = probe::formatAndStreams(path);
    QCOMPARE(probed.value("streams").toArray().size(), 1);
    QVERIFY(probe::number(probed.value("format").toObject(), "duration") > 0.2);
}

void TestVideoWidget::screenColourIsOpaque()
{
    const QColor colour(30, 160, 90);
    // Without a frame the coloured area starts at the screen's corner, so the screen positions
    // below are exact.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colour);
    window.setPalette(palette);
    window.setGeometry(0, 0, 320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Half the region is the window, half the bare (black) root window, which the X server
    // fills itself and leaves the padding byte of its pixels 0.
    VideoWidget view;
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    // The region covers the columns 220 to 419 and the window ends at 319, so columns 0 to 99 of
    // the image show the window and 100 to 199 the root. The points tested at 95 and 105 lie on
    // either side of that edge.
    QVERIFY(view.onInputChanged(CaptureSpec::desktop(QRect(220, 100, 200, 100)), 0));
    view.startCapture();
    QVERIFY(waitForFrames(view, 3));
    auto near = [](const QColor &seen, const QColor &wanted) {
        return qAbs(seen.red() - wanted.red()) < 8 && qAbs(seen.green() - wanted.green()) < 8 &&
            qAbs(seen.blue() - wanted.blue()) < 8;
    };
    // The window reaches the screen some time after it is exposed, later on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(near(view.shownImage().pixelColor(5, 5), colour), 20000);
    // One copy serves for all the points, so they are read from the same frame.
    const QImage image = view.shownImage();
    QCOMPARE(image.size(), QSize(200, 100));
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32);
    const QList<QPair<QPoint, QColor>> expected = { { QPoint(5, 5), colour },
                                                    { QPoint(95, 95), colour },
                                                    { QPoint(105, 5), Qt::black },
                                                    { QPoint(195, 95), Qt::black } };
    for (const auto &point : expected) {
        const QColor seen = image.pixelColor(point.first);
        const QColor wanted = point.second;
        QVERIFY2(near(seen, wanted), qPrintable(seen.name()));
        QCOMPARE(seen.alpha(), 255);
        // Checked again after a conversion to a format with alpha, where a padding byte left at 0
        // could turn into transparency.
        QCOMPARE(qAlpha(converted.pixel(point.first)), 255);
    }
}

void TestVideoWidget::landmarkOverlay()
{
    VideoWidgetWithOverlay view;
    view.resize(320, 240);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::ignoreMessage(QtDebugMsg, "no audio for record");
    QVERIFY(view.onInputChanged(pacedCamera(QSize(160, 120), false), 0));
    view.startCapture();
    QVERIFY(waitForFrames(view, 2));
    QTRY_VERIFY(view.renderer()->drawnWidth() > 0);
    const int drawnWidth = view.renderer()->drawnWidth();
    const int drawnHeight = view.renderer()->drawnHeight();

    FaceDetection face;
    face.success = true;
    face.landmarks = { QPoint(40, 30), QPoint(120, 90) };
    view.setFaceDetection(face);
    QCOMPARE(view.overlay()->size(), QSize(drawnWidth, drawnHeight));
    const QImage overlay = view.overlay()->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(overlay.size(), QSize(drawnWidth, drawnHeight));
    // Landmarks are given in frame pixels and the overlay is in drawn pixels. With a drawn width
    // of 320 the scale is 2, and the landmark at (40, 30) is looked for at (80, 60).
    const double scale = drawnWidth / 160.0;
    QCOMPARE(qAlpha(overlay.pixel(int(40 * scale), int(30 * scale))), 255);
    // The point halfway between the two landmarks must stay transparent, so the overlay hides the
    // video only near the landmarks.
    QCOMPARE(qAlpha(overlay.pixel(int(80 * scale), int(60 * scale))), 0);

    // The landmarks stay in the structure; the success flag alone must be enough to clear the
    // overlay.
    face.success = false;
    view.setFaceDetection(face);
    const QImage empty = view.overlay()->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(qAlpha(empty.pixel(int(40 * scale), int(30 * scale))), 0);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestVideoWidget)
#include "tst_videowidget.moc"
