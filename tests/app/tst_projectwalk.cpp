/*
 * Drives the real main window with synthetic clicks and dialog answers, then checks both the
 * widgets and the files the analysis leaves beside the videos. Projects live in temporary
 * directories, filled by the import dialogs, by a copied clip or by ffmpeg. A modal dialog holds
 * up the statement that opens it, so its answer is queued with onNextModal beforehand. Language,
 * current directory and the settings singleton belong to the whole process, so a test sets what it
 * needs before it builds a window. Batch runs are awaited through the event loop, with retrying
 * checks and time limits.
 */
#include "afeprocessingthread.h"
#include "batchprocessingwidget.h"
#include "facedetectioncsv.h"
#include "faceframeviewer.h"
#include "faceidentifier.h"
#include "faceidentifierthread.h"
#include "faceprocessor.h"
#include "importsettingsdialog.h"
#include "languagecontext.h"
#include "mainmenu.h"
#include "sorvexmainwindow.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "sourceitemwidget.h"
#include "starttab.h"
#include "testsupport.h"
#include "videoanalysiswidget.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <functional>

#include <opencv2/imgcodecs.hpp>

// The road of a new user through the real main window: create a project from the File menu,
// import the fixture clips by copy, run the batch, look at the results, open one video.
namespace {

// Runs answer on the next modal widget of type T once it shows.
template<typename T>
void onNextModal(std::function<void(T *)> answer)
{
    // The function lives on the heap because it must hand itself to the timer again after
    // onNextModal has returned.
    auto *look = new std::function<void()>;
    *look = [look, answer] {
        // A modal widget of another type counts as none, so answers for different dialog types can
        // wait side by side and each picks its own.
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!modal) {
            QTimer::singleShot(20, *look);
            return;
        }
        answer(modal);
        // The timer runs its own copy of the function, so this frees the heap original and not the
        // closure now executing. After it no further look is scheduled, so answer runs once.
        delete look;
    };
    // Nothing runs before an event loop turns; for a dialog opened with exec that is the dialog's
    // own loop.
    QTimer::singleShot(0, *look);
}

// Searches children at any depth and compares the whole text, so the caller must pass it in the
// current language. The first match wins, and null comes back when there is none.
QPushButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// A person database of the fixture people as the database screen stores it: one folder per
// person with the aligned faces of the photos and a name file. Returns the person index of each
// name (the folders' sorted order).
QMap<QString, int> makeDatabase(const QString &database)
{
    // Keyed by folder name, so iterating gives the folders in sorted order. The names are random:
    // if the folder of "c" sorts first in a run, "c" gets index 0, which is why tests must use the
    // returned map and not assume a = 0.
    QMap<QString, QString> folders;
    for (const QString &person : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") })
        folders.insert(QUuid::createUuid().toString(QUuid::WithoutBraces), person);
    FaceProcessor processor;
    QMap<QString, int> ids;
    int index = 0;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it, ++index) {
        const QString folder = database + it.key() + QLatin1Char('/');
        QDir().mkpath(folder);
        const QDir source(testsupport::fixture(QStringLiteral("people/") + it.value()));
        int n = 0;
        for (const QString &file : source.entryList({ QStringLiteral("*.jpg") }, QDir::Files)) {
            const cv::Mat photo = cv::imread(source.filePath(file).toStdString());
            // An unreadable photo is dropped before detection sees it. A successful detection also
            // leaves its aligned face in the processor, where the write below fetches it, so no
            // other detection may come in between.
            if (photo.empty() || !processor.detectSingle(photo).success)
                continue;
            // The number grows only for saved faces: when the second of three photos is skipped,
            // the files are still 1.png and 2.png, without a gap.
            cv::imwrite(QStringLiteral("%1%2.png").arg(folder).arg(++n).toStdString(),
                        processor.getLastAlignedFace());
        }
        QFile name(folder + it.value() + QStringLiteral(".name"));
        // Opening for writing creates the file, and nothing is put into it: the person's name is
        // carried by the file name alone, as in "a.name".
        name.open(QIODevice::WriteOnly);
        ids.insert(it.value(), index);
    }
    return ids;
}

// A missing file reads as an empty string, so a retrying comparison can poll a file that has not
// been written yet.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus _data. The helpers are ordinary methods, so they are not run as tests themselves.
class TestProjectWalk final : public QObject
{
    Q_OBJECT

private slots:
    void walk();
    void recentVideo_data();
    void recentVideo();
    void batchClosedDuringAPass_data();
    void batchClosedDuringAPass();

private:
    void shot(QWidget *widget, const QString &step);
    void languages();
};

// Shared by both _data slots. The column name must match the one QFETCH asks for, and each row
// makes the test run once more in that language.
void TestProjectWalk::languages()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("ru_RU") << QStringLiteral("ru_RU");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

void TestProjectWalk::shot(QWidget *widget, const QString &step)
{
    // Lets pending layout and paint events run before the grab. Other timers fire here too,
    // including waiting onNextModal looks.
    QTest::qWait(150);
    QDir().mkpath(QStringLiteral(SORVEX_SCREENSHOT_DIR));
    // QVERIFY returns from this helper only: a failed save marks the test as failed, but the
    // calling test goes on to its next line.
    QVERIFY(widget->grab().save(QStringLiteral(SORVEX_SCREENSHOT_DIR "/project-%1.png").arg(step)));
}

void TestProjectWalk::walk()
{
    // Set before the window is built, since the menu title checked further down is the Russian
    // one.
    QVERIFY(LanguageContext::setLanguage(QStringLiteral("ru_RU")));
    // The classifier's model files lie beside the program, as in the installed program.
    QVERIFY(QDir::setCurrent(QStringLiteral(SORVEX_BIN_DIR)));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Проект"));
    QVERIFY(QDir().mkpath(project));
    // The people are on disk before the window exists, and the returned indexes are what the .id
    // files are compared with at the end.
    const QMap<QString, int> ids = makeDatabase(settingsFolder() + QStringLiteral("Database/"));
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        qInfo("person %s is %d", qPrintable(it.key()), it.value());
    SorvexSettings::instance()->setGraphicSmoothing(1);

    SorvexMainWindow window;
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The scores in the log tell, when a clip names the wrong person, how far it missed.
    FaceIdentifierThread *identification = SorvexModel::faceIdentifierThread();
    QVERIFY(identification);
    // With this object as context, a signal emitted on another thread is delivered on the test's
    // thread, whenever a wait below turns the event loop.
    connect(identification, &FaceIdentifierThread::faceIdentified, this,
            [identification](const QMap<int, int> &scores, bool valid) {
                QStringList line;
                for (auto it = scores.cbegin(); it != scores.cend(); ++it)
                    line << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
                // The thread may have no identifier at that moment; the log then shows -1 as the
                // threshold.
                const FaceIdentifier *identifier = identification->identifier();
                qInfo("identification scores %s%s, threshold %d",
                      qPrintable(line.join(QStringLiteral(", "))), valid ? "" : " (no face)",
                      identifier ? identifier->threshold() : -1);
            });

    // File, create project: choose the empty folder; the empty project asks for files at once.
    const QString clips = testsupport::fixture(QStringLiteral("clips"));
    const QStringList names { QStringLiteral("a-expressions.mp4"),
                              QStringLiteral("b-neutral-happy.mkv"), QStringLiteral("c-roll.avi"),
                              QStringLiteral("noface.mp4") };
    // All answers are queued before the action is triggered, because trigger() returns only after
    // the whole chain of dialogs has closed.
    onNextModal<QFileDialog>([project](QFileDialog *dialog) {
        dialog->setDirectory(project);
        dialog->selectFile(project);
        // QFileDialog makes accept() protected while QDialog has it public. The call is virtual,
        // so the file dialog's own handling still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    bool asked = false;
    onNextModal<QMessageBox>([&](QMessageBox *box) {
        asked = true;
        shot(box, QStringLiteral("1-empty-question"));
        // Queued only now, when the first file dialog has been answered. Queued next to that one,
        // both answers would be waiting for the same type and could take the same dialog.
        onNextModal<QFileDialog>([clips, names](QFileDialog *dialog) {
            dialog->setDirectory(clips);
            // Several files go into the name field as quoted names parted by spaces, such as
            // "a-expressions.mp4" "b-neutral-happy.mkv". The field with this object name exists in
            // Qt's own dialog, not in a native one.
            QStringList quoted;
            for (const QString &name : names)
                quoted << QLatin1Char('"') + name + QLatin1Char('"');
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(quoted.join(QLatin1Char(' ')));
            static_cast<QDialog *>(dialog)->accept();
        });
        onNextModal<ImportSettingsDialog>([this](ImportSettingsDialog *import) {
            shot(import, QStringLiteral("2-import-mode"));
            // The button shows translated text, so the search key goes through the same
            // translation context as the dialog.
            buttonWithText(import, QCoreApplication::translate("ImportSettingsDialog", "Ok"))
                ->click();
        });
        // Clicked last, so that both answers are waiting before the box closes and the next
        // dialogs open.
        box->button(QMessageBox::Yes)->click();
    });
    window.mainMenu()->createProjectAction()->trigger();
    // Guards against a project that was created without the question: the answers would then never
    // have run.
    QVERIFY(asked);

    auto *tab = qobject_cast<BatchProcessingWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    QCOMPARE(tab->title(), project);
    QCOMPARE(tab->allVideos().size(), 4);
    for (const QString &name : names) {
        const QString video =
            BatchProcessingWidget::importTarget(project, clips + QLatin1Char('/') + name);
        QVERIFY2(QFileInfo::exists(video), qPrintable(video));
        QVERIFY(tab->item(video));
    }
    // The source clip must still be in place, which shows that the import copied and did not move.
    QVERIFY(QFileInfo::exists(clips + QStringLiteral("/noface.mp4")));
    QVERIFY(tab->startButton()->isVisible());
    QCOMPARE(window.menuBar()->actions().at(1)->text(), QStringLiteral("Проект"));
    shot(&window, QStringLiteral("3-imported"));

    // Start, with the merge into one table on: the window is disabled through the passes,
    // each item shows its progress.
    SorvexSettings::instance()->setBatchToOneFile(true);
    // Set up before the click, so that a signal sent early is counted too.
    QSignalSpy finished(tab, &BatchProcessingWidget::batchFinished);
    tab->startButton()->click();
    QVERIFY(!window.isEnabled());
    // The lambda is called anew on each retry and is satisfied by one video whose bar is visible
    // and past 20, so the picture shows a run well under way.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString &video : tab->allVideos())
                if (tab->item(video)->progressBar()->isVisible() &&
                    tab->item(video)->progressBar()->value() > 20)
                    return true;
            return false;
        }(),
        60000);
    shot(&window, QStringLiteral("4-running"));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 600000);
    QVERIFY(window.isEnabled());

    // Expected rows per clip, one for each frame whether or not it has a face: noface.mp4 still
    // gives 100. Together they make 300 + 360 + 200 + 100 = 960, the size of the merged table
    // below.
    const QMap<QString, int> frames { { QStringLiteral("a-expressions.mp4"), 300 },
                                      { QStringLiteral("b-neutral-happy.mkv"), 360 },
                                      { QStringLiteral("c-roll.avi"), 200 },
                                      { QStringLiteral("noface.mp4"), 100 } };
    for (const QString &name : names) {
        const QString video =
            BatchProcessingWidget::importTarget(project, clips + QLatin1Char('/') + name);
        const FaceDetectionCSV table(video + QStringLiteral(".sorvex.csv"));
        QCOMPARE(table.count(), frames.value(name));
        const QFileInfo info(video);
        // Only the last suffix is cut, so a-expressions.mp4 leads to a-expressions_neutralFace.png
        // in the same folder. The picture is expected for the clip without a face as well.
        QVERIFY2(QFileInfo::exists(info.path() + QLatin1Char('/') + info.completeBaseName() +
                                   QStringLiteral("_neutralFace.png")),
                 qPrintable(video));
        SourceItemWidget *item = tab->item(video);
        QVERIFY(item->infoLabel()->isVisible());
        QVERIFY(item->infoLabel()->text().endsWith(QStringLiteral(" fps")));
        QVERIFY(!item->progressBar()->isVisible());
    }
    // Each clip of a person names that person; the clip without a face gets no identity.
    for (const QString &name : names.mid(0, 3)) {
        const QString video =
            BatchProcessingWidget::importTarget(project, clips + QLatin1Char('/') + name);
        // The first letter of the clip is the person: "a-expressions.mp4" gives "a", whose index
        // in the database is the expected file content.
        const QString expected = QString::number(ids.value(name.left(1)));
        // Retried because the identity may arrive after batchFinished. The file must hold the bare
        // number, since even a trailing line break would fail the comparison.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(video + QStringLiteral(".id")), expected, 60000);
    }
    // Looked at only after the three other identities have arrived.
    QVERIFY(!QFileInfo::exists(project + QStringLiteral("/noface/noface.mp4.id")));

    // "overall.csv" holds every video's rows, in the listing order, numbered on.
    const FaceDetectionCSV overall(project + QStringLiteral("/overall.csv"));
    QList<qint64> timestamps;
    for (const QString &video : BatchProcessingWidget::scanVideos(project)) {
        const FaceDetectionCSV table(video + QStringLiteral(".sorvex.csv"));
        for (int row = 0; row < table.count(); ++row)
            timestamps << table.detectionAt(row).timestamp;
    }
    QCOMPARE(overall.count(), 960);
    // Also guards the loop below, which reads timestamps at every row number up to 959.
    QCOMPARE(timestamps.size(), 960);
    for (int row = 0; row < overall.count(); ++row) {
        const FaceDetection detection = overall.detectionAt(row);
        // Frames are renumbered across the videos while timestamps stay as in the single tables.
        // If a 300-row video comes first, the next video's first row has frame 300 but still its
        // own first timestamp.
        QCOMPARE(detection.frame, row);
        QCOMPARE(detection.timestamp, timestamps.at(row));
    }
    // The settings object outlives this test, so the merge is switched off again for the tests
    // that follow.
    SorvexSettings::instance()->setBatchToOneFile(false);
    // After the batch the start button may remain only while some video is still current.
    QVERIFY(!tab->startButton()->isVisible() || !tab->currentVideo().isEmpty());
    shot(&window, QStringLiteral("5-done"));

    // One video in the detail view.
    const QString shown =
        BatchProcessingWidget::importTarget(project, clips + "/a-expressions.mp4");
    QTest::mouseClick(tab->item(shown), Qt::LeftButton);
    QVERIFY(tab->detailView());
    QCOMPARE(tab->detailView()->title(), shown);
    QCOMPARE(tab->detailView()->table()->count(), 300);
    window.resize(1600, 1000);
    shot(&window, QStringLiteral("6-detail"));
}

void TestProjectWalk::recentVideo_data()
{
    languages();
}

// A recent entry that is a single video, opened from the start page, is a project of that one
// video: it is listed, the batch analyses it and the detail view shows it.
void TestProjectWalk::recentVideo()
{
    QFETCH(QString, language);
    QVERIFY(LanguageContext::setLanguage(language));
    QVERIFY(QDir::setCurrent(QStringLiteral(SORVEX_BIN_DIR)));
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("a-expressions.mp4"));
    // Works on a copy because the results are written beside the video, which would otherwise be
    // the fixture folder.
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("clips/a-expressions.mp4")), video));
    SorvexSettings::instance()->setGraphicSmoothing(1);
    SorvexSettings::instance()->setVisibleHeaders(QStringLiteral("empty"));
    // Added before the window is built, as the start page's list is read as soon as the window
    // shows.
    SorvexSettings::instance()->addRecentSource(video);

    SorvexMainWindow window;
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QListWidget *list = window.startTab()->list();
    QListWidgetItem *entry = nullptr;
    // Entries are matched by the full path in their user data, so other recent sources in the list
    // do not matter.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == video)
            entry = list->item(i);
    QVERIFY(entry);
    // The item's rectangle is in viewport coordinates, so it must be scrolled into view before the
    // click point is taken.
    list->scrollToItem(entry);
    const QPoint at = list->visualItemRect(entry).center();
    // An item view accepts a double click only on an item that was pressed before, hence the plain
    // click first. Both go to the viewport, which receives the mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    auto *tab = qobject_cast<BatchProcessingWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    QCOMPARE(tab->title(), video);
    QCOMPARE(tab->allVideos(), QStringList { video });
    QVERIFY(tab->item(video));
    QVERIFY(tab->startButton()->isVisible());

    QSignalSpy finished(tab, &BatchProcessingWidget::batchFinished);
    tab->startButton()->click();
    // The limit is stretched on slow builds: a slowdown of 3 would turn five minutes into fifteen.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 300000 * testsupport::slowdown());
    QCOMPARE(FaceDetectionCSV(video + QStringLiteral(".sorvex.csv")).count(), 300);
    QTest::mouseClick(tab->item(video), Qt::LeftButton);
    QVERIFY(tab->detailView());
    QCOMPARE(tab->detailView()->title(), video);
    QCOMPARE(tab->detailView()->table()->count(), 300);
    // The frame picture may come some time after the click, so this check retries where the ones
    // above compare at once.
    QTRY_VERIFY(!tab->detailView()->faceViewer()->shownImage().isNull());
    shot(&window, QStringLiteral("20-recent-video-") + language);
}

void TestProjectWalk::batchClosedDuringAPass_data()
{
    languages();
}

// The window closed while the batch analyses a long clip: the rows analysed so far are kept,
// and the reopened project shows the video as partly analysed.
void TestProjectWalk::batchClosedDuringAPass()
{
    QFETCH(QString, language);
    QVERIFY(LanguageContext::setLanguage(language));
    QVERIFY(QDir::setCurrent(QStringLiteral(SORVEX_BIN_DIR)));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("closed"));
    const QString video = project + QStringLiteral("/long/long.mp4");
    QVERIFY(QDir().mkpath(QFileInfo(video).path()));
    // Five rounds of the fixture clip: 1,500 frames.
    QString errors;
    // A loop count of 4 means four repeats after the first play, so 5 x 300 = 1500 frames. The
    // clip has to be long enough for the window to close in the middle of the pass.
    QVERIFY2(testsupport::runFfmpeg(
                 { "-stream_loop", "4", "-i",
                   testsupport::fixture(QStringLiteral("clips/a-expressions.mp4")), "-frames:v",
                   "1500", "-c:v", "libx264", "-pix_fmt", "yuv420p", video },
                 &errors),
             qPrintable(errors));
    SorvexSettings::instance()->setGraphicSmoothing(1);
    SorvexSettings::instance()->setVisibleHeaders(QStringLiteral("empty"));
    const QString results = video + QStringLiteral(".sorvex.csv");
    {
        // The block ends the window's life before the table is read, so the count below is taken
        // after its destructor has run.
        SorvexMainWindow window;
        window.resize(1600, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openProject(project);
        auto *tab = qobject_cast<BatchProcessingWidget *>(window.tabWidget()->currentWidget());
        QVERIFY(tab);
        // A video without a table becomes the current one as soon as the project opens; the
        // reopened project below expects the opposite.
        QCOMPARE(tab->currentVideo(), video);
        tab->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab->item(video)->progressBar()->value() >= 15,
                                 120000 * testsupport::slowdown());
        shot(&window, QStringLiteral("21-batch-closing-") + language);
        window.close();
    }
    const int stored = FaceDetectionCSV(results).count();
    qInfo("%d rows of 1500 kept", stored);
    // The lower bound shows that rows analysed before the closing reached the disk, the upper one
    // that the pass was really cut short. Both ends are loose because the exact stopping frame
    // depends on the machine.
    QVERIFY2(stored >= 100 && stored < 1500, qPrintable(QString::number(stored)));

    // A new window knows the project only from its files, so what it shows must come from the
    // stored table.
    SorvexMainWindow window;
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openProject(project);
    auto *tab = qobject_cast<BatchProcessingWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    // The video has its table: it is not queued again; its view offers to complete it.
    QVERIFY(tab->queue().isEmpty());
    QVERIFY(tab->currentVideo().isEmpty());
    QTest::mouseClick(tab->item(video), Qt::LeftButton);
    QVERIFY(tab->detailView());
    QCOMPARE(tab->detailView()->table()->count(), stored);
    // The source text of this button is Russian, so it is the lookup key in both languages; under
    // en_US the translation is what gets compared.
    QCOMPARE(tab->detailView()->lowAccuracyButton()->text(),
             QCoreApplication::translate("VideoAnalysisWidget", "Низкая точность данных"));
    shot(&window, QStringLiteral("22-batch-closed-reopened-") + language);
}

// Creates a full QApplication, which the widgets need.
QTEST_MAIN(TestProjectWalk)
#include "tst_projectwalk.moc"
