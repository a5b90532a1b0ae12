/*
 * Drives the person database screen, its rows and its picture editor through Qt Test, partly with
 * flat drawn pictures and partly with fixture photos run through the real face worker. A picture
 * goes from the worker into the editor's live slot, is accepted into a stored slot, is saved into
 * a folder named by the person's guid, and comes back as a row once the identifier has rebuilt its
 * database. One temporary database, one identifier and one worker serve the whole run, while a
 * screen lives for a single test. Language, application look and identification settings are
 * global too, so a test that changes them has to think of the tests that follow it. Rebuilding and
 * face processing finish later than the call that starts them, so their results are polled for
 * with a timeout.
 */
#include "afeprocessingthread.h"
#include "applook.h"
#include "faceidentifier.h"
#include "faceidentifierthread.h"
#include "faceitemeditwidget.h"
#include "faceitemwidget.h"
#include "facequality.h"
#include "identificationdatabasewidget.h"
#include "identificationsettings.h"
#include "imageholderwidget.h"
#include "kscrollviewer.h"
#include "languagecontext.h"
#include "livetestsupport.h"
#include "pixelcontrast.h"
#include "propertylistcontrol.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QValidator>
#include <QtTest>

namespace {

// The size is what matters to most callers: the editor scales pictures and saving refuses small
// ones, so the tests pick dimensions around those rules.
QImage picture(int width, int height, QColor colour = Qt::gray)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Clicks whatever child of parent lies at point, as the user's click would land.
bool clickAt(QWidget *parent, const QPoint &point)
{
    // childAt takes a point in the parent's coordinates and gives the topmost visible child there,
    // so a button covered by another widget does not get the click and the caller's signal count
    // shows it.
    QWidget *hit = parent->childAt(point);
    if (!hit)
        return false;
    // mouseClick wants the point in the clicked widget's own coordinates, hence the mapping down
    // from parent.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(parent, point));
    return true;
}

// Hidden entries are listed because the staging folder of a save starts with a dot and would
// otherwise go unnoticed. Sorting by name lets callers compare against a fixed list; an empty
// folder gives an empty list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in _data
// first to fill the rows for the test of the same name. The order matters here, because the
// database left by one test is what the next one finds.
class TestIdentificationScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void problemTexts_data();
    void problemTexts();
    void rowPercentages();
    void rowDeleteAsks();
    void editorPictureFlags();
    void editorAcceptsAndGrows();
    void editorNameField_data();
    void editorNameField();
    void editorKeepsOnePicture();
    void editorButtonsInTheProgramsLook();
    void editorShowsWhyAFaceIsRefused_data();
    void editorShowsWhyAFaceIsRefused();
    void cornerTooltipsReadable_data();
    void cornerTooltipsReadable();

    void newUserOpensOneEditor();
    void savingNumbersGoodImages();
    void savingRefusesEmptyName();
    void failedSaveKeepsEditorAndPerson();
    void editReplacesImages();
    void deleteRemovesPersonFolder();
    void scoresAndWinner();
    void thresholdAfterRebuild();
    void grabbedFacesAndTheirFlags();
    void identifiesPeopleFromLiveFaces();
    void settingsUnits_data();
    void settingsUnits();

private:
    IdentificationDatabaseWidget *makeScreen();
    void waitForRows(IdentificationDatabaseWidget *screen, int count);
    void addPerson(IdentificationDatabaseWidget *screen, const QString &name,
                   const QStringList &photos);

    QString m_before;
    QTemporaryDir m_database;
    // Members are destroyed in reverse order of declaration. The screen holds plain pointers to
    // the identifier and the worker, so it must stay declared after both, and the temporary folder
    // must stay before the identifier that is given its path.
    std::unique_ptr<FaceIdentifierThread> m_identifier;
    std::unique_ptr<AfeProcessingThread> m_worker;
    std::unique_ptr<IdentificationDatabaseWidget> m_screen;
};

// Runs once, before the first test. Russian is the language the other tests expect on entry, since
// most of the texts they compare are Russian.
void TestIdentificationScreen::initTestCase()
{
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    // A queued signal can carry a custom type only after it is registered, so this comes before
    // the threads are made.
    FaceDetection::registerMetaType();
    // The classifier's model files lie beside the programs.
    m_before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral(SORVEX_BIN_DIR)));
    QVERIFY(m_database.isValid());
    // QTemporaryDir::path() has no slash at the end, so one is added here.
    m_identifier = std::make_unique<FaceIdentifierThread>(m_database.path() + "/");
    m_worker = std::make_unique<AfeProcessingThread>();
    IdentificationSettings *settings = IdentificationSettings::instance();
    // Fixed limits keep the results independent of the settings' own defaults.
    // grabbedFacesAndTheirFlags relies on them: its turned face must exceed 60 degrees and its
    // calm AUs must stay under 100.
    settings->setMaxAUValue(100);
    settings->setMaxAngleX(60);
    settings->setMaxAngleY(60);
    settings->setMaxAngleZ(60);
}

// Runs after each test, also after a failed one. Only the screen goes; people saved in the
// database stay, so a test that saves some deletes them and waits for zero rows, or the next
// waitForRows(screen, 0) would time out.
void TestIdentificationScreen::cleanup()
{
    m_screen.reset();
}

// The member keeps ownership, so the returned pointer is valid until cleanup or the next call. The
// screen is shown because child widgets count as visible only inside a shown window.
IdentificationDatabaseWidget *TestIdentificationScreen::makeScreen()
{
    m_screen = std::make_unique<IdentificationDatabaseWidget>(m_identifier.get(), m_worker.get());
    m_screen->resize(420, 640);
    m_screen->show();
    return m_screen.get();
}

// Asks for readiness as well as the row count: an edit leaves the count at 1, so the count alone
// would be satisfied before the rebuild. On a timeout the macro returns from this helper only; the
// caller carries on with its next line, though the test is already marked as failed.
void TestIdentificationScreen::waitForRows(IdentificationDatabaseWidget *screen, int count)
{
    QTRY_VERIFY_WITH_TIMEOUT(m_identifier->isDatabaseReady() && screen->rows().size() == count,
                             60000);
}

// The flags are independent bits and each set bit adds one line, with no line break at the end.
// The order of the lines is fixed and does not follow the bit values: 0x1 is the blur bit, yet its
// text comes last for 0x111.
void TestIdentificationScreen::problemTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("text");
    QTest::newRow("good") << "ru_RU" << 0 << QString();
    QTest::newRow("angles and AUs") << "ru_RU" << 0x110 << QString("Большие углы\nБольшие AU");
    QTest::newRow("all") << "ru_RU" << 0x111 << QString("Большие углы\nБольшие AU\nРазмыто");
    QTest::newRow("blur") << "ru_RU" << 0x1 << QString("Размыто");
    QTest::newRow("all in English")
        << "en_US" << 0x111 << QString("Large head angles\nHigh AU levels\nBlurred");
}

void TestIdentificationScreen::problemTexts()
{
    QFETCH(QString, language);
    QFETCH(int, flags);
    QFETCH(QString, text);
    QVERIFY(LanguageContext::setLanguage(language));
    // The text is fetched while the row's language is active and compared only after Russian is
    // back. A failing QCOMPARE returns at once, and would otherwise leave English set for the
    // tests that follow.
    const QString shown = FaceQuality::problemText(flags);
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    QCOMPARE(shown, text);
}

void TestIdentificationScreen::rowPercentages()
{
    FaceItemWidget row(3, "Anna", picture(200, 100));
    row.setValue(87);
    QCOMPARE(row.percentLabel()->text(), QString("87%"));
    // -1 means that there is no score: the label becomes empty instead of showing "-1%".
    row.setValue(-1);
    QCOMPARE(row.percentLabel()->text(), QString());
    QCOMPARE(row.id(), 3);
}

// Checks that deleting needs a Yes while editing asks nothing. The menu holds the edit action at
// index 0 and the delete action at index 1.
void TestIdentificationScreen::rowDeleteAsks()
{
    FaceItemWidget row(0, "Anna", picture(40, 40));
    QSignalSpy deleted(&row, &FaceItemWidget::deleteMe);
    QSignalSpy edited(&row, &FaceItemWidget::editMe);
    // The menu is taken over by the test, which deletes it when the function ends.
    std::unique_ptr<QMenu> menu(row.createMenu());
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QString("Изменить"));
    QString question;
    // The answer is arranged before the trigger, because the question is asked and answered within
    // the trigger call; the signal count can be checked right after it.
    livetest::answerNextMessageBox(QMessageBox::No, &question);
    actions.at(1)->trigger();
    QCOMPARE(question, QString("Вы уверены, что хотите удалить Anna?"));
    QCOMPARE(deleted.count(), 0);
    livetest::answerNextMessageBox(QMessageBox::Yes);
    actions.at(1)->trigger();
    QCOMPARE(deleted.count(), 1);
    actions.at(0)->trigger();
    QCOMPARE(edited.count(), 1);
}

void TestIdentificationScreen::editorPictureFlags()
{
    FaceItemEditWidget editor(QUuid::createUuid(), QString(), QImage());
    // With the name filled in, a disabled save button can only be due to the missing stored
    // picture.
    editor.nameField()->setText("Anna");
    QVERIFY(!editor.saveButton()->isEnabled());
    ImageHolderWidget *live = editor.liveSlot();
    QCOMPARE(editor.currentSlot(), live);

    editor.setNewImage(picture(120, 120), FaceQuality::badAUs);
    QVERIFY(live->pictureLabel()->styleSheet().endsWith("red"));
    QCOMPARE(editor.statusLabel()->text(), QString("Большие AU"));
    QVERIFY(!live->acceptButton()->isEnabled());

    editor.setNewImage(picture(120, 120), 0);
    QVERIFY(live->pictureLabel()->styleSheet().endsWith("green"));
    QCOMPARE(editor.statusLabel()->text(), QString());
    QVERIFY(live->acceptButton()->isEnabled());
    // A good picture in the live slot is not enough for saving; it has to be accepted into a
    // stored slot first.
    QVERIFY(!editor.saveButton()->isEnabled());

    // A null picture changes nothing.
    editor.setNewImage(QImage(), FaceQuality::badAngles);
    // The flags passed with the null picture are ignored as well: badAngles would have disabled
    // the button, as badAUs did above.
    QVERIFY(live->acceptButton()->isEnabled());
}

// Accepts three pictures in turn and follows the list of stored slots. The viewer grows from 107
// to 220 pixels for the second picture and keeps that height for the third.
void TestIdentificationScreen::editorAcceptsAndGrows()
{
    FaceItemEditWidget editor(QUuid::createUuid(), QString(), QImage());
    editor.show();
    QSignalSpy requests(&editor, &FaceItemEditWidget::requestNewImage);
    editor.nameField()->setText("Anna");
    const QList<QSize> viewerSizes { { 130, 107 }, { 130, 220 }, { 130, 220 } };
    for (int i = 0; i < 3; ++i) {
        // A new editor already has its live slot open, so the first round needs no click. Later
        // rounds reopen it with the add button, and each click asks for one new frame: 1 request
        // in round 1, 2 in round 2.
        if (i > 0) {
            editor.addButton()->click();
            QCOMPARE(requests.count(), i);
        }
        editor.setNewImage(picture(200, 160, QColor(50 * i, 0, 0)), 0);
        editor.liveSlot()->acceptButton()->click();
        QCOMPARE(editor.storedSlots().size(), i + 1);
        QCOMPARE(editor.storedViewer()->size(), viewerSizes.at(i));
        QVERIFY(editor.storedSlots().last()->isAccepted());
        QVERIFY(!editor.currentSlot());
        // The emptied live slot offers nothing to accept.
        QVERIFY(!editor.liveSlot()->acceptButton()->isEnabled());
        QVERIFY(editor.liveSlot()->image().isNull());
    }
    QVERIFY(editor.saveButton()->isEnabled());
    // The signal is overloaded, so the wanted signature has to be picked explicitly. Its arguments
    // are guid, name, images and a flag, which is false here because the editor was opened without
    // a stored person.
    QSignalSpy edited(
        &editor, QOverload<QUuid, QString, QList<QImage>, bool>::of(&FaceItemEditWidget::edited));
    editor.saveButton()->click();
    QCOMPARE(edited.count(), 1);
    const QList<QImage> images = edited.at(0).at(2).value<QList<QImage>>();
    QCOMPARE(images.size(), 3);
    // The 200 by 160 picture comes out at half size with its 5:4 proportion kept.
    QCOMPARE(images.at(0).size(), QSize(100, 80));
    QCOMPARE(edited.at(0).at(3).toBool(), false);
    // Saving only emits the signal and leaves the window open. Closing is up to the screen, which
    // lets it keep the editor when writing fails.
    QVERIFY(editor.isVisible());
}

// The name becomes a file name, as in "Anna.name", so path characters must not pass. The letter yo
// has its own rows in both cases because Unicode places it outside the contiguous а-я and А-Я
// ranges, where a plain range would miss it.
void TestIdentificationScreen::editorNameField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("latin and digits") << "Anna2" << true;
    QTest::newRow("cyrillic with yo") << "Пётр" << true;
    QTest::newRow("capital yo") << "Ёлка" << true;
    QTest::newRow("space") << "Anna Maria" << false;
    QTest::newRow("path characters") << "a/b" << false;
    QTest::newRow("other alphabet") << "Ωmega" << false;
}

void TestIdentificationScreen::editorNameField()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    FaceItemEditWidget editor(QUuid::createUuid(), QString(), QImage());
    int position = 0;
    // validate takes its text by reference and may alter it, so it works on a copy of the row's
    // text. Any state short of Acceptable counts as refused.
    QString input = text;
    const QValidator::State state = editor.nameField()->validator()->validate(input, position);
    QCOMPARE(state == QValidator::Acceptable, accepted);
    // Typed, a refused character is left out and the name stays one word.
    editor.show();
    // Unlike setText, key clicks pass through the validator, so the space is dropped and the
    // letters after it still arrive.
    QTest::keyClicks(editor.nameField(), "Anna Maria");
    QCOMPARE(editor.nameField()->text(), QString("AnnaMaria"));
}

// Removing the last picture first asks for confirmation and then refuses, hence two boxes in that
// order and a slot that is still there.
void TestIdentificationScreen::editorKeepsOnePicture()
{
    FaceItemEditWidget editor(QUuid::createUuid(), "Anna", QList<QImage> { picture(100, 100) });
    QCOMPARE(editor.windowTitle(), QString("Редактирование пользователя"));
    // A name and a stored picture are both present from the start, so saving is possible without
    // any change.
    QVERIFY(editor.saveButton()->isEnabled());
    livetest::MessageBoxCounter boxes;
    editor.storedSlots().at(0)->removeButton()->click();
    QCOMPARE(boxes.texts,
             (QStringList { "Вы уверены что хотите удалить?",
                            "Должно остаться хотя бы одно изображение" }));
    QCOMPARE(editor.storedSlots().size(), 1);
}

void TestIdentificationScreen::editorButtonsInTheProgramsLook()
{
    // AppLook::apply changes the whole application, so the font is kept here and put back at the
    // end along with an empty style sheet.
    const QFont font = QApplication::font();
    AppLook::apply();
    FaceItemEditWidget editor(QUuid::createUuid(), QString(), QImage());
    editor.show();
    // Sizes and positions are read below, and the layout is settled only once the window is really
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setNewImage(picture(120, 120), 0);
    ImageHolderWidget *live = editor.liveSlot();
    QSignalSpy accepted(live, &ImageHolderWidget::acceptMe);
    QSignalSpy restarted(live, &ImageHolderWidget::reloadMe);
    QCOMPARE(live->acceptButton()->size(), QSize(20, 20));
    QCOMPARE(live->restartButton()->size(), QSize(20, 20));
    // The centres of the two squares over the picture's bottom corners.
    const QRect shown = live->pictureLabel()->geometry();
    // The offsets aim at the middle of 20-pixel squares. QRect::bottomRight() is the last pixel
    // inside the rectangle, so the right square spans right - 19 to right with its middle near
    // right - 9, while the left one starts at left itself and has its middle near left + 10.
    QVERIFY(clickAt(live, shown.bottomLeft() + QPoint(10, -9)));
    QCOMPARE(restarted.count(), 1);
    // Each corner must raise its own signal and not the other's, so both counters are checked
    // after each click.
    QCOMPARE(accepted.count(), 0);
    QVERIFY(clickAt(live, shown.bottomRight() + QPoint(-9, -9)));
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(restarted.count(), 1);

    // The add button, shown now, has room for both lines of its label.
    QPushButton *add = editor.addButton();
    QVERIFY(add->isVisible());
    QCOMPARE(add->size(), QSize(100, 100));
    QStyleOptionButton option;
    // initFrom copies the button's state, rectangle and font metrics, from which the style works
    // out the area left for the label inside its borders and padding.
    option.initFrom(add);
    option.text = add->text();
    const QRect room = add->style()->subElementRect(QStyle::SE_PushButtonContents, &option, add);
    // The lines are measured one by one, because the button is wide enough when its widest line
    // fits, not when the whole text would fit side by side.
    for (const QString &line : add->text().split('\n')) {
        const int width = add->fontMetrics().horizontalAdvance(line);
        QVERIFY2(
            width <= room.width(),
            qPrintable(QString("\"%1\" is %2 wide in %3").arg(line).arg(width).arg(room.width())));
    }
    qApp->setStyleSheet(QString());
    QApplication::setFont(font);
}

void TestIdentificationScreen::editorShowsWhyAFaceIsRefused_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("kept");
    // Both languages are tried since the texts differ in length. The combined flags give two
    // lines, the tallest case here, and the kept row repeats it with a stored picture already in
    // the window.
    for (const QString language : { "ru_RU", "en_US" }) {
        const QByteArray prefix = language.toLatin1() + ", ";
        // The cast gives the value the exact type of the int column, which Qt Test demands of row
        // data.
        QTest::newRow(prefix + "AUs, first picture")
            << language << int(FaceQuality::badAUs) << false;
        QTest::newRow(prefix + "angles and AUs, first picture")
            << language << (FaceQuality::badAngles | FaceQuality::badAUs) << false;
        QTest::newRow(prefix + "angles and AUs, after a kept picture")
            << language << (FaceQuality::badAngles | FaceQuality::badAUs) << true;
    }
}

void TestIdentificationScreen::editorShowsWhyAFaceIsRefused()
{
    QFETCH(QString, language);
    QFETCH(int, flags);
    QFETCH(bool, kept);
    const QFont font = QApplication::font();
    AppLook::apply();
    QVERIFY(LanguageContext::setLanguage(language));
    FaceItemEditWidget editor(QUuid::createUuid(), QString(), QImage());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Accepting empties the live slot, so the add button has to open it again before the refused
    // picture can arrive.
    if (kept) {
        editor.setNewImage(picture(120, 120), 0);
        editor.liveSlot()->acceptButton()->click();
        editor.addButton()->click();
    }
    editor.setNewImage(picture(120, 120), flags);
    // Lets the pending layout and paint events run, so that the label has taken its new text and
    // place.
    QApplication::processEvents();
    QLabel *status = editor.statusLabel();
    const QString text = status->text();
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    qApp->setStyleSheet(QString());
    QApplication::setFont(font);

    QVERIFY(!text.isEmpty());
    QVERIFY(status->isVisible());
    // Nothing of the window lies over the text.
    const QList<QWidget *> others =
        editor.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct children are compared: geometry() is relative to the parent, so these rectangles
    // share one coordinate system with the status label.
    for (const QWidget *other : others)
        if (other != status && other->isVisible())
            QVERIFY2(!other->geometry().intersects(status->geometry()),
                     qPrintable(other->metaObject()->className() + QString(" covers the status")));
    // Every line has room in the label.
    const QRect room = status->contentsRect();
    const QRect needed = status->fontMetrics().boundingRect(room, int(status->alignment()), text);
    QVERIFY2(
        room.contains(needed),
        qPrintable(QString("\"%1\" needs %2x%3 in %4x%5")
                       .arg(text, QString::number(needed.width()), QString::number(needed.height()),
                            QString::number(room.width()), QString::number(room.height()))));
}

void TestIdentificationScreen::cornerTooltipsReadable_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");
    QTest::newRow("accept") << "accept"
                            << "Accept";
    QTest::newRow("restart") << "restart"
                             << "Restart";
    QTest::newRow("remove") << "remove"
                            << "Remove";
}

// Hovers over one of the three corner buttons and checks both the wording of its tooltip and how
// well the text stands out from its background.
void TestIdentificationScreen::cornerTooltipsReadable()
{
    QFETCH(QString, button);
    QFETCH(QString, tip);
    const QFont font = QApplication::font();
    AppLook::apply();
    // English is needed only while the editor is built. Its tooltips keep the language of that
    // moment, so Russian can be restored before the window is even shown.
    QVERIFY(LanguageContext::setLanguage("en_US"));
    FaceItemEditWidget editor(QUuid::createUuid(), "Anna", QList<QImage> { picture(100, 100) });
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    // The stored picture provides the remove button; opening the live slot next to it provides the
    // other two, so one editor serves all three rows.
    editor.addButton()->click();
    editor.setNewImage(picture(120, 120), 0);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // A button name other than "accept" or "restart" ends up at the remove button.
    QPushButton *target = button == "accept" ? editor.liveSlot()->acceptButton()
        : button == "restart"                ? editor.liveSlot()->restartButton()
                                             : editor.storedSlots().at(0)->removeButton();
    QLabel *shown = pixelcontrast::hoverTooltip(target);
    QVERIFY(shown);
    const QString text = shown->text();
    // The label's frame and margins are left out: the text against its background.
    const double contrast =
        pixelcontrast::drawn(shown->grab().toImage(), shown->rect().adjusted(2, 2, -2, -2));
    // Text and contrast have been copied out by now, so the tooltip can be hidden and the look
    // restored before the checks, which return on failure.
    QToolTip::hideText();
    qApp->setStyleSheet(QString());
    QApplication::setFont(font);
    QCOMPARE(text, tip);
    QVERIFY2(contrast >= 4.5, qPrintable(QString("contrast %1:1").arg(contrast, 0, 'f', 2)));
}

void TestIdentificationScreen::newUserOpensOneEditor()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    QSignalSpy grabs(screen, &IdentificationDatabaseWidget::grabFrame);
    screen->newUserButton()->click();
    // A QPointer turns null when its object is deleted, which is how the test later sees that the
    // first editor is gone.
    QPointer<FaceItemEditWidget> first = screen->editor();
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), QString("Новый пользователь"));
    QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(grabs.count(), 1);
    QVERIFY(screen->isGrabRequested());
    // With an editor open, a second click neither opens another one nor asks for another frame.
    screen->newUserButton()->click();
    QCOMPARE(screen->editor(), first.data());
    QCOMPARE(grabs.count(), 1);

    // A row's editor replaces an open one without saving.
    screen->createNewOrEditUser(QUuid::createUuid(), true, "Bob", { picture(80, 80) });
    // The old editor need not be deleted within the call that replaces it, so this check waits for
    // it.
    QTRY_VERIFY(!first);
    QCOMPARE(screen->editor()->nameField()->text(), QString("Bob"));
    screen->editor()->close();
    QVERIFY(!screen->editor());
}

// Calls saveUser directly with a name that needs trimming and one picture that is too small. The
// small one is reported and skipped without leaving a gap, so the third picture becomes 02.jpg.
void TestIdentificationScreen::savingNumbersGoodImages()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    waitForRows(screen, 0);
    const QUuid guid = QUuid::createUuid();
    screen->createNewOrEditUser(guid);
    QSignalSpy started(m_identifier.get(), &FaceIdentifierThread::databaseRebuiltStarted);
    livetest::MessageBoxCounter boxes;
    screen->saveUser(guid, "  Anna ",
                     { picture(120, 120, Qt::red), picture(40, 60), picture(64, 50, Qt::blue) },
                     false);
    QCOMPARE(boxes.texts, QStringList { "Изображение отсутствует или слишком мало" });
    const QString folder = screen->personFolder(guid);
    QCOMPARE(entries(folder), (QStringList { "01.jpg", "02.jpg", "Anna.name" }));
    // The size tells which picture received the number. It also shows that a side of 50 is
    // accepted, while the picture with a side of 40 was not.
    QCOMPARE(QImage(folder + "/02.jpg").size(), QSize(64, 50));
    QCOMPARE(started.count(), 1);
    QVERIFY(!screen->editor());
    // No staging folder is left beside the person.
    QCOMPARE(entries(m_database.path()), QStringList { guid.toString() });
    waitForRows(screen, 1);
    QCOMPARE(screen->rows().at(0)->name(), QString("Anna"));
    // Ids are positions in the database, so the only person has id 0.
    screen->deleteUser(0);
    waitForRows(screen, 0);
}

// A name of spaces is trimmed to nothing and refused before anything is written. The editor stays
// open so that the name can be corrected.
void TestIdentificationScreen::savingRefusesEmptyName()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    const QUuid guid = QUuid::createUuid();
    screen->createNewOrEditUser(guid);
    livetest::MessageBoxCounter boxes;
    screen->saveUser(guid, "   ", { picture(100, 100) }, false);
    QCOMPARE(boxes.texts, QStringList { "Пустое имя пользователя" });
    QVERIFY(screen->editor());
    QVERIFY(!QFileInfo::exists(screen->personFolder(guid)));
}

void TestIdentificationScreen::failedSaveKeepsEditorAndPerson()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    waitForRows(screen, 0);
    const QUuid guid = QUuid::createUuid();
    screen->saveUser(guid, "Anna", { picture(100, 100, Qt::red) }, false);
    waitForRows(screen, 1);

    // Something in the way of the staging folder makes the next save fail.
    const QString blocker = m_database.path() + "/." + guid.toString() + ".new";
    QFile file(blocker);
    // A folder cannot be created where a file of the same name exists, so an empty file is enough
    // to block the save.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    screen->createNewOrEditUser(guid, true, "Anna", m_identifier->users().at(0).images);
    FaceItemEditWidget *editor = screen->editor();
    editor->nameField()->setText("Maria");
    livetest::MessageBoxCounter boxes;
    editor->saveButton()->click();
    QCOMPARE(boxes.texts.size(), 1);
    // Only the beginning of the message is compared; what follows it is left open.
    QVERIFY(boxes.texts.at(0).startsWith("Не удалось сохранить пользователя"));
    QCOMPARE(screen->editor(), editor);
    QCOMPARE(editor->storedSlots().size(), 1);
    // The new set is prepared in the staging folder before the person's own folder is touched. The
    // failure therefore leaves "Anna" and her picture as they were, although the editor already
    // says "Maria".
    QCOMPARE(entries(screen->personFolder(guid)), (QStringList { "01.jpg", "Anna.name" }));
    // The blocker lies in the shared database folder, where deleteRemovesPersonFolder later
    // expects to find nothing, hidden files included.
    QVERIFY(QFile::remove(blocker));
    screen->deleteUser(0);
    waitForRows(screen, 0);
}

void TestIdentificationScreen::editReplacesImages()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    waitForRows(screen, 0);
    const QUuid guid = QUuid::createUuid();
    screen->saveUser(guid, "Anna", { picture(100, 100), picture(100, 100), picture(100, 100) },
                     false);
    waitForRows(screen, 1);
    // An edit replaces the whole set: three pictures become one, and the file with the old name
    // disappears together with 02.jpg and 03.jpg.
    screen->saveUser(guid, "Anya", { picture(90, 90, Qt::blue) }, true);
    // The files are in place as soon as saveUser returns, while the row shows the new name only
    // after the rebuild.
    QCOMPARE(entries(screen->personFolder(guid)), (QStringList { "01.jpg", "Anya.name" }));
    waitForRows(screen, 1);
    QCOMPARE(screen->rows().at(0)->name(), QString("Anya"));
    screen->deleteUser(0);
    waitForRows(screen, 0);
}

void TestIdentificationScreen::deleteRemovesPersonFolder()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    waitForRows(screen, 0);
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    screen->saveUser(first, "Anna", { picture(100, 100) }, false);
    // The second save follows without waiting, so it may arrive while the rebuild for the first is
    // still under way; both people must turn up all the same.
    screen->saveUser(second, "Bob", { picture(100, 100) }, false);
    waitForRows(screen, 2);
    // The guids are random and no row order is assumed, so Bob is looked up by name.
    const int bob = screen->rows().at(0)->name() == "Bob" ? 0 : 1;
    screen->deleteUser(screen->rows().at(bob)->id());
    QVERIFY(!QFileInfo::exists(screen->personFolder(second)));
    waitForRows(screen, 1);
    QCOMPARE(screen->rows().at(0)->name(), QString("Anna"));
    screen->deleteUser(screen->rows().at(0)->id());
    waitForRows(screen, 0);
    QCOMPARE(entries(m_database.path()), QStringList());
}

// Feeds scores and winners straight into the screen, with no real identification involved.
void TestIdentificationScreen::scoresAndWinner()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    waitForRows(screen, 0);
    screen->saveUser(QUuid::createUuid(), "Anna", { picture(100, 100) }, false);
    screen->saveUser(QUuid::createUuid(), "Bob", { picture(100, 100) }, false);
    waitForRows(screen, 2);
    QList<FaceItemWidget *> rows = screen->rows();
    screen->onFaceIdentified({ { rows.at(0)->id(), 55 } }, true);
    QCOMPARE(rows.at(0)->percentLabel()->text(), QString("55%"));
    QCOMPARE(rows.at(1)->percentLabel()->text(), QString());
    // A list updates just the rows it names: the first row keeps its 55% although only the second
    // has a new score. The empty list with false, sent next, clears the scores.
    screen->onFaceIdentified({ { rows.at(1)->id(), 12 } }, true);
    QCOMPARE(rows.at(0)->percentLabel()->text(), QString("55%"));
    screen->onFaceIdentified({}, false);
    QCOMPARE(rows.at(0)->percentLabel()->text(), QString());

    QSignalSpy ids(screen, &IdentificationDatabaseWidget::newUser);
    QSignalSpy names(screen, &IdentificationDatabaseWidget::newUserByName);
    screen->onWinnerIdentified(rows.at(1)->id());
    QCOMPARE(screen->nameLabel()->text(), rows.at(1)->name());
    screen->onWinnerIdentified(rows.at(1)->id());
    // Reporting the same winner twice emits newUser once; only a change is passed on.
    QCOMPARE(ids.count(), 1);
    screen->onWinnerIdentified(-1);
    QCOMPARE(screen->nameLabel()->text(), QString("Неизвестный человек"));
    // For an unknown face the signals carry -1 and an empty name; the words for an unknown person
    // appear only in the label.
    QCOMPARE(ids.last().at(0).toInt(), -1);
    QCOMPARE(names.last().at(0).toString(), QString());
    // An id without a row is shown as the bare number.
    screen->onWinnerIdentified(42);
    QCOMPARE(screen->nameLabel()->text(), QString("42"));
    // Ids are positions in the database, which a rebuild renumbers: one at a time.
    screen->deleteUser(screen->rows().at(0)->id());
    waitForRows(screen, 1);
    screen->deleteUser(screen->rows().at(0)->id());
    waitForRows(screen, 0);
}

void TestIdentificationScreen::thresholdAfterRebuild()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    waitForRows(screen, 0);
    // The identifier can still be null at this point, so it is waited for before being used.
    QTRY_VERIFY(m_identifier->identifier());
    IdentificationSettings::instance()->setIdentificationThreshold(55);
    QCOMPARE(m_identifier->identifier()->threshold(), 55);
    // An identifier made anew starts at its own default; the rebuild brings the setting back.
    m_identifier->identifier()->setThreshold(80);
    m_identifier->reloadDatabase();
    // The identifier is fetched again on each poll, because the rebuild may replace the object and
    // a stored pointer would then be stale.
    QTRY_VERIFY_WITH_TIMEOUT(m_identifier->identifier()->threshold() == 55, 20000);
    IdentificationSettings::instance()->resetIdentificationThreshold();
}

// Follows a frame request through four faces: a good photo ends it, a turned face keeps it open, a
// frame without a face changes nothing, and a straight face ends it again. The photo passes
// through the worker, while the other three are handed directly to onFrameProcessed.
void TestIdentificationScreen::grabbedFacesAndTheirFlags()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    IdentificationSettings *settings = IdentificationSettings::instance();
    QVERIFY(!settings->getIsIdentificationEnabled());
    screen->newUserButton()->click();
    FaceItemEditWidget *editor = screen->editor();
    m_worker->processFrame(QImage(testsupport::fixture("faces/b_neutral.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isGrabRequested(), 30000);
    QVERIFY(editor->liveSlot()->acceptButton()->isEnabled());
    // Identification is off: nothing was submitted, so the preview shows nothing.
    QVERIFY(screen->previewLabel()->pixmap(Qt::ReturnByValue).isNull());

    // A face turned beyond the limit reaches the editor marked, and the request stays.
    emit screen->grabFrame();
    FaceDetection turned;
    turned.success = true;
    // Read as radians, 1.3 is about 74 degrees, beyond the limit of 60 set in initTestCase.
    turned.headRotation = QVector3D(0, 1.3f, 0);
    screen->onFrameProcessed(turned);
    QCOMPARE(editor->statusLabel()->text(), QString("Большие углы"));
    QVERIFY(!editor->liveSlot()->acceptButton()->isEnabled());
    QVERIFY(screen->isGrabRequested());
    // A frame without a face is not offered at all.
    screen->onFrameProcessed(FaceDetection());
    QCOMPARE(editor->statusLabel()->text(), QString("Большие углы"));
    // A straight face with calm AUs ends the request.
    FaceDetection straight;
    straight.success = true;
    // Eighteen AU values of 5 are far below the limit of 100, so no AU flag is raised.
    straight.auNormed = QVector<int>(18, 5);
    screen->onFrameProcessed(straight);
    QCOMPARE(editor->statusLabel()->text(), QString());
    QVERIFY(!screen->isGrabRequested());
}

// Enrols one person the way a user would, with clicks and typing. A failing check returns only
// from this helper, so the caller must ask currentTestFailed() before going on.
void TestIdentificationScreen::addPerson(IdentificationDatabaseWidget *screen, const QString &name,
                                         const QStringList &photos)
{
    screen->newUserButton()->click();
    FaceItemEditWidget *editor = screen->editor();
    QVERIFY(editor);
    for (const QString &photo : photos) {
        // A new editor starts with its live slot visible and a frame requested; for the later
        // photos the add button brings both back.
        if (!editor->liveSlot()->isVisible())
            editor->addButton()->click();
        QVERIFY(screen->isGrabRequested());
        m_worker->processFrame(QImage(testsupport::fixture(photo)));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->liveSlot()->image().isNull(), 30000);
        // A refused face also fills the slot but leaves the request open, so the end of the
        // request is what shows that the photo was good enough.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isGrabRequested(), 30000);
        QVERIFY2(editor->liveSlot()->acceptButton()->isEnabled(), qPrintable(photo));
        editor->liveSlot()->acceptButton()->click();
    }
    QTest::keyClicks(editor->nameField(), name);
    editor->saveButton()->click();
    QVERIFY(!screen->editor());
}

// Enrols three people from three photos each, then offers a different photo of each one and
// expects that person as the winner. The single letters serve both as names and as fixture
// folders.
void TestIdentificationScreen::identifiesPeopleFromLiveFaces()
{
    IdentificationDatabaseWidget *screen = makeScreen();
    waitForRows(screen, 0);
    for (const QString &person : QStringList { "a", "b", "c" }) {
        addPerson(screen, person,
                  { "people/" + person + "/01.jpg", "people/" + person + "/02.jpg",
                    "people/" + person + "/04.jpg" });
        // Without this the loop would go on with an editor left open by the failed enrolment.
        if (QTest::currentTestFailed())
            return;
    }
    waitForRows(screen, 3);
    IdentificationSettings *settings = IdentificationSettings::instance();
    settings->setIdentificationThreshold(40);
    settings->setIsIdentificationEnabled(true);

    const QString file = livetest::screenshotPath("identification-database");
    // A shot of each person that was not enrolled; people/a/03.jpg shows no face to dlib.
    const QStringList probes { "faces/a_neutral.jpg", "people/b/03.jpg", "people/c/03.jpg" };
    for (const QString &person : QStringList { "a", "b", "c" }) {
        // The letter selects the probe: "b" gives 'b' - 'a' = 1, which is people/b/03.jpg.
        const QString photo = testsupport::fixture(probes.at(person.at(0).unicode() - 'a'));
        QElapsedTimer waited;
        waited.start();
        // Each photo is offered until its winner is shown; a face is taken only while none
        // is pending.
        while (screen->nameLabel()->text() != person && waited.elapsed() < 60000) {
            m_worker->processFrame(QImage(photo));
            // Waiting in the event loop lets the results of the worker and the identifier reach
            // the screen between two offers.
            QTest::qWait(300);
        }
        QStringList scores;
        for (FaceItemWidget *row : screen->rows())
            scores << row->name() + " " + row->percentLabel()->text();
        // The scores are logged before the comparison, so a failing run still shows how close the
        // people were.
        qInfo("%s: %s", qPrintable(person), qPrintable(scores.join(", ")));
        QCOMPARE(screen->nameLabel()->text(), QString(person));
        bool shown = false;
        for (FaceItemWidget *row : screen->rows())
            shown = shown || row->percentLabel()->text().endsWith('%');
        QVERIFY(shown);
        if (person == QLatin1String("a")) {
            QVERIFY(screen->grab().save(file));
            qInfo("screenshot %s", qPrintable(file));
        }
    }
    // The settings outlive this test, and grabbedFacesAndTheirFlags requires identification to be
    // off. The three people stay in the database; only settingsUnits runs after this, and it
    // counts no rows.
    settings->setIsIdentificationEnabled(false);
}

void TestIdentificationScreen::settingsUnits_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("ru_RU") << "ru_RU";
    QTest::newRow("en_US") << "en_US";
}

void TestIdentificationScreen::settingsUnits()
{
    QFETCH(QString, language);
    // The screen is built in the row's language and checked after Russian is back, so the units
    // must have been set during construction. They are expected to be the same in both languages.
    QVERIFY(LanguageContext::setLanguage(language));
    IdentificationDatabaseWidget *screen = makeScreen();
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    auto *list = screen->findChild<PropertyListControl *>();
    QVERIFY(list);
    const IdentificationSettings *settings = IdentificationSettings::instance();
    // The keys are property names and do not depend on the language. Percent values have a space
    // before the unit and degrees have none.
    const QList<QPair<QString, QString>> shown {
        { "IdentificationThreshold",
          QString::number(settings->getIdentificationThreshold()) + " %" },
        { "BlurThreshold", QString::number(settings->getBlurThreshold()) + " %" },
        { "MaxAngleX", QString::number(settings->getMaxAngleX()) + "°" },
        { "MaxAngleY", QString::number(settings->getMaxAngleY()) + "°" },
        { "MaxAngleZ", QString::number(settings->getMaxAngleZ()) + "°" },
        { "MaxAUValue", QString::number(settings->getMaxAUValue()) + " %" },
    };
    for (const auto &entry : shown) {
        // The cast gives null both for a missing editor and for one of another kind, and the
        // message then names the property. QSpinBox::text() includes the suffix, which is what
        // makes the unit visible to the comparison.
        auto *spin = qobject_cast<QSpinBox *>(list->editorFor(entry.first));
        QVERIFY2(spin, qPrintable(entry.first));
        QCOMPARE(spin->text(), entry.second);
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestIdentificationScreen)
#include "tst_identificationscreen.moc"
