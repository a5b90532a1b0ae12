// The camera road as a new user walks it, on the real main window with the virtual devices
// and the program's look: open the camera, watch the live results, fetch them from the live
// feed, open the person editor in both languages, read there why a face is refused, the
// angle limits of the settings and the corner buttons' tooltips, record three seconds with
// the screen while turning the camera, open the recording's folder as a project and look at
// the recording's results there; change the language in the settings window in both
// languages; close the main window while the person editor is open during a recording.

#include "afecamerasettings.h"
#include "afecamerawidget.h"
#include "afeprocessingthread.h"
#include "applicationmodel.h"
#include "applook.h"
#include "batchprocessingwidget.h"
#include "emotionanalysiswidget.h"
#include "emotionspanelwidget.h"
#include "emotionvocabulary.h"
#include "facedetectioncsv.h"
#include "faceitemeditwidget.h"
#include "graphicdata.h"
#include "identificationdatabasewidget.h"
#include "identificationsettings.h"
#include "imageholderwidget.h"
#include "languagecontext.h"
#include "mainmenu.h"
#include "pixelcontrast.h"
#include "progressbartable.h"
#include "propertylistcontrol.h"
#include "recordercontrolwidget.h"
#include "sorvexmainwindow.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "sourceitemwidget.h"
#include "startrecorddialog.h"
#include "testsupport.h"
#include "videoanalysiswidget.h"
#include "videowidget.h"
#include "videowidgetwithoverlay.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <algorithm>

namespace {

QString screenshot(QWidget *widget, const QString &name)
{
    QDir().mkpath(SORVEX_SCREENSHOT_DIR);
    const QString file = QStringLiteral(SORVEX_SCREENSHOT_DIR "/") + name + ".png";
    return widget->grab().save(file) ? file : QString();
}

QByteArray fetch(const QUrl &url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(5000);
    QNetworkReply *reply = manager.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(10000);
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// What ffprobe reads of a file: one "kind,duration" line per stream.
QStringList probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe",
                  { "-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of",
                    "csv=p=0", path });
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Picks the item of a combo box from its list, as the user does.
void choose(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!list->isVisible());
}

QStringList menuTitles(QMainWindow *window)
{
    QStringList titles;
    for (QAction *action : window->menuBar()->actions())
        titles << action->text();
    return titles;
}

// The share of the pixels of widget's window that the screen does not show as the window
// draws itself: 0 when nothing covers it.
double coveredShare(QWidget *window)
{
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect place(window->mapToGlobal(QPoint(0, 0)), own.size());
    const QImage seen = QGuiApplication::primaryScreen()
                            ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (seen.size() != own.size())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            differing += own.pixel(x, y) == seen.pixel(x, y) ? 0 : 1;
    return double(differing) / (own.width() * own.height());
}

} // namespace

class TestCameraWalk final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void walk();
    void changeLanguage();
    void closeWithEditorOpen();

private:
    void openCamera();
    void watchLiveResults();
    void fetchLiveFaces();
    void lookAtPersonEditor();
    void readWhyAFaceIsRefused();
    void readAngleLimits();
    void readCornerTooltips();
    void recordThreeSeconds();
    void checkRecording();
    void openRecordingAsProject();
    void startRecording(const QString &name);
    // The new-person editor opened from the camera tab's identification panel, shown; null
    // when it does not show.
    FaceItemEditWidget *openPersonEditor();

    QTemporaryDir m_records;
    QProcess m_service;
    std::unique_ptr<SorvexMainWindow> m_window;
    AfeCameraWidget *m_tab = nullptr;
    int m_analysedWhileRecording = 0;
    int m_shownWhileRecording = 0;
    int m_rowsExpected = 0;
    qint64 m_recordedMs = 0;
    QString m_folder;
};

void TestCameraWalk::initTestCase()
{
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    AppLook::apply();
    // As the program runs: in its own folder, with the identification model beside it.
    QVERIFY(QDir::setCurrent(QStringLiteral(SORVEX_BIN_DIR)));
    qputenv("SORVEX_DEVICES", "virtual");
    qputenv("SORVEX_VIRTUAL_PHOTO", testsupport::fixture("faces/a_happy.jpg").toUtf8());
    qunsetenv("SORVEX_RECORDING_URL");
    m_service.start(QStringLiteral(SORVEX_BIN_DIR "/sorvex-recstub"), { "--port", "2336" });
    QVERIFY(m_service.waitForReadyRead(10000));
    QCOMPARE(m_service.readLine().trimmed(), QByteArray("PORT 2336"));
    AfeCameraSettings settings(settingsFolder() + "AfeCameraSettings.xml");
    settings.reload();
    settings.setRecordsPath(m_records.path());
}

void TestCameraWalk::cleanupTestCase()
{
    m_window.reset();
    ApplicationModel::shutDown();
    m_service.kill();
    m_service.waitForFinished(5000);
}

void TestCameraWalk::walk()
{
    m_window = std::make_unique<SorvexMainWindow>();
    m_window->resize(1600, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    openCamera();
    watchLiveResults();
    fetchLiveFaces();
    lookAtPersonEditor();
    readWhyAFaceIsRefused();
    readAngleLimits();
    readCornerTooltips();
    recordThreeSeconds();
    checkRecording();
    openRecordingAsProject();
}

void TestCameraWalk::openCamera()
{
    m_window->openCamera();
    m_window->openCamera();
    QCOMPARE(m_window->tabWidget()->count(), 2);
    m_tab = qobject_cast<AfeCameraWidget *>(m_window->tab("Камера"));
    QVERIFY(m_tab);
    QCOMPARE(m_window->tabWidget()->currentWidget(), m_tab);
    QCOMPARE(m_tab->sideTabs()->tabText(0), QString("Обработка"));
    QCOMPARE(m_tab->sideTabs()->tabText(1), QString("Идентификация"));
}

void TestCameraWalk::watchLiveResults()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->analysedFrames() > 15, 30000);
    // The face is found: its bars are filled, its head angles shown, its landmarks drawn.
    const QList<QLabel *> angles = m_tab->emotionPanel()->rotationLabels();
    QTRY_VERIFY_WITH_TIMEOUT(!angles.at(0)->text().contains('?'), 10000);
    int sum = 0;
    for (const QProgressBar *bar : m_tab->emotionPanel()->emotionTable()->bars())
        sum += qMax(0, bar->value());
    QVERIFY(sum > 0);
    QVERIFY(!m_tab->cameraView()->overlay()->pixmap(Qt::ReturnByValue).isNull());
    const QString file = screenshot(m_window.get(), "camera-walk-live");
    QVERIFY(!file.isEmpty());
    qInfo("screenshot %s", qPrintable(file));
}

void TestCameraWalk::fetchLiveFaces()
{
    const QJsonObject answer =
        QJsonDocument::fromJson(fetch(QUrl("http://127.0.0.1:31110/getframes"))).object();
    QCOMPARE(answer.value("result").toBool(), true);
    const QJsonArray frames = answer.value("frames").toArray();
    QVERIFY(!frames.isEmpty());
    QVERIFY(frames.size() <= 6);
    const QJsonObject face = frames.last().toObject().value("faces").toArray().at(0).toObject();
    QVERIFY(face.value("w").toInt() > 50);
    QCOMPARE(face.value("fw").toInt(), 640);
    QCOMPARE(face.value("fh").toInt(), 480);
    QVERIFY(face.value("emotions").toObject().size() == 6);
}

FaceItemEditWidget *TestCameraWalk::openPersonEditor()
{
    IdentificationDatabaseWidget *panel = m_tab->identificationPanel();
    if (!panel)
        return nullptr;
    m_tab->sideTabs()->setCurrentWidget(panel);
    QTest::mouseClick(panel->newUserButton(), Qt::LeftButton);
    FaceItemEditWidget *editor = panel->editor();
    return editor && QTest::qWaitForWindowExposed(editor) ? editor : nullptr;
}

void TestCameraWalk::lookAtPersonEditor()
{
    for (const QString &language : { QString("ru_RU"), QString("en_US") }) {
        QVERIFY(LanguageContext::setLanguage(language));
        FaceItemEditWidget *editor = openPersonEditor();
        QVERIFY(editor);
        // The live face arrives, with its problems if it has any.
        ImageHolderWidget *live = editor->liveSlot();
        QTRY_VERIFY_WITH_TIMEOUT(!live->image().isNull(), 20000);
        // Both buttons lie whole over the face's bottom corners, side by side.
        const QRect face = live->pictureLabel()->geometry();
        const QRect restart = live->restartButton()->geometry();
        const QRect accept = live->acceptButton()->geometry();
        QCOMPARE(restart.size(), QSize(20, 20));
        QCOMPARE(accept.size(), QSize(20, 20));
        QCOMPARE(restart.bottomLeft(), face.bottomLeft());
        QCOMPARE(accept.bottomRight(), face.bottomRight());
        QVERIFY(live->restartButton()->isVisible() && live->acceptButton()->isVisible());
        QTest::qWait(300);
        const QString file = screenshot(editor, "camera-walk-person-editor-" + language);
        QVERIFY(!file.isEmpty());
        qInfo("screenshot %s: %s", qPrintable(file),
              qPrintable(editor->statusLabel()->text().replace('\n', " / ")));
        editor->close();
        QTRY_VERIFY(!m_tab->identificationPanel()->editor());
    }
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    m_tab->sideTabs()->setCurrentWidget(m_tab->emotionPanel());
}

// A smiling face is refused at the default AU limit, and the editor says why.
void TestCameraWalk::readWhyAFaceIsRefused()
{
    IdentificationSettings *settings = IdentificationSettings::instance();
    QCOMPARE(settings->getMaxAUValue(), 25);
    for (const QString &language : { QString("ru_RU"), QString("en_US") }) {
        QVERIFY(LanguageContext::setLanguage(language));
        FaceItemEditWidget *editor = openPersonEditor();
        QVERIFY(editor);
        QLabel *status = editor->statusLabel();
        QTRY_VERIFY_WITH_TIMEOUT(!status->text().isEmpty(), 20000);
        QVERIFY(!editor->liveSlot()->acceptButton()->isEnabled());
        QVERIFY(status->isVisible());
        for (QWidget *button : { static_cast<QWidget *>(editor->saveButton()),
                                 static_cast<QWidget *>(editor->cancelButton()) })
            QVERIFY(!button->geometry().intersects(status->geometry()));
        const QRect room = status->contentsRect();
        QVERIFY(room.contains(
            status->fontMetrics().boundingRect(room, int(status->alignment()), status->text())));
        QTest::qWait(300);
        const QString file = screenshot(editor, "camera-walk-editor-status-" + language);
        QVERIFY(!file.isEmpty());
        qInfo("screenshot %s: %s", qPrintable(file),
              qPrintable(status->text().replace('\n', " / ")));
        editor->close();
        QTRY_VERIFY(!m_tab->identificationPanel()->editor());
    }
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
}

// The head-angle limits of the identification settings read as degrees.
void TestCameraWalk::readAngleLimits()
{
    IdentificationDatabaseWidget *inTab = m_tab->identificationPanel();
    m_tab->sideTabs()->setCurrentWidget(inTab);
    for (const QString &language : { QString("ru_RU"), QString("en_US") }) {
        // The panel builds its texts once; the English one is built as the tab builds its own.
        QVERIFY(LanguageContext::setLanguage(language));
        std::unique_ptr<IdentificationDatabaseWidget> english;
        IdentificationDatabaseWidget *panel = inTab;
        if (language != "ru_RU") {
            english = std::make_unique<IdentificationDatabaseWidget>(
                SorvexModel::faceIdentifierThread(), m_tab->worker());
            english->resize(inTab->size());
            english->show();
            QVERIFY(QTest::qWaitForWindowExposed(english.get()));
            panel = english.get();
        }
        QVERIFY(LanguageContext::setLanguage("ru_RU"));
        auto *list = panel->findChild<PropertyListControl *>();
        QVERIFY(list);
        QStringList shown;
        for (const char *name : { "MaxAngleX", "MaxAngleY", "MaxAngleZ" }) {
            auto *spin = qobject_cast<QSpinBox *>(list->editorFor(name));
            QVERIFY(spin);
            QCOMPARE(spin->text(), QString("20°"));
            shown << spin->text();
        }
        QTest::qWait(300);
        const QString file = screenshot(panel, "camera-walk-angle-suffix-" + language);
        QVERIFY(!file.isEmpty());
        qInfo("screenshot %s: %s", qPrintable(file), qPrintable(shown.join(", ")));
    }
}

// The corner buttons' tooltips, light on the tooltip's dark background; measured on the
// screen's pixels, where the user reads them.
void TestCameraWalk::readCornerTooltips()
{
    for (const QString &language : { QString("ru_RU"), QString("en_US") }) {
        QVERIFY(LanguageContext::setLanguage(language));
        FaceItemEditWidget *editor = openPersonEditor();
        QVERIFY(editor);
        ImageHolderWidget *live = editor->liveSlot();
        QTRY_VERIFY_WITH_TIMEOUT(!live->image().isNull(), 20000);
        QStringList measured;
        QImage shot;
        // The last one stays on screen for the screenshot.
        for (QPushButton *button : { live->restartButton(), live->acceptButton() }) {
            QToolTip::hideText();
            QLabel *tip = pixelcontrast::hoverTooltip(button);
            QVERIFY(tip);
            QVERIFY(QTest::qWaitForWindowExposed(tip));
            // Read from the screen: the tip must have been painted there.
            QTest::qWait(300 * testsupport::slowdown());
            const QRect area = editor->frameGeometry().united(tip->frameGeometry());
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                       .toImage();
            // The tip's text against its background, its frame and margins left out.
            const QRect text = tip->geometry().adjusted(2, 2, -2, -2).translated(-area.topLeft());
            const double contrast = pixelcontrast::drawn(shot, text);
            measured << QString("%1 %2:1").arg(tip->text()).arg(contrast, 0, 'f', 2);
            QVERIFY2(contrast >= 4.5, qPrintable(measured.last()));
        }
        const QString file =
            QStringLiteral(SORVEX_SCREENSHOT_DIR "/camera-walk-tooltip-") + language + ".png";
        QVERIFY(shot.save(file));
        qInfo("screenshot %s: %s", qPrintable(file), qPrintable(measured.join(", ")));
        QToolTip::hideText();
        editor->close();
        QTRY_VERIFY(!m_tab->identificationPanel()->editor());
    }
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    m_tab->sideTabs()->setCurrentWidget(m_tab->emotionPanel());
}

void TestCameraWalk::recordThreeSeconds()
{
    RecorderControlWidget *controls = m_tab->recorderControls();
    controls->screenCheckBox()->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->screenView()->isCapturing(), 10000);
    QTimer::singleShot(200, [] {
        auto *dialog = qobject_cast<StartRecordDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->nameField()->setText("walk");
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    });
    controls->recordButton()->click();
    QVERIFY(m_tab->isRecording());
    QElapsedTimer recording;
    recording.start();
    const int before = m_tab->analysedFrames();
    const int shownBefore = m_tab->shownFrames();
    QTest::qWait(1500);
    QString file = screenshot(m_window.get(), "camera-walk-recording");
    QVERIFY(!file.isEmpty());
    qInfo("screenshot %s", qPrintable(file));
    // The camera is turned: a quarter turn would change the video's size and waits for the
    // stop, a half turn is taken at once.
    QComboBox *rotations = controls->rotationList();
    choose(rotations, 1);
    QCOMPARE(rotations->currentText(), QString("0°"));
    const QSize size = m_tab->cameraView()->frameSize();
    choose(rotations, 2);
    QCOMPARE(rotations->currentText(), QString("180°"));
    QTest::qWait(1500);
    QCOMPARE(m_tab->cameraView()->frameSize(), size);
    file = screenshot(m_window.get(), "camera-walk-recording-turned");
    QVERIFY(!file.isEmpty());
    qInfo("screenshot %s", qPrintable(file));
    controls->recordButton()->click();
    QVERIFY(!m_tab->isRecording());
    m_recordedMs = recording.elapsed();
    m_analysedWhileRecording = m_tab->analysedFrames() - before;
    m_shownWhileRecording = m_tab->shownFrames() - shownBefore;
    m_folder = m_records.path() + "/walk";
    // After the stop the camera stands upright again.
    choose(rotations, 0);
    QCOMPARE(controls->rotation(), 0);
}

void TestCameraWalk::checkRecording()
{
    QCOMPARE(QDir(m_folder).entryList(QDir::Files),
             (QStringList { "walk.mp4", "walk.mp4.sorvex.csv", "walk_1.mp4" }));
    const QString base = m_folder + "/walk";
    const QStringList camera = probe(base + ".mp4");
    QCOMPARE(camera.mid(0, 2), (QStringList { "video", "audio" }));
    // The stop itself (table saved, service told) counts in the time; slower when sanitized.
    QVERIFY2(qAbs(camera.value(2).toDouble() - m_recordedMs / 1000.0) <
                 0.6 * testsupport::slowdown(),
             qPrintable(QString("%1 s of video in %2 ms").arg(camera.value(2)).arg(m_recordedMs)));
    QCOMPARE(probe(base + "_1.mp4").value(0), QString("video"));
    // The turn lost no frame of the video and left none out of its time.
    const QPair<int, double> video = testsupport::videoFramesAndDuration(base + ".mp4");
    QVERIFY2(video.first >= m_shownWhileRecording - 3,
             qPrintable(QString("%1 frames in the video, %2 shown")
                            .arg(video.first)
                            .arg(m_shownWhileRecording)));
    QVERIFY2(qAbs(video.second - m_recordedMs / 1000.0) < 0.6 * testsupport::slowdown(),
             qPrintable(QString("%1 s of video in %2 ms").arg(video.second).arg(m_recordedMs)));

    FaceDetectionCSV table(base + ".mp4.sorvex.csv");
    // A row per frame of the video. Those with a result are analysed frames of the recording,
    // without the analysed frames that are not in its video: results still queued at its
    // start (many under the sanitizer, whose drawing lags behind the camera) and frames
    // captured before the start but shown after it.
    m_rowsExpected = table.count();
    QCOMPARE(m_rowsExpected, testsupport::storedVideoFrames(base + ".mp4"));
    const int withResult = m_rowsExpected - m_tab->rowsWithoutResult();
    QVERIFY2(withResult <= m_analysedWhileRecording,
             qPrintable(QString("%1 rows with a result, %2 analysed")
                            .arg(withResult)
                            .arg(m_analysedWhileRecording)));
    QVERIFY(withResult > 30 / testsupport::slowdown());
    // The first row comes soon after the start; under the sanitizer, whose drawing lags far
    // behind the camera, the results of frames from before it keep it waiting, often for more
    // than a second, so there it only has to come within the recording.
    const qint64 first = table.detectionAt(0).timestamp;
    const qint64 firstBound = testsupport::slowdown() > 1 ? m_recordedMs : 300;
    QVERIFY2(first < firstBound, qPrintable(QString("%1 of %2").arg(first).arg(m_recordedMs)));
    const qint64 last = table.detectionAt(table.count() - 1).timestamp;
    // About 3000: the last analysed frame came shortly before the stop (later under the
    // sanitizer, whose analysis lags further behind the camera).
    QVERIFY2(last > m_recordedMs - 600 * testsupport::slowdown() && last <= m_recordedMs,
             qPrintable(QString("%1 of %2").arg(last).arg(m_recordedMs)));
    for (int row = 0; row < table.count(); ++row)
        QCOMPARE(table.detectionAt(row).frame, row);

    m_service.waitForReadyRead(2000);
    const QString paths = QString::fromUtf8(m_service.readAll());
    QVERIFY(paths.contains("PATH /startRecord?path=" + QUrl::toPercentEncoding(base, "/")));
    QVERIFY(paths.contains("PATH /stopRecord"));
}

void TestCameraWalk::openRecordingAsProject()
{
    m_window->openProject(m_folder);
    QCOMPARE(m_window->tabWidget()->count(), 3);
    auto *project = qobject_cast<BatchProcessingWidget *>(m_window->tab(m_folder));
    QVERIFY(project);
    QCOMPARE(m_window->tabWidget()->currentWidget(), project);
    QCOMPARE(SorvexSettings::instance()->getRecentSources().value(0), m_folder);
    // The screen video belongs to the camera video, so only the camera video is listed; it
    // has its table, so the batch has nothing to do.
    const QString video = m_folder + "/walk.mp4";
    QCOMPARE(project->allVideos(), QStringList { video });
    QVERIFY(project->queue().isEmpty());
    QVERIFY(project->currentVideo().isEmpty());
    SourceItemWidget *item = project->item(video);
    QVERIFY(item);
    QVERIFY(item->hasResults());
    // Listed as complete: a partial table would show its name in blue.
    QVERIFY2(item->nameLabel()->styleSheet().contains("black"),
             qPrintable(item->nameLabel()->styleSheet()));
    QVERIFY(!project->detailView());

    QTest::mouseClick(item, Qt::LeftButton);
    VideoAnalysisWidget *detail = project->detailView();
    QVERIFY(detail);
    QTRY_VERIFY(detail->isVisible());
    QCOMPARE(detail->title(), video);
    QCOMPARE(detail->table()->count(), m_rowsExpected);
    // Every frame of the video has its row: the recording is not taken for a partial table.
    QCOMPARE(detail->lowAccuracyButton()->text(), QString());
    // The graph rows span the video's frames; the camera video has at least one frame per
    // analysed frame, as the analysis can skip frames but not add any.
    const int frames = detail->panel()->frameCount();
    QVERIFY2(frames >= m_rowsExpected,
             qPrintable(QString("%1 frames, %2 rows").arg(frames).arg(m_rowsExpected)));
    const QList<GraphicData *> &rows = detail->panel()->rows();
    QVERIFY(!rows.isEmpty());
    const GraphicData *happy = nullptr;
    for (const GraphicData *row : rows) {
        QCOMPARE(row->values.size(), frames);
        if (row->name == emotionDisplayName(AfeProcessingThread::happy))
            happy = row;
    }
    // The recorded face is the happy photo, so its row is not a flat line of gaps or zeros.
    QVERIFY(happy);
    QVERIFY(std::any_of(happy->values.cbegin(), happy->values.cend(),
                        [](int value) { return value != GraphicData::gap && value > 0; }));
    QTest::qWait(300);
    const QString file = screenshot(m_window.get(), "camera-walk-project");
    QVERIFY(!file.isEmpty());
    qInfo("screenshot %s", qPrintable(file));
    // Closing the camera tab ends its capture; the window stays usable.
    const int index = m_window->tabWidget()->indexOf(m_tab);
    emit m_window->tabWidget()->tabCloseRequested(index);
    QCOMPARE(m_window->tabWidget()->count(), 2);
    QCOMPARE(project->detailView(), detail);
    QCOMPARE(detail->table()->count(), m_rowsExpected);
}

void TestCameraWalk::startRecording(const QString &name)
{
    QTimer::singleShot(200, [name] {
        auto *dialog = qobject_cast<StartRecordDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->nameField()->setText(name);
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    });
    m_tab->recorderControls()->recordButton()->click();
    QVERIFY(m_tab->isRecording());
}

void TestCameraWalk::changeLanguage()
{
    // The recording's folder is the project of a window in each language in turn.
    m_window.reset();
    m_tab = nullptr;
    for (const QString &language : { QString("ru_RU"), QString("en_US") }) {
        QVERIFY(LanguageContext::setLanguage(language));
        const QString other = language == "ru_RU" ? "en_US" : "ru_RU";
        m_window = std::make_unique<SorvexMainWindow>();
        m_window->resize(1600, 900);
        m_window->move(0, 0);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->openProject(m_folder);
        const QStringList menus = menuTitles(m_window.get());
        QCOMPARE(menus.size(), 3);
        QCOMPARE(menus.value(0), language == "ru_RU" ? QString("Файл") : QString("File"));

        // File, Settings: the window stays on top, over the middle of the screen.
        const QWidgetList before = QApplication::topLevelWidgets();
        const QString settingsTitle = QCoreApplication::translate("MainMenu", "Настройки");
        QAction *open = nullptr;
        for (QAction *action : m_window->mainMenu()->actions())
            open = action->text() == settingsTitle ? action : open;
        QVERIFY(open);
        open->trigger();
        QWidget *settingsWindow = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            settingsWindow =
                !before.contains(widget) && widget->isVisible() ? widget : settingsWindow;
        QVERIFY(settingsWindow);
        QVERIFY(settingsWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        settingsWindow->resize(600, 500);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        settingsWindow->move(screen.center() - settingsWindow->rect().center());
        QVERIFY(QTest::qWaitForWindowExposed(settingsWindow));
        settingsWindow->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), settingsWindow);
        auto *languages = settingsWindow->findChild<QComboBox *>("Language");
        QVERIFY(languages);

        // The notice, seen and shot while it is up; then Ok.
        QString notice;
        QString stored;
        QWidget *over = nullptr;
        double covered = 1.0;
        QString file;
        QElapsedTimer shown;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !notice.isEmpty())
                return;
            if (!shown.isValid()) {
                shown.start();
                return;
            }
            if (shown.elapsed() < 300 * testsupport::slowdown())
                return;
            over = box->parentWidget();
            covered = coveredShare(box);
            QFile settingsFile(::settingsFile());
            if (settingsFile.open(QIODevice::ReadOnly))
                stored = QString::fromUtf8(settingsFile.readAll());
            QDir().mkpath(SORVEX_SCREENSHOT_DIR);
            file = QStringLiteral(SORVEX_SCREENSHOT_DIR "/camera-walk-language-box-") + language +
                ".png";
            if (!QGuiApplication::primaryScreen()->grabWindow(0).save(file))
                file.clear();
            notice = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        watch.start(20);
        const int target = languages->findData(language == "ru_RU" ? SorvexSettings::en_US
                                                                   : SorvexSettings::ru_RU);
        choose(languages, target);
        QTRY_VERIFY_WITH_TIMEOUT(!notice.isEmpty(), 10000 * testsupport::slowdown());
        watch.stop();
        QVERIFY(!file.isEmpty());
        qInfo("screenshot %s: %s", qPrintable(file), qPrintable(notice));
        // In the chosen language, above the settings window, the choice already stored.
        QCOMPARE(notice,
                 LanguageContext::translate(other, "SorvexMainWindow",
                                            "Language will be changed on program restart"));
        QCOMPARE(over, settingsWindow);
        QVERIFY2(covered < 0.01, qPrintable(QString("%1 of the notice covered").arg(covered)));
        QVERIFY(stored.contains("<Language>" + other + "</Language>"));
        // The running window keeps its language, also in the tab menus made anew.
        QCOMPARE(LanguageContext::currentLanguage(), language);
        m_window->tabWidget()->setCurrentIndex(0);
        m_window->tabWidget()->setCurrentIndex(1);
        QCOMPARE(menuTitles(m_window.get()), menus);
        settingsWindow->close();
        m_window.reset();
    }
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
}

void TestCameraWalk::closeWithEditorOpen()
{
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    m_window = std::make_unique<SorvexMainWindow>();
    m_window->resize(1600, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->openCamera();
    m_tab = qobject_cast<AfeCameraWidget *>(m_window->tab("Камера"));
    QVERIFY(m_tab);
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->analysedFrames() > 5, 30000);
    m_service.readAll();
    startRecording("closing");
    QElapsedTimer recording;
    recording.start();
    const QPointer<FaceItemEditWidget> editor = openPersonEditor();
    QVERIFY(editor);
    QTest::qWait(1000);

    // As the program runs: its event loop ends when its last window closes, then the window
    // goes. A window left open would keep the loop going until the guard ends it.
    QElapsedTimer closing;
    qint64 closedAt = 0;
    bool guardEnded = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [&guardEnded] {
        guardEnded = true;
        QApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        closing.start();
        closedAt = recording.elapsed();
        m_window->close();
    });
    guard.start(15000 * testsupport::slowdown());
    QApplication::exec();
    const qint64 loopEnded = closing.elapsed();
    m_window.reset();
    m_tab = nullptr;
    const qint64 ended = closing.elapsed();
    const qint64 recordedMs = recording.elapsed();
    qInfo("closed after %lld ms of recording: loop ended in %lld ms, window gone in %lld ms",
          closedAt, loopEnded, ended);
    QVERIFY2(!guardEnded, "the program did not end when its main window closed");
    QVERIFY2(ended < 5000 * testsupport::slowdown(), qPrintable(QString::number(ended)));
    QVERIFY(!editor || !editor->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);

    // The recording is finished, as long as it ran, and the service heard of the stop.
    const QString base = m_records.path() + "/closing/closing";
    const QPair<int, double> video = testsupport::videoFramesAndDuration(base + ".mp4");
    QVERIFY2(
        video.second > closedAt / 1000.0 - 0.6 * testsupport::slowdown() &&
            video.second < recordedMs / 1000.0 + 0.6,
        qPrintable(QString("%1 s of video, closed after %2 ms").arg(video.second).arg(closedAt)));
    QCOMPARE(probe(base + ".mp4").mid(0, 2), (QStringList { "video", "audio" }));
    QCOMPARE(FaceDetectionCSV(base + ".mp4.sorvex.csv").count(),
             testsupport::storedVideoFrames(base + ".mp4"));
    m_service.waitForReadyRead(2000);
    const QString paths = QString::fromUtf8(m_service.readAll());
    QVERIFY(paths.contains("PATH /startRecord?path=" + QUrl::toPercentEncoding(base, "/")));
    QVERIFY(paths.contains("PATH /stopRecord"));
}

QTEST_MAIN(TestCameraWalk)
#include "tst_camerawalk.moc"
