/*
 * Drives the main window and its menus from outside, as a user or the settings would, and checks
 * the tabs, menus, message boxes and stored settings that result. Qt Test calls the private slots
 * in the order they are declared, and init() runs before each test and each data row. The tests
 * share one settings object, one temporary folder and the language of the process, so a test that
 * changes one of these either sets what it needs first or puts it back at its end. Modal boxes and
 * dialogs block the call that opens them, so the helpers that answer them are timers started
 * before that call. Widgets are checked through their public state or through the pixels of a
 * grabbed image.
 */
#include "afecamerawidget.h"
#include "afeprocessingthread.h"
#include "applook.h"
#include "autorunhelper.h"
#include "baseanalysiswidget.h"
#include "camerawatcher.h"
#include "facedetectioncsv.h"
#include "languagecontext.h"
#include "mainmenu.h"
#include "pixelcontrast.h"
#include "progressdialog.h"
#include "propertylistcontrol.h"
#include "sorvexmainwindow.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "starttab.h"
#include "tab.h"
#include "testsupport.h"
#include "viewmenu.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaProperty>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

namespace {

// A tab with two menus of its own, whose title can change after it was shown.
class MenuTab : public Tab
{
public:
    // The title serves as the key under which the tests register the tab, and as the source of its
    // label.
    explicit MenuTab(const QString &title) { setTitle(title); }
    // Changes the title without telling the window, so the title and the key the tab was added
    // under can differ.
    void rename(const QString &title) { setTitle(title); }
    // Makes two fresh menus on each call and hands them out without deleting them here. The caller
    // takes over their lifetime.
    QList<QMenu *> menus() override
    {
        QList<QMenu *> list { new QMenu("Project"), new QMenu("Extra") };
        // Guarded pointers are kept as well, so a test can tell later whether the window has
        // deleted the menus.
        made << list.at(0) << list.at(1);
        return list;
    }
    // Grows by two with each call of menus(). An entry turns null when its menu is deleted.
    QList<QPointer<QMenu>> made;
};

// Lists the texts in the order of the menu bar, so a comparison with a list checks the order and
// the absence of further menus too.
QStringList menuTitles(QMainWindow &window)
{
    QStringList titles;
    for (QAction *action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

// Closes the next message box with its default or escape button, remembering its text.
void closeNextMessageBox(QString *seenText = nullptr)
{
    // Call this before the code that opens the box: that code blocks in the box's own event loop,
    // and the timer fires inside it. While no message box is active the function starts itself
    // again, so seenText must stay valid until a box has been handled.
    QTimer::singleShot(0, [seenText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            closeNextMessageBox(seenText);
            return;
        }
        if (seenText)
            *seenText = box->text();
        // Ends the modal loop with result 0, without clicking a button. The text has to be read
        // before this, while the box is still there.
        box->done(0);
    });
}

// Like closeNextMessageBox(), but it takes the answer the box offers by default. It is for
// questions whose result matters to the caller, and the box must have a default button.
void answerNextWithDefault()
{
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            answerNextWithDefault();
            return;
        }
        // A real click sets the box's clicked button, which done() would not.
        box->defaultButton()->click();
    });
}

// Sends the enter and drop events directly, so the window has handled them when this returns and
// the test can check the tabs at once.
void drop(QWidget &window, const QList<QUrl> &urls)
{
    // May live on the stack because sendEvent() is synchronous: the events point to this object,
    // and both are finished before it goes away.
    QMimeData data;
    data.setUrls(urls);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

// True when the file could be opened and the whole content was accepted. The default content makes
// a file of one byte, which is enough where only its presence counts.
bool writeFile(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A source that gives a frame: a one-frame video, or a face photograph for an image name.
bool writeMedia(const QString &path)
{
    // Lower case lets names such as "photo.Png" take the image branch. The photograph is copied
    // byte for byte whatever the image suffix, and the copy fails if the target already exists.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png" || suffix == "jpg" || suffix == "jpeg" || suffix == "bmp")
        return QFile::copy(testsupport::fixture("faces/a_neutral.jpg"), path);
    // ffmpeg picks the container from the suffix of the path, so one call serves mp4, mkv and avi
    // names.
    return testsupport::runFfmpeg({ "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v",
                                    "1", "-pix_fmt", "yuv420p", path });
}

} // namespace

// The slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. A failed check leaves its slot at once, so code after it in that slot does not run.
class TestMainWindow final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void resources();
    void flatButtonsHaveNoBox();
    void startPageAlone();
    void menuBarPerTab();
    void closeFindsTabByWidget();
    void closeSourceSlot();
    void drops();
    void closingEndsTheAnalysis();
    void closingKeepsTheCameraResults();
    void recentSources_data();
    void recentSources();
    void recentSubmenu();
    void createProject();
    void openingSlotsSelectOpenTabs();
    void settingsWindows();
    void viewMenu();
    void viewMenuFollowsSettings_data();
    void viewMenuFollowsSettings();
    void ipCamera();
    void autorunFollowsSetting();
    void languageSetting();
    void screenshots();
    void tabLabels_data();
    void tabLabels();
    void recentMenuKeepsTwenty();
    void folderDialogsStart_data();
    void folderDialogsStart();
    void unitsInRussian();
    void labelAndEditorScreenshots();
    void scrollBarHandleShows();
    void tabCloseCrossesShow();

private:
    QString folder(const QString &name);
    // One folder for the whole run, deleted with the test object. What a test writes there is
    // still present for later tests, so their subfolder names matter.
    QTemporaryDir m_dir;
    // Project tabs on empty folders ask whether to import at once; these tests say No.
    QTimer m_emptyProjectAnswer;
};

// Runs once before the first test. It prepares what the tests take for granted: a usable temporary
// folder, English texts and an answer for the empty-project question.
void TestMainWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(LanguageContext::setLanguage("en_US"));
    // The timer also fires inside the event loop of a modal box, which is how the question gets
    // answered while openProject() is still waiting for it.
    connect(&m_emptyProjectAnswer, &QTimer::timeout, this, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Translated anew on each tick, so the title matches in whichever language the running
        // test has set.
        const QString title = QCoreApplication::translate("BatchProcessingWidget", "Пустой проект");
        // Other message boxes are left alone: the tests answer those themselves and read their
        // texts.
        if (box && box->windowTitle() == title)
            box->button(QMessageBox::No)->click();
    });
    m_emptyProjectAnswer.start(20);
}

// Resets just the recent list and the language setting. Other settings keep what an earlier test
// gave them, and the running language is not touched here, so tests that switch it switch back
// themselves.
void TestMainWindow::init()
{
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setRecentSources({});
    settings->setLanguage(SorvexSettings::en_US);
}

// Creates the folder with any missing parents, so names like "recent/A" work. Asking for the same
// name again gives the same path and leaves its content alone.
QString TestMainWindow::folder(const QString &name)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(path);
    return path;
}

void TestMainWindow::resources()
{
    // A missing resource gives a null pixmap instead of an error, so each path is drawn once and
    // named in the failure message.
    for (const char *path :
         { ":/icons/folder.svg", ":/icons/camera.svg", ":/icons/settings.svg",
           ":/icons/check_circle.svg", ":/images/folder-outline.svg", ":/images/image-outline.svg",
           ":/images/file-video-outline.svg", ":/images/folder-open-outline.svg",
           ":/images/video.svg", ":/images/history.svg", ":/images/filmstrip.svg",
           ":/images/icon-folder.svg", ":/icons/tab-close.svg", ":/icons/tab-close-light.svg" })
        QVERIFY2(!QIcon(path).pixmap(24, 24).isNull(), path);
    const QPixmap splash(":/images/sorvex3-splash.png");
    QCOMPARE(splash.size(), QSize(300, 320));
    // The version is drawn in black on the splash's light band.
    QVERIFY(splash.toImage().pixelColor(280, 290).lightness() > 180);

    AppLook::apply();
    for (const char *style : { "Regular", "Italic", "Light", "LightItalic", "Bold", "BoldItalic" })
        QVERIFY(QFile::exists(QString(":/fonts/RobotoCondensed-%1.ttf").arg(style)));
    // The font files may exist and still not be registered. The family name in the database shows
    // that they were loaded, and the next check shows that the program uses them.
    QVERIFY(QFontDatabase().families().contains("Roboto Condensed"));
    QCOMPARE(QApplication::font().family(), QString("Roboto Condensed"));
    QVERIFY(qApp->styleSheet().contains("#333333"));
}

// Compares pixels of a normal button with those of two flat ones under the program's style sheet.
// One of the flat buttons has a style sheet of its own, which must not bring the box back.
void TestMainWindow::flatButtonsHaveNoBox()
{
    AppLook::apply();
    QWidget area;
    // Gives the area a plain white ground, so a flat button that paints nothing of its own reads
    // as white.
    area.setAutoFillBackground(true);
    QPalette white = area.palette();
    white.setColor(QPalette::Window, Qt::white);
    area.setPalette(white);
    auto *layout = new QHBoxLayout(&area);
    auto *plain = new QPushButton("Start", &area);
    auto *empty = new QPushButton(&area);
    empty->setFlat(true);
    // The low-accuracy notice: a flat button with its own red text.
    auto *notice = new QPushButton("Low accuracy", &area);
    notice->setFlat(true);
    notice->setStyleSheet("QPushButton { color:red }");
    for (QPushButton *button : { plain, empty, notice })
        layout->addWidget(button);
    area.resize(400, 60);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const QImage image = area.grab().toImage();
    // Turns a point inside a button into a point of the area's image. Widget coordinates are used
    // as pixels, which holds at a device pixel ratio of 1.
    const auto at = [&image](QPushButton *button, int x, int y) {
        return image.pixelColor(button->geometry().topLeft() + QPoint(x, y));
    };
    // A corner of each button, clear of its text.
    QVERIFY2(at(plain, 3, 3).lightness() < 100, qPrintable(at(plain, 3, 3).name()));
    // Lightness runs from 0 to 255: above 240 is the white ground showing through, while the
    // normal button must stay below 100.
    QVERIFY2(at(empty, 3, 3).lightness() > 240, qPrintable(at(empty, 3, 3).name()));
    QVERIFY2(at(notice, 2, 2).lightness() > 240, qPrintable(at(notice, 2, 2).name()));
    // A notice that drew nothing would pass the corner check as well, so one clearly red pixel
    // must be found to show that its text is there. The search ends at the first hit.
    bool red = false;
    for (int x = 0; x < notice->width() && !red; ++x)
        for (int y = 0; y < notice->height() && !red; ++y) {
            const QColor c = at(notice, x, y);
            red = c.red() > 180 && c.green() < 120 && c.blue() < 120;
        }
    QVERIFY(red);
}

// Checks a new window with no source open: one tab, and just the File menu, since the start page
// adds no menus.
void TestMainWindow::startPageAlone()
{
    SorvexMainWindow window;
    QCOMPARE(window.windowTitle(), QString("Sorvex ") + QStringLiteral(SORVEX_VERSION));
    QCOMPARE(window.minimumSize(), QSize(1024, 600));
    QVERIFY(window.acceptDrops());
    QCOMPARE(window.tabWidget()->count(), 1);
    QCOMPARE(window.tabWidget()->tabText(0), QString("Projects"));
    QCOMPARE(window.tabTitles(), QStringList({ "Projects" }));
    QCOMPARE(menuTitles(window), QStringList({ "File" }));

    // The start page cannot be closed.
    emit window.tabWidget()->tabCloseRequested(0);
    QCOMPARE(window.tabWidget()->count(), 1);
    QCOMPARE(window.tab("Projects"), window.startTab());
}

// Follows the menu bar through adding, leaving, showing again and closing a tab. The tab's menus
// are there only while it is the current one.
void TestMainWindow::menuBarPerTab()
{
    SorvexMainWindow window;
    auto *tab = new MenuTab(m_dir.filePath("menus.project"));
    window.addOrSelectTab(tab->title(), ":/icons/folder.svg", tab);
    // The label drops the folder and the suffix: a path ending in "menus.project" is shown as
    // "menus".
    QCOMPARE(window.tabWidget()->tabText(1), QString("menus"));
    QCOMPARE(menuTitles(window), QStringList({ "File", "Project", "Extra" }));
    // A copy of the first pair, because the tab's own list grows when its menus are made again.
    const QList<QPointer<QMenu>> first = tab->made;

    window.tabWidget()->setCurrentIndex(0);
    QCOMPARE(menuTitles(window), QStringList({ "File" }));
    // No event loop has run since the tab changed, so the old menus must have been deleted
    // directly, not at some later time.
    QVERIFY(first.at(0).isNull() && first.at(1).isNull());

    // Showing an open tab again selects it instead of adding it twice.
    window.addOrSelectTab(tab->title(), ":/icons/folder.svg", tab);
    QCOMPARE(window.tabWidget()->count(), 2);
    QCOMPARE(menuTitles(window), QStringList({ "File", "Project", "Extra" }));

    // The tab is deleted within the close request, so the raw pointer must not be used after it.
    // The guarded one turns null and proves the deletion.
    QPointer<MenuTab> watched(tab);
    emit window.tabWidget()->tabCloseRequested(1);
    QVERIFY(watched.isNull());
    QCOMPARE(window.tabWidget()->count(), 1);
    QCOMPARE(menuTitles(window), QStringList({ "File" }));
    QCOMPARE(window.tabTitles(), QStringList({ "Projects" }));
}

// The tab is registered as "before" but calls itself "after" when it is closed. Looking it up by
// its present title would miss it, so the window has to go by the widget.
void TestMainWindow::closeFindsTabByWidget()
{
    SorvexMainWindow window;
    auto *tab = new MenuTab("before");
    window.addOrSelectTab("before", QString(), tab);
    tab->rename("after");
    QPointer<MenuTab> watched(tab);
    emit window.tabWidget()->tabCloseRequested(window.tabWidget()->indexOf(tab));
    QVERIFY(watched.isNull());
    QCOMPARE(window.tabTitles(), QStringList({ "Projects" }));
}

// closeSource() takes the name a tab was opened under, here the full project path. An unknown name
// changes nothing, and the start page stays even when it is named.
void TestMainWindow::closeSourceSlot()
{
    SorvexMainWindow window;
    const QString project = folder("closing");
    window.openProject(project);
    QCOMPARE(window.tabWidget()->count(), 2);
    window.closeSource("no such tab");
    QCOMPARE(window.tabWidget()->count(), 2);
    window.closeSource(project);
    QCOMPARE(window.tabWidget()->count(), 1);
    window.closeSource("Projects");
    QCOMPARE(window.tabWidget()->count(), 1);
}

// Covers one drop of mixed kinds, the labels and the recent list it leads to, and the drop of a
// source that is already open.
void TestMainWindow::drops()
{
    SorvexMainWindow window;
    const QString base = folder("drops");
    // The upper-case and mixed-case suffixes check that the kind of a file is recognised without
    // regard to case.
    const QString video = base + "/CLIP.MP4";
    const QString image = base + "/photo.Png";
    const QString text = base + "/notes.txt";
    const QString images = folder("drops/frames");
    QVERIFY(writeMedia(video) && writeMedia(image) && writeFile(text));
    QVERIFY(writeMedia(images + "/001.jpg"));

    // A drop with no usable file leaves the start page as the only tab.
    drop(window, { QUrl::fromLocalFile(text) });
    QCOMPARE(window.tabWidget()->count(), 1);

    // Of the four addresses the video and the image folder open. The text file and the web address
    // are passed over, so the count goes from 1 to 3.
    drop(window,
         { QUrl::fromLocalFile(video), QUrl::fromLocalFile(text), QUrl("https://example.com/x.mp4"),
           QUrl::fromLocalFile(images) });
    QCOMPARE(window.tabWidget()->count(), 3);
    QVERIFY(window.tab(video));
    QVERIFY(window.tab(images));
    QCOMPARE(window.tabWidget()->tabText(1), QString("CLIP"));
    QCOMPARE(window.tabWidget()->tabText(2), QString("frames"));
    // The sources open in the order of the drop, and the last one ends up in front.
    QCOMPARE(window.tabWidget()->currentWidget(), window.tab(images));

    drop(window, { QUrl::fromLocalFile(image) });
    QCOMPARE(window.tabWidget()->tabText(3), QString("photo"));
    // Opened sources go into the recent list, newest first.
    QCOMPARE(SorvexSettings::instance()->getRecentSources(), QStringList({ image, images, video }));

    // Dropping an open source again selects its tab.
    drop(window, { QUrl::fromLocalFile(video) });
    QCOMPARE(window.tabWidget()->count(), 4);
    QCOMPARE(window.tabWidget()->currentWidget(), window.tab(video));
}

// Closes the window in the middle of a long analysis and checks three things: the worker has
// stopped, rows stop arriving, and the results file agrees with the table.
void TestMainWindow::closingEndsTheAnalysis()
{
    const QString video = folder("closing") + "/clip.mp4";
    // 3000 frames at 25 per second make a clip of two minutes, long enough for the analysis to be
    // still under way when the window is closed.
    QVERIFY(testsupport::runFfmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                                     "-frames:v", "3000", "-pix_fmt", "yuv420p", video }));
    SorvexMainWindow window;
    window.show();
    window.openSource(video);
    auto *tab = qobject_cast<BaseAnalysisWidget *>(window.tab(video));
    QVERIFY(tab);
    QTRY_VERIFY_WITH_TIMEOUT(tab->progressDialog()->isVisible(), 5000 * testsupport::slowdown());
    // Something must have been saved for the check of the file below to prove anything.
    QTRY_VERIFY_WITH_TIMEOUT(tab->table()->count() > 0, 60000 * testsupport::slowdown());
    // Results that a lagging window still has queued when it is closed.
    AfeProcessingThread *worker = SorvexModel::processingThread();
    // The late results carry frame numbers 5000 to 5099, beyond the 3000 frames of the clip.
    FaceDetection late;
    for (int i = 0; i < 100; ++i) {
        late.frame = 5000 + i;
        emit worker->frameProcessed(late);
    }
    window.close();
    // Checked right after close() with no waiting, so close() itself has to wait for the end of
    // the work.
    QVERIFY(!worker->isWorking());
    // Lets the event loop run, so that anything still queued would reach the table before its rows
    // are counted. The tab must outlive the close for this.
    QTest::qWait(200);
    QVERIFY2(tab->table()->count() < 3000, qPrintable(QString::number(tab->table()->count())));
    // The rows handled before the close are in the results file.
    QCOMPARE(FaceDetectionCSV(video + ".sorvex.csv").count(), tab->table()->count());
}

void TestMainWindow::closingKeepsTheCameraResults()
{
    // The camera tab's own worker goes on after the close: the results it has queued for the
    // tab are rows of the recording and still reach it.
    SorvexMainWindow window;
    window.show();
    window.openCamera();
    auto *camera = qobject_cast<AfeCameraWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(camera);
    // Handles what opening the camera left pending, so the count taken next is a steady starting
    // point.
    QCoreApplication::processEvents();
    const int before = camera->analysedFrames();
    // Emitting from another thread makes Qt queue the results for a receiver in this one. They are
    // not delivered until this thread runs its event loop.
    std::thread worker([camera] {
        FaceDetection result;
        for (int i = 0; i < 5; ++i)
            emit camera->worker()->frameProcessed(result);
    });
    // Joining first makes sure that the five results are queued before the close. No events are
    // handled in between, so they are still waiting when the window shuts.
    worker.join();
    window.close();
    // Runs the event loop until the queued results have been counted.
    QTRY_COMPARE(camera->analysedFrames(), before + 5);
}

// Each row gives the list before, the action, the name it acts on and the list after. Names are
// short here and become real folders in recentSources().
void TestMainWindow::recentSources_data()
{
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");

    // "twenty" holds p0 to p19 and "twentyFive" holds p0 to p24, so the last element is the oldest
    // entry.
    QStringList twenty, twentyFive, twentyAfter, twentyFiveAfter, twentyFiveWindow;
    for (int i = 0; i < 25; ++i) {
        if (i < 20)
            twenty << QString("p%1").arg(i);
        twentyFive << QString("p%1").arg(i);
    }
    twentyAfter = QStringList({ "new" }) + twenty.mid(0, 19);
    // The menu drops a single entry and does not cut down to 20: 25 entries and a new one make 26,
    // p24 goes, and 25 remain. With 20 entries, 21 become 20.
    twentyFiveAfter = QStringList({ "new" }) + twentyFive.mid(0, 24);
    twentyFiveWindow = QStringList({ "new" }) + twentyFive.mid(0, 24);

    // The window's rule (opening a source): new paths in front, no reordering, at most 25.
    QTest::newRow("window: new path in front") << QStringList({ "A", "B" }) << "window"
                                               << "C" << QStringList({ "C", "A", "B" });
    QTest::newRow("window: other case is the same path")
        << QStringList({ "C", "A", "B" }) << "window"
        << "a" << QStringList({ "C", "A", "B" });
    QTest::newRow("window: open entry keeps its place")
        << QStringList({ "A", "B", "C" }) << "window"
        << "C" << QStringList({ "A", "B", "C" });
    QTest::newRow("window: 26th drops the oldest") << twentyFive << "window"
                                                   << "new" << twentyFiveWindow;
    // The File menu's rule: moved to the front when present, one entry dropped above 20.
    QTest::newRow("menu: third entry to the front") << QStringList({ "A", "B", "C" }) << "menu"
                                                    << "C" << QStringList({ "C", "A", "B" });
    QTest::newRow("menu: case-sensitive") << QStringList({ "A" }) << "menu"
                                          << "a" << QStringList({ "a", "A" });
    QTest::newRow("menu: 20 stay 20") << twenty << "menu"
                                      << "new" << twentyAfter;
    QTest::newRow("menu: 25 stay 25") << twentyFive << "menu"
                                      << "new" << twentyFiveAfter;
    // The start page's "Remove file": every entry of the path goes.
    QTest::newRow("start page: remove all of a path") << QStringList({ "A", "B", "A" }) << "remove"
                                                      << "A" << QStringList({ "B" });
}

// Puts the initial list in the settings, carries out the row's action through the window, the menu
// or the start page, and compares the setting and both views of it.
void TestMainWindow::recentSources()
{
    QFETCH(QStringList, initial);
    QFETCH(QString, rule);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    // Creates a folder for each name, so that the entries are paths that exist. Equal names give
    // equal paths, which keeps the duplicates of a row as duplicates.
    const auto full = [this](const QStringList &names) {
        QStringList paths;
        for (const QString &name : names)
            paths << folder("recent/" + name);
        return paths;
    };
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setRecentSources(full(initial));
    SorvexMainWindow window;
    const QString target = full({ path }).first();
    if (rule == "window") {
        window.openProject(target);
    } else if (rule == "menu") {
        // Adds the path without opening a tab. It also becomes the last used folder.
        window.mainMenu()->addToRecent(target);
        QCOMPARE(settings->getLastBatchPath(), target);
    } else if (rule == "menu open") {
        window.mainMenu()->openProject(target);
        QCOMPARE(settings->getLastBatchPath(), target);
        QVERIFY(window.tab(target));
    } else {
        // "Yes" is the default button of the question.
        answerNextWithDefault();
        // removeEntry() waits for the answer to its question, hence the timer set before it. Item
        // 0 is "A", and the second "A" further down must go with it.
        window.startTab()->removeEntry(window.startTab()->list()->item(0));
    }
    QCOMPARE(settings->getRecentSources(), full(expected));
    // The start page follows the list at once.
    QCOMPARE(window.startTab()->list()->count(), expected.size());
    // The submenu shows as many as the menu keeps, and "Clear recent".
    QCOMPARE(window.mainMenu()->recentMenu()->actions().size(), qMin(expected.size(), 20) + 1);
}

// Uses the submenu as a user would: checks its entries, opens one, then clears the list.
void TestMainWindow::recentSubmenu()
{
    // The "&" in the name has to be doubled in the action's text or it would mark a shortcut. The
    // comparison below turns the doubled one back.
    const QString a = folder("sub/a&b");
    const QString b = folder("sub/b");
    SorvexSettings::instance()->setRecentSources({ a, b });
    SorvexMainWindow window;
    QMenu *recent = window.mainMenu()->recentMenu();
    // Two paths and the clearing entry.
    QCOMPARE(recent->actions().size(), 3);
    QCOMPARE(recent->actions().at(0)->text().replace("&&", "&"), a);
    QCOMPARE(recent->actions().at(2)->text(), QString("Clear recent"));
    QCOMPARE(window.startTab()->list()->count(), 2);

    // Path b is already in the list, so opening it does not move it, and "Clear recent" is still
    // at index 2 for the next step.
    recent->actions().at(1)->trigger();
    QVERIFY(window.tab(b));
    QCOMPARE(window.tabWidget()->currentWidget(), window.tab(b));

    recent->actions().at(2)->trigger();
    QCOMPARE(SorvexSettings::instance()->getRecentSourcesString(), QString());
    // An empty list has no clearing entry either, so the submenu holds 0 actions and not 1.
    QCOMPARE(recent->actions().size(), 0);
    QCOMPARE(window.startTab()->list()->count(), 0);
}

// Goes through three cases in turn: no path, a folder in use, and an empty folder. The first two
// must leave the tabs, the last used folder and the signal count as they were.
void TestMainWindow::createProject()
{
    SorvexSettings *settings = SorvexSettings::instance();
    SorvexMainWindow window;
    QSignalSpy rebuilt(window.mainMenu(), &MainMenu::rebuildProjects);
    const QString before = settings->getLastBatchPath();

    window.mainMenu()->createProject(QString());
    QCOMPARE(window.tabWidget()->count(), 1);
    QCOMPARE(settings->getLastBatchPath(), before);

    const QString busy = folder("create/busy");
    // A single dot file is enough for the folder to count as not empty.
    QVERIFY(writeFile(busy + "/.hidden"));
    QString message;
    // Has to be set up first, because createProject() does not return until the message is closed.
    closeNextMessageBox(&message);
    window.mainMenu()->createProject(busy);
    QCOMPARE(message, QString("The folder already holds files. Choose or create an empty folder!"));
    QCOMPARE(window.tabWidget()->count(), 1);
    QCOMPARE(rebuilt.count(), 0);

    const QString fresh = folder("create/fresh");
    window.mainMenu()->createProject(fresh);
    QCOMPARE(window.tabWidget()->count(), 2);
    QCOMPARE(window.tabWidget()->currentWidget(), window.tab(fresh));
    QCOMPARE(settings->getRecentSources().value(0), fresh);
    QCOMPARE(settings->getLastBatchPath(), fresh);
    // The spy has watched since the start of the test, so one signal in total means that the
    // refused calls sent none.
    QCOMPARE(rebuilt.count(), 1);
    // The start page keeps the full path of a row in its user data, apart from the text it shows.
    QCOMPARE(window.startTab()->list()->item(0)->data(Qt::UserRole).toString(), fresh);
}

// Opening a camera or a project a second time must bring its tab to the front and not add another.
// Paths that cannot be opened properly are checked after that.
void TestMainWindow::openingSlotsSelectOpenTabs()
{
    SorvexMainWindow window;
    window.mainMenu()->cameraAction()->trigger();
    QCOMPARE(window.tabWidget()->count(), 2);
    QCOMPARE(window.tabWidget()->tabText(1), QString("Camera"));
    window.openCamera();
    QCOMPARE(window.tabWidget()->count(), 2);

    const QString project = folder("twice");
    window.openProject(project);
    window.tabWidget()->setCurrentIndex(0);
    window.openProject(project);
    // The start page, the camera and the project make three tabs, although the project was opened
    // twice.
    QCOMPARE(window.tabWidget()->count(), 3);
    QCOMPARE(window.tabWidget()->currentWidget(), window.tab(project));

    // A project path that does not exist opens (its tab says so) but is not remembered.
    const QString missing = m_dir.filePath("never-made");
    window.openProject(missing);
    QVERIFY(window.tab(missing));
    QVERIFY(!SorvexSettings::instance()->getRecentSources().contains(missing));

    // An unreadable source gives a message and no tab.
    QString message;
    closeNextMessageBox(&message);
    window.openSource(m_dir.filePath("never.mp4"));
    QCOMPARE(message, "Error while opening\n" + m_dir.filePath("never.mp4"));
    QVERIFY(!window.tab(m_dir.filePath("never.mp4")));
}

void TestMainWindow::settingsWindows()
{
    SorvexMainWindow window;
    // Each call makes a window of its own. Guarded pointers are used because closing a window may
    // delete it.
    QPointer<QWidget> first = window.mainMenu()->openSettingsWindow();
    QPointer<QWidget> second = window.mainMenu()->openSettingsWindow();
    QVERIFY(first && second && first != second);
    QVERIFY(first->isWindow() && first->isVisible());
    QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(first->minimumSize(), QSize(500, 400));
    auto *editor = first->findChild<PropertyListControl *>();
    QVERIFY(editor);
    QVERIFY(editor->shownProperties().contains("GraphicHeight"));
    // The recent list is a setting too, but it is kept in its own menu and not offered for
    // editing.
    QVERIFY(!editor->shownProperties().contains("RecentSourcesString"));
    first->close();
    QVERIFY(second->isVisible());
}

// Changes the menu's controls and reads the settings, the direction opposite to
// viewMenuFollowsSettings().
void TestMainWindow::viewMenu()
{
    SorvexSettings *settings = SorvexSettings::instance();
    // Set before the menu is made, so that its first state is known: the box checked and the
    // height at 50.
    settings->setShowFaceBox(true);
    settings->setGraphicHeight(50);
    ViewMenu menu;
    QCOMPARE(menu.smoothingBox()->minimum(), 1);
    QCOMPARE(menu.smoothingBox()->maximum(), 10);
    QCOMPARE(menu.heightBox()->minimum(), 20);
    QCOMPARE(menu.heightBox()->maximum(), 200);
    QCOMPARE(menu.heightBox()->suffix(), QString("px"));
    QCOMPARE(menu.heightBox()->value(), 50);

    // The spin box limits the value before it is stored: 500 becomes 200 here, and 0 becomes 1 for
    // the smoothing below.
    menu.heightBox()->setValue(500);
    QCOMPARE(settings->getGraphicHeight(), 200);
    menu.smoothingBox()->setValue(0);
    QCOMPARE(settings->getGraphicSmoothing(), 1);

    QSignalSpy boxChanged(settings, &SorvexSettings::changedShowFaceBox);
    QAction *faceBox = menu.checkBox("ShowFaceBox");
    QVERIFY(faceBox && faceBox->isCheckable() && faceBox->isChecked());
    faceBox->trigger();
    QCOMPARE(settings->getShowFaceBox(), false);
    QCOMPARE(boxChanged.count(), 1);

    QCOMPARE(menu.eyeTrackingMenu()->actions().size(), 3);
    // trigger() flips a check box, so this part counts on both settings being off when it starts.
    QAction *shadow = menu.checkBox("ShowShadowMap");
    QAction *tracking = menu.checkBox("ShowEyeTracking");
    shadow->trigger();
    tracking->trigger();
    // Not exclusive: both stay on.
    QVERIFY(settings->getShowShadowMap() && settings->getShowEyeTracking());
    QVERIFY(shadow->isChecked() && tracking->isChecked());
}

// Each value differs from what the test sets first, for example 120 against a height of 50. With
// equal values nothing would change and no signal would come.
void TestMainWindow::viewMenuFollowsSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("height") << "GraphicHeight" << QVariant(120);
    QTest::newRow("smoothing") << "GraphicSmoothing" << QVariant(7);
    QTest::newRow("check box") << "ShowFacePoints" << QVariant(false);
    QTest::newRow("eye-tracking check box") << "ShowFixations" << QVariant(true);
}

// A change made elsewhere (the settings editor) shows in an open menu, and showing it writes
// nothing back.
void TestMainWindow::viewMenuFollowsSettings()
{
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setGraphicHeight(50);
    settings->setGraphicSmoothing(2);
    settings->setShowFacePoints(true);
    settings->setShowFixations(false);
    ViewMenu menu;
    // Asks for a check box of that name first. The two numbers have none, so they are read from
    // their spin boxes.
    auto shown = [&menu, &setting]() -> QVariant {
        if (QAction *box = menu.checkBox(setting))
            return box->isChecked();
        return setting == "GraphicHeight" ? menu.heightBox()->value()
                                          : menu.smoothingBox()->value();
    };
    QVERIFY(shown() != value);

    // The row gives the setting by name, so its change signal is found through the property's
    // description instead of being written out for each row.
    const QMetaObject *meta = settings->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(qPrintable(setting)));
    const QByteArray signal = "2" + property.notifySignal().methodSignature(); // as SIGNAL()
    QSignalSpy changed(settings, signal.constData());
    // A wrong signature would leave the spy empty without an error, and the count below would mean
    // nothing.
    QVERIFY(changed.isValid());
    QVERIFY(settings->setValue(setting, value));
    QCOMPARE(shown(), value);
    QCOMPARE(settings->getValue(setting), value);
    QCOMPARE(changed.count(), 1);
}

// The IP camera is listed for as long as a window exists and the setting is on. The inner blocks
// end the window's life before the list is checked again.
void TestMainWindow::ipCamera()
{
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setEnableIpCamera(true);
    {
        SorvexMainWindow window;
        QCOMPARE(CameraWatcher::Instance()->count(), 1);
        QCOMPARE(CameraWatcher::Instance()->getCameraNameByIndex(0), QString("IP Camera"));
    }
    QCOMPARE(CameraWatcher::Instance()->count(), 0);
    settings->setEnableIpCamera(false);
    {
        SorvexMainWindow window;
        QCOMPARE(CameraWatcher::Instance()->count(), 0);
    }
    // Leaves the setting on for the tests that follow.
    settings->setEnableIpCamera(true);
}

// Checks the setting and the system's autostart entry against each other, first at the window's
// start and then on a change while it is open.
void TestMainWindow::autorunFollowsSetting()
{
    SorvexSettings *settings = SorvexSettings::instance();
    QVERIFY(!AutorunHelper::isThisAppInAutorun());
    // Changed while no window exists, so no entry is written and the setting disagrees with the
    // system when the window starts.
    settings->setStartWithWindows(true);
    SorvexMainWindow window;
    // The system's state wins at start, and bringing the setting in step writes nothing.
    QCOMPARE(settings->getStartWithWindows(), false);
    QVERIFY(!QFile::exists(AutorunHelper::entryPath()));

    // The window is there now, so the same change does create the entry.
    settings->setStartWithWindows(true);
    QVERIFY(AutorunHelper::isThisAppInAutorun());
    QVERIFY(AutorunHelper::entryPath().endsWith("/autostart/" +
                                                QCoreApplication::applicationName() + ".desktop"));
    // Also removes the file again, so the run leaves no autostart entry behind.
    settings->setStartWithWindows(false);
    QVERIFY(!AutorunHelper::isThisAppInAutorun());
}

// Sets the stored language and the running one apart, then changes the setting in an open window.
// The change takes effect after a restart, so the window must tell the user and stay as it is.
void TestMainWindow::languageSetting()
{
    SorvexSettings *settings = SorvexSettings::instance();
    QVERIFY(LanguageContext::setLanguage("en_US"));
    settings->setLanguage(SorvexSettings::ru_RU);
    {
        // The running language wins at start, without a message.
        SorvexMainWindow window;
        QCOMPARE(settings->getLanguage(), SorvexSettings::en_US);
        window.show();
        window.openProject(folder("language/project"));
        QCOMPARE(menuTitles(window), QStringList({ "File", "Project", "View" }));

        // Chosen in a settings window, which stays on top of the others.
        QWidget *settingsWindow = window.mainMenu()->openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settingsWindow));
        settingsWindow->activateWindow();
        // The message is expected over the active window, so the settings window has to be active
        // before the language is changed.
        QTRY_COMPARE(QApplication::activeWindow(), settingsWindow);
        QString message;
        QString stored;
        QWidget *over = nullptr;
        bool onTop = false;
        // closeNextMessageBox() passes on just the text. This timer also reads the parent, the
        // flags and the settings file while the box is open.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A text that is already filled in marks the first box as handled, so a later one
            // cannot overwrite what was read.
            if (!box || !message.isEmpty())
                return;
            message = box->text();
            over = box->parentWidget();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            // Read before the box is closed: finding the new language in the file shows that it
            // was stored before the message was answered.
            QFile file(settingsFile());
            if (file.open(QIODevice::ReadOnly))
                stored = QString::fromUtf8(file.readAll());
            box->done(0);
        });
        answer.start(10);
        settings->setLanguage(SorvexSettings::ru_RU);
        QTRY_VERIFY(!message.isEmpty());
        // Told in the new language, over the settings window and on top like it, with the
        // choice already stored.
        QCOMPARE(message, QString::fromUtf8("Язык будет изменён после перезапуска программы"));
        QCOMPARE(over, settingsWindow);
        QVERIFY(onTop);
        QVERIFY(stored.contains("<Language>ru_RU</Language>"));
        // The running window keeps its language wholly, also in the tab menus that are made
        // anew on each change of tab.
        QCOMPARE(LanguageContext::currentLanguage(), QString("en_US"));
        // Leaving the tab and coming back makes its menus again, which is where texts in the new
        // language would slip in.
        window.tabWidget()->setCurrentIndex(0);
        window.tabWidget()->setCurrentIndex(1);
        QCOMPARE(menuTitles(window), QStringList({ "File", "Project", "View" }));
        delete settingsWindow;
    }
    // Both the running language and the setting are put back for later tests.
    QVERIFY(LanguageContext::setLanguage("en_US"));
    settings->setLanguage(SorvexSettings::en_US);
    QTest::qWait(50);
}

// Saves pictures of the window and its File menu in both languages, with a few checks that the
// expected content is in them.
void TestMainWindow::screenshots()
{
    // Three recent projects with a few videos each.
    QStringList projects;
    const QStringList sources { "testsrc", "smptebars", "rgbtestsrc" };
    for (int p = 0; p < 3; ++p) {
        const QString project = folder(QString("screens/Interview %1").arg(p + 1));
        // Project p gets p + 1 videos, and the pattern shifts with both numbers. For p = 2 the
        // videos use patterns 2, 0 and 1, so neighbours look different.
        for (int v = 0; v <= p; ++v)
            QVERIFY(testsupport::runFfmpeg(
                { "-f", "lavfi", "-i", sources.at((p + v) % 3) + "=size=320x240:rate=5",
                  "-frames:v", "2", "-c:v", "mpeg4", project + QString("/take%1.avi").arg(v) }));
        // Put in front, so the list runs from "Interview 3" down to "Interview 1".
        projects.prepend(project);
    }
    QDir().mkpath(SORVEX_SCREENSHOT_DIR);
    AppLook::apply();
    for (const QString &language : { QString("ru_RU"), QString("en_US") }) {
        // Switched before the window is made, because an open window keeps the language it started
        // with.
        QVERIFY(LanguageContext::setLanguage(language));
        SorvexSettings::instance()->setRecentSources(projects);
        SorvexMainWindow window;
        window.resize(1024, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.startTab()->list()->count(), 3);
        QCOMPARE(menuTitles(window).value(0),
                 language == "ru_RU" ? QString::fromUtf8("Файл") : QString("File"));
        QTest::qWait(50);
        const QString file = QString(SORVEX_SCREENSHOT_DIR) + "/mainwindow-" + language + ".png";
        QVERIFY(window.grab().save(file));
        qInfo("screenshot %s", qPrintable(file));

        QMenu *menu = window.mainMenu();
        // popup() returns at once where exec() would block, so the open menu can be grabbed here.
        menu->popup(window.mapToGlobal(QPoint(0, window.menuBar()->height())));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QString menuFile = QString(SORVEX_SCREENSHOT_DIR) + "/filemenu-" + language + ".png";
        QVERIFY(menu->grab().save(menuFile));
        menu->close();
    }
    // init() resets only the setting, so the running language has to be put back here.
    QVERIFY(LanguageContext::setLanguage("en_US"));
}

namespace {

// The text a label shows: a doubled "&" is one "&"; a single one marks the next character
// as the mnemonic and is not shown.
QString shownText(const QString &label)
{
    QString shown;
    for (int i = 0; i < label.size(); ++i) {
        if (label.at(i) == '&' && i + 1 < label.size())
            ++i;
        shown += label.at(i);
    }
    return shown;
}

} // namespace

// The label column is what the user should read. Files lose their last suffix only, so
// "take.v2.avi" becomes "take.v2", while folders and projects keep their dots.
void TestMainWindow::tabLabels_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("project with &") << "project" << QString::fromUtf8("Проект & тест 1")
                                    << QString::fromUtf8("Проект & тест 1");
    QTest::newRow("project with a dot") << "project"
                                        << "My project v2.0"
                                        << "My project v2.0";
    QTest::newRow("folder with a dot") << "folder"
                                       << "frames.v2"
                                       << "frames.v2";
    QTest::newRow("file with &") << "file" << QString::fromUtf8("клип & видео.mkv")
                                 << QString::fromUtf8("клип & видео");
    QTest::newRow("file with two dots") << "file"
                                        << "take.v2.avi"
                                        << "take.v2";
    QTest::newRow("folder with &&") << "folder"
                                    << "a&&b"
                                    << "a&&b";
}

// Opens one source per row under an awkward name and checks the label as shown, not as stored.
void TestMainWindow::tabLabels()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, label);
    // The row's name gives each row a folder of its own, so writeMedia() does not meet a file from
    // another row.
    const QString base = folder("labels/" + QString(QTest::currentDataTag()));
    const QString path = base + "/" + name;
    SorvexMainWindow window;
    if (kind == "file") {
        QVERIFY(writeMedia(path));
        window.openSource(path);
    } else {
        QVERIFY(QDir().mkpath(path));
        if (kind == "project") {
            window.openProject(path);
        } else {
            // A folder needs at least one frame to open as a source.
            QVERIFY(writeMedia(path + "/001.jpg"));
            window.openSource(path);
        }
    }
    QCOMPARE(window.tabWidget()->count(), 2);
    const QString text = window.tabWidget()->tabText(1);
    // For the name "a&&b" the stored text has to be "a&&&&b", which is shown as "a&&b" again.
    QCOMPARE(shownText(text), label);
    // A name is no shortcut.
    QVERIFY(QKeySequence::mnemonic(text).isEmpty());
}

// Loads a list far beyond the limits and checks that each reader cuts it for itself while the
// stored text stays complete.
void TestMainWindow::recentMenuKeepsTwenty()
{
    // A settings file grown by hand or by another program.
    QStringList many;
    for (int i = 0; i < 20000; ++i)
        many << QString("/no/such/project %1").arg(i);
    SorvexSettings::instance()->setRecentSources(many);
    SorvexMainWindow window;
    QMenu *recent = window.mainMenu()->recentMenu();
    // Twenty paths and "Clear recent". The settings hand out 25, so the menu applies a limit of
    // its own.
    QCOMPARE(recent->actions().size(), 21);
    QCOMPARE(recent->actions().at(19)->text(), many.at(19));
    QCOMPARE(recent->actions().at(20)->text(), QString("Clear recent"));
    // Reading gives only the entries the list keeps; showing them rewrites nothing.
    QCOMPARE(SorvexSettings::instance()->getRecentSources().size(), 25);
    QCOMPARE(SorvexSettings::instance()->getRecentSourcesString(), many.join('\n'));
}

// The second column says whether the dialog should open in the last used folder. Otherwise it
// falls back to the documents folder.
void TestMainWindow::folderDialogsStart_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("startsThere");
    QTest::newRow("first start") << QString() << false;
    QTest::newRow("existing folder") << "last/kept" << true;
    QTest::newRow("vanished folder") << "last/gone" << false;
}

// Opens the dialogs for creating and for opening a project, notes the folder each one starts in
// and cancels it.
void TestMainWindow::folderDialogsStart()
{
    QFETCH(QString, last);
    QFETCH(bool, startsThere);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The fallback has to exist, or the dialog could not start in it.
    QVERIFY(QDir().mkpath(documents));
    QString lastPath;
    if (!last.isEmpty()) {
        lastPath = folder(last);
        // The folder is made and then removed, which leaves a path in the settings that was once
        // valid.
        if (!startsThere)
            QVERIFY(QDir(lastPath).removeRecursively());
    }
    SorvexSettings::instance()->setLastBatchPath(lastPath);
    SorvexMainWindow window;
    for (QAction *action :
         { window.mainMenu()->createProjectAction(), window.mainMenu()->openProjectAction() }) {
        QString opened;
        QTimer::singleShot(0, [&opened] {
            std::function<void()> look = [&opened, &look] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    QTimer::singleShot(10, look);
                    return;
                }
                opened = dialog->directory().absolutePath();
                dialog->reject();
            };
            look();
        });
        action->trigger();
        // Compared as QDir objects, so different spellings of the same folder count as equal.
        QCOMPARE(QDir(opened), QDir(startsThere ? lastPath : documents));
    }
    // Cancelled: the setting keeps its value.
    QCOMPARE(SorvexSettings::instance()->getLastBatchPath(), lastPath);
}

// Checks the units in the View menu and in the settings editor. The inner block destroys the
// widgets before the language is switched back.
void TestMainWindow::unitsInRussian()
{
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    {
        ViewMenu menu;
        QCOMPARE(menu.heightBox()->suffix(), QString::fromUtf8("пкс"));
        SorvexMainWindow window;
        QWidget *settings = window.mainMenu()->openSettingsWindow();
        auto *editor = settings->findChild<PropertyListControl *>();
        auto *height = qobject_cast<QSpinBox *>(editor->editorFor("GraphicHeight"));
        QVERIFY(height);
        // The editor's suffix starts with a space, while the one in the menu has none.
        QCOMPARE(height->suffix(), QString::fromUtf8(" пкс"));
        // This editor shows its unit in a label inside it, not as the suffix of a spin box.
        QVERIFY(editor->editorFor("FixationLength")->findChild<QLabel *>());
        QVERIFY(editor->editorFor("FixationLength")
                    ->findChild<QLabel *>()
                    ->text()
                    .endsWith(QString::fromUtf8(" мс")));
    }
    QVERIFY(LanguageContext::setLanguage("en_US"));
}

// The tab labels of awkward names and the settings editor, in both languages, as a new user
// sees them.
void TestMainWindow::labelAndEditorScreenshots()
{
    const QString base = folder("shots");
    const QString project = base + QString::fromUtf8("/Проект & тест 1");
    const QString versioned = base + "/My project v2.0";
    const QString video = base + QString::fromUtf8("/клип & видео.mkv");
    QVERIFY(QDir().mkpath(project) && QDir().mkpath(versioned) && writeMedia(video));
    QDir().mkpath(SORVEX_SCREENSHOT_DIR);
    AppLook::apply();
    for (const QString &language : { QString("ru_RU"), QString("en_US") }) {
        QVERIFY(LanguageContext::setLanguage(language));
        SorvexMainWindow window;
        window.resize(1024, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openProject(project);
        window.openProject(versioned);
        window.openSource(video);
        // The start page, two projects and the video.
        QCOMPARE(window.tabWidget()->count(), 4);
        QTest::qWait(50);
        const QString tabs = QString(SORVEX_SCREENSHOT_DIR) + "/tablabels-" + language + ".png";
        // The strip at the top of the window is enough to show the menu bar and the tab labels.
        QVERIFY(window.grab(QRect(0, 0, window.width(), 80)).save(tabs));
        qInfo("screenshot %s", qPrintable(tabs));

        // Whole, with every unit; then small, scrolled to the last units, with its scroll bar.
        QWidget *settings = window.mainMenu()->openSettingsWindow();
        settings->resize(560, 1000);
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QTest::qWait(50);
        const QString whole = QString(SORVEX_SCREENSHOT_DIR) + "/settings-" + language + ".png";
        QVERIFY(settings->grab().save(whole));
        qInfo("screenshot %s", qPrintable(whole));
        // Still above the window's minimum of 500 by 400, but too low for the whole list, so it
        // has to scroll.
        settings->resize(520, 420);
        auto *editor = settings->findChild<PropertyListControl *>();
        settings->findChild<QScrollArea *>()->ensureWidgetVisible(editor->rowFor("Plume"));
        QTest::qWait(50);
        const QString scrolled =
            QString(SORVEX_SCREENSHOT_DIR) + "/settings-scrolled-" + language + ".png";
        QVERIFY(settings->grab().save(scrolled));
        qInfo("screenshot %s", qPrintable(scrolled));
        settings->close();
    }
    QVERIFY(LanguageContext::setLanguage("en_US"));
}

// Under the program's style sheet the handle of a scroll bar stands out from its groove.
void TestMainWindow::scrollBarHandleShows()
{
    AppLook::apply();
    QScrollArea area;
    auto *content = new QWidget;
    // The content is far taller than the view of 300, so the bar is needed and its handle is
    // short. That leaves the lower end of the groove free for the second sample.
    content->setMinimumSize(200, 2000);
    area.setWidget(content);
    area.resize(300, 300);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QScrollBar *bar = area.verticalScrollBar();
    QVERIFY(bar->isVisible());
    const QImage picture = bar->grab().toImage();
    // The handle sits at the top; the groove's far end is empty.
    const QColor handle = picture.pixelColor(bar->width() / 2, 20);
    const QColor groove = picture.pixelColor(bar->width() / 2, bar->height() - 20);
    // Lightness runs from 0 to 255. Taking the absolute difference allows a light handle on a dark
    // groove as well as the reverse.
    QVERIFY2(qAbs(handle.lightness() - groove.lightness()) > 60,
             qPrintable(QString("handle %1, groove %2").arg(handle.name(), groove.name())));
}

// Measures how well the close button of an inactive and of the current tab stands out in a grabbed
// picture of the tab bar.
void TestMainWindow::tabCloseCrossesShow()
{
    // Kept because AppLook::apply() replaces the font of the whole application.
    const QFont font = QApplication::font();
    AppLook::apply();
    SorvexMainWindow window;
    // Each added tab becomes the current one, so index 2 ends up current and index 1 inactive,
    // which gives one of each kind.
    for (const QString name : { "first.project", "second.project" }) {
        auto *tab = new MenuTab(m_dir.filePath(name));
        window.addOrSelectTab(tab->title(), ":/icons/folder.svg", tab);
    }
    window.resize(800, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The search stays with direct children, so a tab bar inside one of the pages cannot be found
    // by mistake.
    auto *bar = window.tabWidget()->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(bar);
    QCOMPARE(bar->currentIndex(), 2);
    QTest::qWait(50);
    const QImage image = bar->grab().toImage();
    // The crosses of an inactive tab (dark) and of the current one (white), against their tab.
    QList<double> contrasts;
    for (int index : { 1, 2 }) {
        // The style decides on which side of the label the button sits, so the left is tried when
        // the right has none.
        QWidget *close = bar->tabButton(index, QTabBar::RightSide);
        if (!close)
            close = bar->tabButton(index, QTabBar::LeftSide);
        QVERIFY(close && close->isVisible());
        // The button's geometry is relative to the tab bar, and so is the image, so the rectangle
        // fits without conversion.
        contrasts << pixelcontrast::drawn(image, close->geometry());
    }
    // Put back before the contrasts are checked: a failed QVERIFY2 returns at once and would leave
    // the look in place for whatever runs next.
    qApp->setStyleSheet(QString());
    QApplication::setFont(font);
    for (double contrast : contrasts)
        QVERIFY2(contrast >= 4.5, qPrintable(QString("contrast %1:1").arg(contrast, 0, 'f', 2)));
}

// Provides main() with a QApplication, which the widgets need. The .moc file has to be included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
