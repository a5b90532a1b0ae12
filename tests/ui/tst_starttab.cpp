/*
 * Checks the start page: the pictures composed for project folders, opening an entry, its menu,
 * and taking entries off or deleting them. Cases build real folders with small one-colour videos,
 * store their paths in the shared SorvexSettings instance and read the page's list. The page fills
 * its list when it is built, so paths must be stored before that or be followed by rebuild().
 * Removing and deleting ask through a modal box that blocks the call, so the answer has to be set
 * up beforehand.
 */
#include "languagecontext.h"
#include "sorvexsettings.h"
#include "starttab.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Presses the button with the given text in the next message box; "Enter" presses the
// Enter key, as a user does who takes the offered answer; any other text escapes.
void answerNextMessageBox(const QString &buttonText, QString *seenText = nullptr)
{
    // The box blocks its caller, so the answer has to run from an event loop, which is the box's
    // own once it is open. The string behind seenText must live until then.
    QTimer::singleShot(0, [buttonText, seenText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No message box is open yet, so it tries again on the next turn of the event loop.
        if (!box) {
            answerNextMessageBox(buttonText, seenText);
            return;
        }
        // Read before any button is pressed, while the box is certain to be still there.
        if (seenText)
            *seenText = box->text();
        if (buttonText == "Enter") {
            // Enter goes to the box itself, so the default button decides the outcome.
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        box->reject();
    });
}

// Video compression shifts colours a little, so each channel may be up to 39 off: (240, 20, 10)
// still counts as #ff0000, while (210, 0, 0) does not. The alpha limit keeps out transparent parts
// of the picture.
bool near(const QColor &a, const QColor &b)
{
    return a.alpha() > 200 && qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
        qAbs(a.blue() - b.blue()) < 40;
}

// Any two of these differ by at least 127 in some channel, so no pixel can be near two of them. A
// project can have at most eight videos, since each takes its colour from here.
const QStringList colours { "#ff0000", "#00ff00", "#0000ff", "#ffff00",
                            "#ff00ff", "#00ffff", "#ffffff", "#808080" };

} // namespace

class TestStartTab final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void picturePlacement_data();
    void picturePlacement();
    void newVideoGivesNewPicture();
    void singleFileEntryShowsTheFolderAlone();
    void unreadableVideoShowsTheFolderAlone();
    void rebuildShowsExistingEntries();
    void doubleClickOpensProject();
    void onlyRightPressOpensMenu();
    void removeEntry_data();
    void removeEntry();
    void deleteEntryFolder_data();
    void deleteEntryFolder();
    void deleteEntryFileDeletesNothing();

private:
    QString makeProject(const QString &name, int videos);
    QTemporaryDir m_dir;
};

void TestStartTab::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(LanguageContext::setLanguage("en_US"));
}

// Qt Test runs this before each case and each data row, so no entries are carried over from the
// one before.
void TestStartTab::init()
{
    SorvexSettings::instance()->setRecentSources({});
}

// A folder with videos of solid colours, video i in colours[i], named so they sort in order.
QString TestStartTab::makeProject(const QString &name, int videos)
{
    const QString folder = m_dir.filePath(name);
    // An existing folder is accepted and keeps its files, so cases that count videos need a name
    // of their own.
    QDir().mkpath(folder);
    for (int i = 0; i < videos; ++i) {
        // Turns "#ff0000" into "0xff0000" for the ffmpeg colour source.
        const QString colour = QString(colours.at(i)).replace('#', "0x");
        if (!testsupport::runFfmpeg(
                { "-f", "lavfi", "-i", "color=c=" + colour + ":size=64x64:rate=5", "-frames:v", "2",
                  "-c:v", "mpeg4", "-q:v", "2", folder + QString("/v%1.avi").arg(i) }))
            return {};
    }
    return folder;
}

void TestStartTab::picturePlacement_data()
{
    QTest::addColumn<int>("videos");
    QTest::addColumn<QPoint>("firstTopLeft");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("drawn");
    // The first corner is (20, 30) and the second video lies at (10, 20).
    QTest::newRow("two videos") << 2 << QPoint(20, 30) << 70 << 2;
    // Six are drawn. The sixth lies at (60, 70) less 50 each way, which is (10, 20), the same
    // corner as the last one of two videos. The first one's 78 pixels run past the edge of the 100
    // pixel picture.
    QTest::newRow("eight videos") << 8 << QPoint(60, 70) << 78 << 6;
}

void TestStartTab::picturePlacement()
{
    QFETCH(int, videos);
    QFETCH(QPoint, firstTopLeft);
    QFETCH(int, size);
    QFETCH(int, drawn);
    const QString project = makeProject(QString("placement%1").arg(videos), videos);
    QVERIFY(!project.isEmpty());

    StartTab page;
    const QImage picture = page.projectThumbnail(project);
    QCOMPARE(picture.size(), QSize(100, 100));

    // The first video lies on top, furthest to the bottom right; each earlier one 10 pixels
    // up and left of the next, so its strip to the left and above stays visible.
    QVERIFY(near(picture.pixelColor(firstTopLeft + QPoint(2, 2)), QColor(colours.at(0))));
    for (int index = 1; index < drawn; ++index) {
        // The sample lies one pixel inside the corner, in the 10 pixel strip that the frame above
        // does not cover.
        const QPoint corner = firstTopLeft - QPoint(10 * index, 10 * index);
        QVERIFY2(near(picture.pixelColor(corner + QPoint(1, 1)), QColor(colours.at(index))),
                 qPrintable(QString("video %1").arg(index)));
    }
    // The frame size: the last drawn (bottom) frame ends exactly size pixels to the right.
    const QPoint lastCorner = firstTopLeft - QPoint(10 * (drawn - 1), 10 * (drawn - 1));
    const QColor lastColour(colours.at(drawn - 1));
    // With two videos the frame starts at x = 10 and is 70 wide, so x = 79 has its colour and x =
    // 80 has not. Five pixels below its top the row is still clear of the next frame, which starts
    // 10 lower.
    QVERIFY(near(picture.pixelColor(lastCorner.x() + size - 1, lastCorner.y() + 5), lastColour));
    QVERIFY(!near(picture.pixelColor(lastCorner.x() + size, lastCorner.y() + 5), lastColour));
    // Videos beyond the sixth are not drawn.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            for (int index = drawn; index < videos; ++index)
                QVERIFY(!near(picture.pixelColor(x, y), QColor(colours.at(index))));
    // The cache holds the picture.
    QCOMPARE(QDir(StartTab::cacheFolder()).entryList({ "*.png" }).isEmpty(), false);
}

void TestStartTab::newVideoGivesNewPicture()
{
    const QString project = makeProject("growing", 1);
    StartTab page;
    const QImage before = page.projectThumbnail(project);
    const QStringList cachedBefore = QDir(StartTab::cacheFolder()).entryList({ "*.png" });
    QVERIFY(testsupport::runFfmpeg({ "-f", "lavfi", "-i", "color=c=0x0000ff:size=64x64:rate=5",
                                     "-frames:v", "2", "-c:v", "mpeg4", project + "/v9.avi" }));
    const QImage after = page.projectThumbnail(project);
    const QStringList cachedAfter = QDir(StartTab::cacheFolder()).entryList({ "*.png" });
    // The changed folder gets a new file in the cache, and the older picture stays beside it.
    QCOMPARE(cachedAfter.size(), cachedBefore.size() + 1);
    QVERIFY(before != after);
}

void TestStartTab::singleFileEntryShowsTheFolderAlone()
{
    const QString project = makeProject("single", 1);
    const QString file = project + "/v0.avi";
    StartTab page;
    const QImage picture = page.projectThumbnail(file);
    QCOMPARE(picture.size(), QSize(100, 100));
    // Every third pixel is enough, as a video frame would cover a far larger area.
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3)
            QVERIFY(!near(picture.pixelColor(x, y), QColor(colours.at(0))));
    // An opaque pixel proves that the folder was drawn; an empty picture would pass the colour
    // search above as well.
    QVERIFY(picture.pixelColor(50, 60).alpha() == 255);
    // A path that does not exist gives a null image and not a bare folder.
    QVERIFY(page.projectThumbnail(m_dir.filePath("missing")).isNull());
}

// A project whose only video is cut off before its index, as a broken copy leaves it.
void TestStartTab::unreadableVideoShowsTheFolderAlone()
{
    const QString project = makeProject("broken", 0);
    QFile source(testsupport::fixture("clips/a-expressions.mp4"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile cut(project + "/cut.mp4");
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Also proves that the source clip had at least 4096 bytes to give.
    QVERIFY(cut.write(source.read(4096)) == 4096);
    cut.close();

    StartTab page;
    const QImage picture = page.projectThumbnail(project);
    // A folder without videos is the reference, and the two pictures must match pixel for pixel.
    const QImage alone = page.projectThumbnail(makeProject("empty", 0));
    QCOMPARE(picture.size(), QSize(100, 100));
    QCOMPARE(picture, alone);
}

void TestStartTab::rebuildShowsExistingEntries()
{
    const QString project = makeProject("listed", 1);
    StartTab page;
    // The page was built with an empty list, so it has to be rebuilt by hand. Of the three paths
    // "gone" does not exist and gets no item, which leaves two.
    SorvexSettings::instance()->setRecentSources(
        { m_dir.filePath("gone"), project, project + "/v0.avi" });
    page.rebuild();
    QCOMPARE(page.list()->count(), 2);
    QCOMPARE(page.list()->item(0)->text(), QString("listed"));
    // The item shows only the last part of the path; the whole path is kept in its data and its
    // tooltip.
    QCOMPARE(page.list()->item(0)->data(Qt::UserRole).toString(), project);
    QCOMPARE(page.list()->item(0)->toolTip(), project);
    QCOMPARE(page.list()->item(1)->text(), QString("v0.avi"));
    QVERIFY(!page.list()->item(0)->icon().isNull());
}

void TestStartTab::doubleClickOpensProject()
{
    const QString project = makeProject("clicked", 0);
    SorvexSettings::instance()->setRecentSources({ project });
    StartTab page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy opened(&page, &StartTab::openProject);
    const QRect rect = page.list()->visualItemRect(page.list()->item(0));
    // A double-click counts on the item that took the first press of it.
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(page.list()->viewport(), Qt::LeftButton, {}, rect.center());
    // Exactly one: the single click before the double-click must not open anything.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), project);
}

void TestStartTab::onlyRightPressOpensMenu()
{
    const QString project = makeProject("pressed", 0);
    SorvexSettings::instance()->setRecentSources({ project });
    StartTab page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QPoint centre = page.list()->visualItemRect(page.list()->item(0)).center();

    for (Qt::MouseButton button : { Qt::LeftButton, Qt::MiddleButton }) {
        QTest::mousePress(page.list()->viewport(), button, {}, centre);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QTest::mouseRelease(page.list()->viewport(), button, {}, centre);
    }

    QStringList offered;
    // Set before the press, because an open menu can hold up the press until it is closed. The
    // timer then notes the entries and closes the menu.
    QTimer::singleShot(100, [&offered] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                offered << action->text();
            menu->close();
        }
    });
    QTest::mousePress(page.list()->viewport(), Qt::RightButton, {}, centre);
    // Compared right after the press, so the menu must have been open and read by the timer within
    // it.
    QCOMPARE(offered, QStringList({ "Remove file", "Delete file" }));
    QTest::mouseRelease(page.list()->viewport(), Qt::RightButton, {}, centre);
    // Closing the menu without a choice leaves the entry in place.
    QCOMPARE(page.list()->count(), 1);
}

void TestStartTab::removeEntry_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("yes") << "Yes" << true;
    QTest::newRow("no") << "No" << false;
    QTest::newRow("escape") << "" << false;
    // Taking an entry off the page keeps the folder, so Yes may be the offered answer.
    QTest::newRow("enter") << "Enter" << true;
}

void TestStartTab::removeEntry()
{
    QFETCH(QString, answer);
    QFETCH(bool, removed);
    const QString a = makeProject("removeA", 0);
    const QString b = makeProject("removeB", 0);
    SorvexSettings *settings = SorvexSettings::instance();
    // The same path is listed twice, to show that removing one item takes both.
    settings->setRecentSources({ a, b, a });
    StartTab page;
    // Removal changes the settings, and in this case the connection rebuilds the page from them.
    // The item count below relies on it.
    connect(settings, &SorvexSettings::changedRecentSources, &page, &StartTab::rebuild);
    QCOMPARE(page.list()->count(), 3);

    QString question;
    answerNextMessageBox(answer, &question);
    page.removeEntry(page.list()->item(0));
    QCOMPARE(question,
             QString("The project will be removed from start page\n Do you want to "
                     "remove project?"));
    if (removed) {
        // Every entry of that path goes; the folder stays on the disk.
        QCOMPARE(settings->getRecentSources(), QStringList({ b }));
        QCOMPARE(page.list()->count(), 1);
    } else {
        // Any answer but consent leaves the list as it was, in order and with its duplicate.
        QCOMPARE(settings->getRecentSources(), QStringList({ a, b, a }));
        QCOMPARE(page.list()->count(), 3);
    }
    QVERIFY(QDir(a).exists());
}

void TestStartTab::deleteEntryFolder_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << "Yes" << true;
    QTest::newRow("no") << "No" << false;
    QTest::newRow("escape") << "" << false;
    // Deleting for good is never the offered answer.
    QTest::newRow("enter") << "Enter" << false;
}

void TestStartTab::deleteEntryFolder()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    // Each row gets folders of its own, since the row that answers Yes really deletes one.
    const QString row = QTest::currentDataTag();
    const QString project = makeProject("deleted" + row, 1);
    const QString neighbour = makeProject("neighbour" + row, 0);
    SorvexSettings::instance()->setRecentSources({ project, neighbour });
    StartTab page;
    QString question;
    answerNextMessageBox(answer, &question);
    page.deleteEntry(page.list()->item(0));
    QCOMPARE(question,
             QString("The project will be permanently deleted from the computer\n Do "
                     "you want to delete project?"));
    QCOMPARE(QDir(project).exists(), !deleted);
    // The item leaves the page at once, although both paths are still in the settings.
    QCOMPARE(page.list()->count(), deleted ? 1 : 2);
    // Only the named folder goes: its parent and neighbours stay; the recent list keeps it.
    QVERIFY(QDir(neighbour).exists());
    QVERIFY(QDir(m_dir.path()).exists());
    QCOMPARE(SorvexSettings::instance()->getRecentSources().size(), 2);
}

void TestStartTab::deleteEntryFileDeletesNothing()
{
    const QString project = makeProject("fileEntry", 1);
    const QString file = project + "/v0.avi";
    SorvexSettings::instance()->setRecentSources({ file });
    StartTab page;
    QCOMPARE(page.list()->count(), 1);
    // Agrees to any question that appears, so the file has to survive even a confirmed deletion.
    answerNextMessageBox("Yes");
    page.deleteEntry(page.list()->item(0));
    QVERIFY(QFile::exists(file));
    // The item goes from the page only. Its path is still in the settings and the file still
    // exists, so rebuild() brings it back.
    QCOMPARE(page.list()->count(), 0);
    page.rebuild();
    QCOMPARE(page.list()->count(), 1);
}

QTEST_MAIN(TestStartTab)
#include "tst_starttab.moc"
