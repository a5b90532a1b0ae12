/*
 * Runs the camera tab end to end: real recordings are made from virtual devices, then checked
 * through their files, the tab's state and the requests that reached a stub recording service. The
 * service and the device catalogue are started once and shared, while a test makes its own tab,
 * which cleanup destroys. Starting a recording by click opens a modal dialog, so whatever answers
 * it has to be armed before the click. The service's request log grows over the whole run, so
 * tests remember its length first and look only at what was added.
 */
#include "afecamerasettings.h"
#include "afecamerawidget.h"
#include "afeprocessingthread.h"
#include "emotionanalysiswidget.h"
#include "eyetrackerwidget.h"
#include "facedetectioncsv.h"
#include "languagecontext.h"
#include "livetestsupport.h"
#include "recordercontrolwidget.h"
#include "screencastcontrolwidget.h"
#include "startrecorddialog.h"
#include "stubprocess.h"
#include "testsupport.h"
#include "videowidgetwithoverlay.h"
#include "virtualdevicecatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// The stream kinds ffprobe reads in a file ("video", "audio"), empty when it cannot read it.
QStringList streamKinds(const QString &path)
{
    // With csv=p=0 ffprobe prints the bare value of each stream on its own line, so a file with
    // picture and sound gives "video", "audio" in stream order.
    QProcess probe;
    probe.start("ffprobe",
                { "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path });
    probe.waitForFinished(30000);
    if (probe.exitCode() != 0)
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Answers the start dialog with name.
void nameNextRecording(const QString &name)
{
    // Must be called before the click that opens the dialog, because that click returns only once
    // the dialog is answered. Other modal widgets are refused, so the polling goes on until the
    // start dialog is up.
    livetest::onNextModal([name](QWidget *modal) {
        auto *dialog = qobject_cast<StartRecordDialog *>(modal);
        if (!dialog)
            return false;
        dialog->nameField()->setText(name);
        // Return in the name field accepts the dialog. If the name is taken, the overwrite
        // question opens from within this key press, so its answer must come from another handler
        // that is already armed.
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        return true;
    });
}

} // namespace

class TestAfeCameraWidget final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here: initTestCase once, init and
    // cleanup around every test and every data row. A slot ending in _data only supplies rows to
    // the test of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void sideTabsWithoutModelAndTracker();
    void screenToggle();
    void recordingFolderAndNotifications();
    void overwrittenRecordingStartsEmpty();
    void framesBeforeTheStartGetNoRow();
    void rotationWhileRecording_data();
    void rotationWhileRecording();
    void missingRecordsFolderIsMade();
    void relativeRecordsFolderLiesInHome();
    void unmakeableRecordsFolderTurnsButtonOff();
    void recordingNeedsAnOpenCamera();
    void recordingNeedsAnOpenScreen();
    void cameraFailingMidRecording();
    void closingMidRecording();
    void eyeTrackerRecordsGaze();
    void screenshot();

private:
    AfeCameraWidget *makeTab();
    void record(const QString &name, int milliseconds);

    // One folder for the whole run, not emptied between tests. Recordings kept here need names of
    // their own, as a repeated one brings up the overwrite question.
    QTemporaryDir m_records;
    std::unique_ptr<StubProcess> m_service;
    std::unique_ptr<VirtualDeviceCatalogue> m_catalogue;
    // Declared last and so destroyed first: the tab holds a plain pointer to the catalogue, which
    // has to outlive it.
    std::unique_ptr<AfeCameraWidget> m_tab;
};

void TestAfeCameraWidget::initTestCase()
{
    // The tests compare labels and messages with their Russian texts, so the language is set
    // before the first tab is made.
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    // Results travel from the worker to the tab as queued calls, and Qt has to know the argument
    // types to store them.
    FaceDetection::registerMetaType();
    m_service = std::make_unique<StubProcess>(QStringLiteral(SORVEX_BIN_DIR "/sorvex-recstub"));
    QVERIFY(m_service->port() > 0);
    // The stub's port is known only once it runs, so the address is passed on here, ahead of every
    // tab.
    qputenv("SORVEX_RECORDING_URL", m_service->url().toEncoded());
    m_catalogue =
        std::make_unique<VirtualDeviceCatalogue>(testsupport::fixture("faces/a_happy.jpg"));
}

void TestAfeCameraWidget::init()
{
    AfeCameraSettings settings(
        QDir(QDir::homePath()).filePath("Documents/Korvalis/Sorvex/AfeCameraSettings.xml"));
    settings.reload();
    // Some tests point the records folder elsewhere through the tab's settings. Setting it before
    // each test brings the next one back to the temporary folder.
    settings.setRecordsPath(m_records.path());
}

void TestAfeCameraWidget::cleanup()
{
    // Qt Test calls this after a failed check too, so a tab left in the middle of a recording does
    // not live on into the next test.
    m_tab.reset();
}

AfeCameraWidget *TestAfeCameraWidget::makeTab()
{
    // The tab stays owned by m_tab. The returned pointer is only borrowed and dangles after
    // m_tab.reset() or the next makeTab().
    m_tab = std::make_unique<AfeCameraWidget>(m_catalogue.get(), nullptr);
    m_tab->resize(1280, 800);
    m_tab->show();
    return m_tab.get();
}

void TestAfeCameraWidget::record(const QString &name, int milliseconds)
{
    nameNextRecording(name);
    m_tab->recorderControls()->recordButton()->click();
    QVERIFY(m_tab->isRecording());
    QTest::qWait(milliseconds);
    // The same button starts and stops. The stop is finished when click() returns, so callers may
    // open the files straight away.
    m_tab->recorderControls()->recordButton()->click();
    QVERIFY(!m_tab->isRecording());
}

void TestAfeCameraWidget::sideTabsWithoutModelAndTracker()
{
    AfeCameraWidget *tab = makeTab();
    QCOMPARE(tab->title(), QString("Камера"));
    QCOMPARE(tab->sideTabs()->count(), 1);
    QCOMPARE(tab->sideTabs()->tabText(0), QString("Обработка"));
    // No tracker variables are set here, so there is neither a tracker nor its side tab;
    // eyeTrackerRecordsGaze sets them and gets two side tabs.
    QVERIFY(!tab->eyeTracker());
    QVERIFY(tab->menus().isEmpty());
    // The camera runs at once and its frames are analysed.
    QTRY_VERIFY_WITH_TIMEOUT(tab->cameraView()->isCapturing() && tab->analysedFrames() > 3, 20000);
}

void TestAfeCameraWidget::screenToggle()
{
    AfeCameraWidget *tab = makeTab();
    QVERIFY(!tab->screenView()->isVisible());
    QVERIFY(!tab->screencastControls()->isVisible());
    tab->recorderControls()->screenCheckBox()->setChecked(true);
    QVERIFY(tab->screenView()->isVisible());
    // The view is shown at once but its capture needs time to open, hence the wait. Switching off
    // is checked without one: the capture must have ended when setChecked() returns.
    QTRY_VERIFY_WITH_TIMEOUT(tab->screenView()->isCapturing(), 10000);
    tab->recorderControls()->screenCheckBox()->setChecked(false);
    QVERIFY(!tab->screenView()->isVisible());
    QVERIFY(!tab->screenView()->isCapturing());
}

void TestAfeCameraWidget::recordingFolderAndNotifications()
{
    AfeCameraWidget *tab = makeTab();
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 0, 20000);
    const int before = m_service->paths().size();
    // Characters that would cut or extend the query reach the service as they are.
    const QString name = "take #1 & a+b";
    record(name, 1500);
    const QString base = m_records.path() + "/" + name + "/" + name;
    QCOMPARE(tab->recordingBase(), base);
    // The requests arrive from another process some time after the clicks, so the log is polled
    // until it has grown by two: one start and one stop.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->paths().size(), before + 2, 10000);
    const QStringList paths = m_service->paths().mid(before);
    QVERIFY(paths.at(0).startsWith("/startRecord?path="));
    // 18 is the length of "/startRecord?path=", so mid(18) leaves only the encoded path.
    // fromPercentEncoding keeps a plus sign as it is, so "a+b" survives the comparison.
    QCOMPARE(QUrl::fromPercentEncoding(paths.at(0).mid(18).toUtf8()), base);
    QVERIFY(!paths.at(0).contains(' ') && !paths.at(0).contains('#'));
    QCOMPARE(paths.at(1), QString("/stopRecord"));

    // The list is exact, so any extra file left in the folder fails the test. entryList sorts by
    // name, which puts the .mp4 before the longer .mp4.sorvex.csv.
    QCOMPARE(QDir(m_records.path() + "/" + name).entryList(QDir::Files),
             (QStringList { name + ".mp4", name + ".mp4.sorvex.csv" }));
    QCOMPARE(streamKinds(base + ".mp4"), (QStringList { "video", "audio" }));
    FaceDetectionCSV table(base + ".mp4.sorvex.csv");
    QVERIFY(table.count() - tab->rowsWithoutResult() > 5);
    // Every frame of the video has its row, so a viewer does not take the table for partial.
    QCOMPARE(table.count(), testsupport::storedVideoFrames(base + ".mp4"));
    for (int row = 0; row < table.count(); ++row)
        QCOMPARE(table.detectionAt(row).frame, row);
    // Timestamps are milliseconds from the start of the recording: after a 1500 ms take the last
    // row may lie at 2500 at most. A clock running since the tab was opened could exceed that.
    QVERIFY(table.detectionAt(table.count() - 1).timestamp <= 1500 + 1000);
}

void TestAfeCameraWidget::overwrittenRecordingStartsEmpty()
{
    AfeCameraWidget *tab = makeTab();
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 0, 20000);
    record("again", 1500);
    const QString table = m_records.path() + "/again/again.mp4.sorvex.csv";
    const int first = FaceDetectionCSV(table).count();
    QVERIFY(first > 5);
    // The dialog asks before overwriting; yes.
    livetest::answerNextMessageBox(QMessageBox::Yes);
    // Both handlers are armed before the click and poll on their own timers. The one for the
    // message box passes over the start dialog and waits for the question that follows it.
    nameNextRecording("again");
    tab->recorderControls()->recordButton()->click();
    QVERIFY(tab->isRecording());
    tab->recorderControls()->recordButton()->click();
    // The second recording is stopped at once. Had its rows been appended to the old table, the
    // count would be at least first; a smaller one shows the table was begun anew.
    QVERIFY(FaceDetectionCSV(table).count() < first);
}

void TestAfeCameraWidget::framesBeforeTheStartGetNoRow()
{
    AfeCameraWidget *tab = makeTab();
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 0, 20000);
    // A frame without a face reaches the worker just before the recording starts. No event is
    // handled in between, so its result (and any earlier one still queued) arrives only after
    // the start, and none of them may enter the recording's table.
    QImage blank(320, 240, QImage::Format_RGB888);
    blank.fill(Qt::black);
    // Emitting the view's own signal sends the blank image down the same connections as a camera
    // frame.
    emit tab->cameraView()->gotImage(blank);
    QElapsedTimer waited;
    waited.start();
    // Sleeping, unlike QTest::qWait, runs no event loop, so the result stays queued instead of
    // reaching the tab before the start.
    while (tab->worker()->hasPendingFrame() && waited.elapsed() < 10000)
        QThread::msleep(1);
    QVERIFY(!tab->worker()->hasPendingFrame());
    const int before = tab->analysedFrames();
    // Called directly, since the button would open the dialog, whose event loop would deliver the
    // queued results too early.
    tab->startRecording("early");
    QVERIFY(tab->isRecording());
    // Only the worker's queued results reach the tab (camera frames are posted to the view), a
    // while after the first of them, so the blank frame's result has arrived too.
    waited.restart();
    QElapsedTimer since;
    while (waited.elapsed() < 10000 &&
           !(since.isValid() && since.elapsed() > 200 * testsupport::slowdown())) {
        // Delivers only the calls queued for the tab and leaves other events waiting. The timer
        // since stays invalid until a result is counted; with a slowdown of 1 the loop then runs
        // on for a little over 200 ms, or gives up after 10 s in all.
        QCoreApplication::sendPostedEvents(tab, QEvent::MetaCall);
        if (!since.isValid() && tab->analysedFrames() > before)
            since.start();
        QThread::msleep(1);
    }
    // Proves that late results did arrive, so the empty table below means they were turned away
    // and not that nothing came.
    QVERIFY(tab->analysedFrames() > before);
    const QString path = m_records.path() + "/early/early.mp4.sorvex.csv";
    QCOMPARE(FaceDetectionCSV(path).count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > before + 5, 20000);
    tab->stopRecording();
    FaceDetectionCSV table(path);
    QVERIFY(table.count() > 0);
    // The camera shows a face all the time; only the blank frame has none, and the rows of
    // frames the analysis skipped have no result.
    int withoutFace = 0;
    for (int row = 0; row < table.count(); ++row) {
        withoutFace += table.detectionAt(row).success ? 0 : 1;
        QCOMPARE(table.detectionAt(row).frame, row);
    }
    // The tab's own count covers only the rows of skipped frames. If the blank frame had got a
    // row, withoutFace would be higher by one.
    QCOMPARE(withoutFace, tab->rowsWithoutResult());
    QVERIFY(withoutFace < table.count());
}

void TestAfeCameraWidget::rotationWhileRecording_data()
{
    // turn is the index chosen in the rotation list, in quarter turns; rotationAfter is the index
    // expected while recording. A half turn keeps width and height and is taken at once, while 1
    // and 3 would swap them and fall back to 0.
    QTest::addColumn<int>("turn");
    QTest::addColumn<int>("rotationAfter");
    // A quarter turn would give frames the recording cannot take: it waits for the stop.
    QTest::newRow("quarter turn") << 1 << 0;
    QTest::newRow("half turn") << 2 << 2;
    QTest::newRow("three quarters") << 3 << 0;
}

void TestAfeCameraWidget::rotationWhileRecording()
{
    QFETCH(int, turn);
    QFETCH(int, rotationAfter);
    AfeCameraWidget *tab = makeTab();
    RecorderControlWidget *controls = tab->recorderControls();
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 0, 20000);
    const QSize size = tab->cameraView()->frameSize();
    const QString name = QString("turn%1").arg(turn);
    nameNextRecording(name);
    controls->recordButton()->click();
    QVERIFY(tab->isRecording());
    QElapsedTimer recording;
    recording.start();
    const int shownBefore = tab->shownFrames();
    QTest::qWait(1000);
    controls->rotationList()->setCurrentIndex(turn);
    QCOMPARE(controls->rotation(), rotationAfter);
    // The list itself has to jump back as well, or it would show a rotation that is not in force.
    QCOMPARE(controls->rotationList()->currentIndex(), rotationAfter);
    QTest::qWait(1500);
    // Checked 1.5 s after the change, when a restarted input has had time to deliver frames: their
    // size must still be the one the recording began with.
    QCOMPARE(tab->cameraView()->frameSize(), size);
    controls->recordButton()->click();
    QVERIFY(!tab->isRecording());
    const double seconds = recording.elapsed() / 1000.0;
    const int shown = tab->shownFrames() - shownBefore;

    const QString base = m_records.path() + "/" + name + "/" + name;
    const QPair<int, double> video = testsupport::videoFramesAndDuration(base + ".mp4");
    // Every shown frame of the recording is in its video (the view may show fewer frames
    // than it records, and one or two shown at the start were captured before it), and the
    // frames after a restart of the input keep their place in time.
    QVERIFY2(video.first >= shown - 3,
             qPrintable(QString("%1 frames in the video, %2 shown").arg(video.first).arg(shown)));
    // For a take of 2.5 s and a slowdown of 1, the video must last between 1.9 and 3.1 s. Frames
    // lost or placed wrongly in time around the restart would push it out of that range.
    QVERIFY2(qAbs(video.second - seconds) < 0.6 * testsupport::slowdown(),
             qPrintable(QString("%1 s long, recorded for %2 s").arg(video.second).arg(seconds)));
    QCOMPARE(FaceDetectionCSV(base + ".mp4.sorvex.csv").count(),
             testsupport::storedVideoFrames(base + ".mp4"));

    // After the stop a quarter turn is taken.
    controls->rotationList()->setCurrentIndex(1);
    QCOMPARE(controls->rotation(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(tab->cameraView()->frameSize(), size.transposed(), 10000);
}

void TestAfeCameraWidget::missingRecordsFolderIsMade()
{
    AfeCameraWidget *tab = makeTab();
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 0, 20000);
    // As on a new account, whose movies folder does not exist yet.
    const QString records = m_records.path() + "/home/Videos";
    tab->settings()->setRecordsPath(records);
    // Accepts boxes as well as counting them, so an unexpected one shows up in texts instead of
    // blocking the test.
    livetest::MessageBoxCounter boxes;
    record("first", 800);
    QCOMPARE(boxes.texts, QStringList());
    const QString base = records + "/first/first";
    QCOMPARE(tab->recordingBase(), base);
    QCOMPARE(streamKinds(base + ".mp4"), (QStringList { "video", "audio" }));
    QVERIFY(FaceDetectionCSV(base + ".mp4.sorvex.csv").count() > 0);
}

void TestAfeCameraWidget::relativeRecordsFolderLiesInHome()
{
    // The program runs in its own folder, which is not the home folder.
    QTemporaryDir program;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(program.path()));
    const QString records = QDir::homePath() + "/myrecs";
    // The folder must not exist beforehand: otherwise the test could not tell that the recording
    // made it, and the removal at the end would delete files that are not its own.
    QVERIFY(!QFileInfo::exists(records));
    AfeCameraWidget *tab = makeTab();
    tab->settings()->setRecordsPath("myrecs");
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 0, 20000);
    const int sent = m_service->paths().size();
    record("take", 800);
    // Goes back before the temporary folder is deleted at the end of the test, so the process is
    // not left in a folder that is gone.
    QVERIFY(QDir::setCurrent(before));

    const QString base = records + "/take/take";
    QCOMPARE(tab->recordingBase(), base);
    QCOMPARE(streamKinds(base + ".mp4"), (QStringList { "video", "audio" }));
    QVERIFY(FaceDetectionCSV(base + ".mp4.sorvex.csv").count() > 0);
    QVERIFY(!QFileInfo::exists(program.path() + "/myrecs"));
    // The service is told the whole path, which it can find from wherever it runs.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->paths().size(), sent + 2, 10000);
    QCOMPARE(QUrl::fromPercentEncoding(m_service->paths().at(sent).mid(18).toUtf8()), base);
    QVERIFY(QDir(records).removeRecursively());
}

void TestAfeCameraWidget::unmakeableRecordsFolderTurnsButtonOff()
{
    AfeCameraWidget *tab = makeTab();
    QTRY_VERIFY_WITH_TIMEOUT(tab->cameraView()->isCapturing(), 20000);
    // A file where a folder of the path would have to be.
    QFile plain(m_records.path() + "/plain");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A path below a plain file cannot be made by any user, whereas a write-protected folder would
    // not stop root.
    tab->settings()->setRecordsPath(plain.fileName() + "/deeper");
    const int before = m_service->paths().size();
    livetest::MessageBoxCounter boxes;
    nameNextRecording("take");
    tab->recorderControls()->recordButton()->click();
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.at(0).startsWith("Не удалось создать папку записи"));
    QVERIFY(!tab->isRecording());
    // After the refusal the controls are idle again: button released, its starting label back,
    // camera list usable.
    QVERIFY(!tab->recorderControls()->recordButton()->isChecked());
    QCOMPARE(tab->recorderControls()->recordButton()->text(), QString("Запись"));
    QVERIFY(tab->recorderControls()->cameraList()->isEnabled());
    // A request that must not come cannot be polled for, so the test allows it a moment to arrive
    // and then compares the log length.
    QTest::qWait(200);
    QCOMPARE(m_service->paths().size(), before);
}

void TestAfeCameraWidget::recordingNeedsAnOpenCamera()
{
    AfeCameraWidget *tab = makeTab();
    tab->cameraView()->stopCapture();
    livetest::MessageBoxCounter boxes;
    nameNextRecording("closed");
    tab->recorderControls()->recordButton()->click();
    QTRY_COMPARE(boxes.texts, QStringList { "Камера не открыта, запись не начата" });
    QVERIFY(!tab->isRecording());
    QVERIFY(!tab->recorderControls()->recordButton()->isChecked());
    // The camera is checked before anything is written, so a refused start leaves no empty folder
    // behind.
    QVERIFY(!QFileInfo::exists(m_records.path() + "/closed"));
}

void TestAfeCameraWidget::recordingNeedsAnOpenScreen()
{
    AfeCameraWidget *tab = makeTab();
    QTRY_VERIFY_WITH_TIMEOUT(tab->cameraView()->isCapturing(), 20000);
    tab->recorderControls()->screenCheckBox()->setChecked(true);
    tab->screenView()->stopCapture();
    livetest::MessageBoxCounter boxes;
    nameNextRecording("noscreen");
    tab->recorderControls()->recordButton()->click();
    QTRY_COMPARE(boxes.texts, QStringList { "Экран не открыт, запись не начата" });
    QVERIFY(!tab->isRecording());
    // The camera was open and could have recorded alone. The start is all or nothing: with the
    // screen asked for but closed, neither view records.
    QVERIFY(!tab->cameraView()->isRecording());
    QVERIFY(!tab->recorderControls()->recordButton()->isChecked());
}

void TestAfeCameraWidget::cameraFailingMidRecording()
{
    AfeCameraWidget *tab = makeTab();
    // A camera that gives out after a second and a half.
    CaptureSpec finite;
    finite.video.format = "lavfi";
    // A generated FFmpeg input with picture and tone on two outputs. At 30 frames a second for 1.5
    // s it yields 45 frames; realtime and arealtime hold it to the clock, as it would otherwise
    // run out almost at once.
    finite.video.url = "testsrc2=size=320x240:rate=30:duration=1.5,realtime[out0];"
                       "sine=frequency=440:sample_rate=44100:duration=1.5,arealtime[out1]";
    finite.video.options = { { "video_size", "320x240" } };
    // The running input is stopped before it is replaced, and capture starts again only when the
    // new one has been accepted.
    tab->cameraView()->stopCapture();
    QVERIFY(tab->cameraView()->onInputChanged(finite, 0));
    tab->cameraView()->startCapture();
    const int before = m_service->paths().size();
    livetest::MessageBoxCounter boxes;
    nameNextRecording("failing");
    tab->recorderControls()->recordButton()->click();
    QVERIFY(tab->isRecording());
    // No second click here: the tab has to notice the end of the input and stop the recording by
    // itself.
    QTRY_VERIFY_WITH_TIMEOUT(!tab->isRecording(), 10000);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.at(0).startsWith("Камера перестала отвечать, запись остановлена"));
    QVERIFY(!tab->recorderControls()->recordButton()->isChecked());
    QTRY_VERIFY(m_service->paths().mid(before).contains("/stopRecord"));
    const QString base = m_records.path() + "/failing/failing";
    // value(0) gives an empty string for an unreadable file, so the comparison fails cleanly where
    // at(0) would go out of range.
    QCOMPARE(streamKinds(base + ".mp4").value(0), QString("video"));
    QVERIFY(QFileInfo::exists(base + ".mp4.sorvex.csv"));
}

void TestAfeCameraWidget::closingMidRecording()
{
    AfeCameraWidget *tab = makeTab();
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 0, 20000);
    const int before = m_service->paths().size();
    nameNextRecording("closing");
    tab->recorderControls()->recordButton()->click();
    QVERIFY(tab->isRecording());
    QTest::qWait(1200);
    // Destroys the tab while it records, after which the pointer tab must not be used. The
    // destructor has to finish the files and tell the service, since nothing else is left to do
    // so.
    m_tab.reset();
    QTRY_VERIFY(m_service->paths().mid(before).contains("/stopRecord"));
    const QString base = m_records.path() + "/closing/closing";
    QCOMPARE(streamKinds(base + ".mp4"), (QStringList { "video", "audio" }));
    QVERIFY(FaceDetectionCSV(base + ".mp4.sorvex.csv").count() > 0);
}

void TestAfeCameraWidget::eyeTrackerRecordsGaze()
{
    StubProcess tracker(QStringLiteral(SORVEX_BIN_DIR "/sorvex-etstub"));
    qputenv("SORVEX_ET_PROCESSES", "sorvex-etstub");
    qputenv("SORVEX_ET_URL", tracker.url().toEncoded());
    AfeCameraWidget *tab = makeTab();
    // The tab reads both variables while it is being made, so they can be cleared right after;
    // later tests then get a tab without a tracker.
    qunsetenv("SORVEX_ET_PROCESSES");
    qunsetenv("SORVEX_ET_URL");
    QVERIFY(tab->eyeTracker());
    QCOMPARE(tab->sideTabs()->count(), 2);
    QCOMPARE(tab->sideTabs()->tabText(1), QString("Трекинг глаз"));
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 0, 20000);
    record("gaze", 800);
    const QString base = m_records.path() + "/gaze/gaze";
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(base + ".mp4_et.csv"), 10000);
    // The tracker is a separate service with its own log, and its path is all lower case, unlike
    // the recorder's "/stopRecord".
    QTRY_VERIFY(tracker.paths().contains("/stoprecord"));
    // The tracker stub is local to this test, so the tab that talks to it goes first; left to
    // cleanup(), it would outlive the stub.
    m_tab.reset();
}

void TestAfeCameraWidget::screenshot()
{
    StubProcess tracker(QStringLiteral(SORVEX_BIN_DIR "/sorvex-etstub"));
    qputenv("SORVEX_ET_PROCESSES", "sorvex-etstub");
    qputenv("SORVEX_ET_URL", tracker.url().toEncoded());
    AfeCameraWidget *tab = makeTab();
    qunsetenv("SORVEX_ET_PROCESSES");
    qunsetenv("SORVEX_ET_URL");
    // Waits for analysed frames so that the picture shows a working tab. The images are only
    // saved, not compared with a reference.
    QTRY_VERIFY_WITH_TIMEOUT(tab->analysedFrames() > 10, 20000);
    QTest::qWait(500);
    QString file = livetest::screenshotPath("camera-tab");
    QVERIFY(tab->grab().save(file));
    qInfo("screenshot %s", qPrintable(file));
    tab->sideTabs()->setCurrentWidget(tab->eyeTrackerPanel());
    QTest::qWait(800);
    file = livetest::screenshotPath("camera-tab-eye-tracker");
    QVERIFY(tab->grab().save(file));
    qInfo("screenshot %s", qPrintable(file));
    m_tab.reset();
}

// Supplies main() with the application object and runs the slots. The .moc include is needed
// because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestAfeCameraWidget)
#include "tst_afecamerawidget.moc"
