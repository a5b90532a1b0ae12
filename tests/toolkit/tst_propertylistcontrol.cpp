/*
 * Drives an editor that builds its rows from an object's properties and class information, and
 * checks both directions of the data path: a change in a widget goes through the property's
 * setter, and the setter's signal brings the widget in line with the value kept. The settings
 * classes here supply the properties, one in memory with a count of writes, one backed by a file
 * and one for units. Each test builds its own settings before the editor that points to them, so
 * no value carries over from one test to the next. Tests of visibility, focus and the wheel first
 * wait for the window to be exposed or active.
 */
#include "abstractsettings.h"
#include "kxsettings.h"
#include "propertylistcontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWheelEvent>
#include <QtTest>

// Settings in the shape of the program's own: class info per property, setters that clamp,
// ignore unchanged values and signal every change.
class EditorSettings : public AbstractSettings
{
    Q_OBJECT
    Q_CLASSINFO("LanguageCategory", "1.Common")
    Q_CLASSINFO("LanguageEditable", "true")
    Q_CLASSINFO("StartWithWindowsCategory", "1.Common")
    Q_CLASSINFO("GraphicHeightCategory", "2.View")
    Q_CLASSINFO("GraphicHeightMinimum", "20")
    // Wider than the setter's range: the setter's clamp is what counts.
    Q_CLASSINFO("GraphicHeightMaximum", "1000")
    Q_CLASSINFO("GraphicHeightStep", "1")
    Q_CLASSINFO("GraphicHeightSuffix", "px")
    Q_CLASSINFO("PenaltyCategory", "1.Common")
    Q_CLASSINFO("PenaltyMinimum", "0.01")
    Q_CLASSINFO("PenaltyMaximum", "100.0")
    Q_CLASSINFO("PenaltyStep", "0.01")
    Q_CLASSINFO("FixationLengthCategory", "4.ET")
    Q_CLASSINFO("FixationLengthMinimum", "20")
    Q_CLASSINFO("FixationLengthMaximum", "500")
    Q_CLASSINFO("FixationLengthSuffix", "ms")
    Q_CLASSINFO("FixationLengthSpecialType", "Slider")
    Q_CLASSINFO("ShowEyeTrackingCategory", "4.ET")
    Q_CLASSINFO("ShowEyeTrackingNotVisible", "true")
    Q_CLASSINFO("RecordsPathCategory", "Recording")
    Q_CLASSINFO("RecordsPathSpecialType", "PickFolder")
    Q_CLASSINFO("IsScreenRecordingCategory", "RecordingScreen")
    Q_CLASSINFO("ScreenRecordFrameRateCategory", "RecordingScreen")
    Q_CLASSINFO("ScreenRecordFrameRateMinimum", "1")
    Q_CLASSINFO("ScreenRecordFrameRateMaximum", "30")
    Q_CLASSINFO("ScreenRecordFrameRateVisibleBinded", "IsScreenRecording:1")
    Q_CLASSINFO("LastCameraNotVisible", "true")
    Q_CLASSINFO("NoteEditable", "false")
    Q_PROPERTY(Language Language READ getLanguage WRITE setLanguage NOTIFY changedLanguage)
    Q_PROPERTY(bool StartWithWindows READ getStartWithWindows WRITE setStartWithWindows NOTIFY
                   changedStartWithWindows)
    Q_PROPERTY(
        int GraphicHeight READ getGraphicHeight WRITE setGraphicHeight NOTIFY changedGraphicHeight)
    Q_PROPERTY(double Penalty READ getPenalty WRITE setPenalty NOTIFY changedPenalty)
    Q_PROPERTY(int FixationLength READ getFixationLength WRITE setFixationLength NOTIFY
                   changedFixationLength)
    Q_PROPERTY(bool ShowEyeTracking READ getShowEyeTracking WRITE setShowEyeTracking NOTIFY
                   changedShowEyeTracking)
    Q_PROPERTY(
        QString RecordsPath READ getRecordsPath WRITE setRecordsPath NOTIFY changedRecordsPath)
    Q_PROPERTY(bool IsScreenRecording READ getIsScreenRecording WRITE setIsScreenRecording NOTIFY
                   changedIsScreenRecording)
    Q_PROPERTY(int ScreenRecordFrameRate READ getScreenRecordFrameRate WRITE
                   setScreenRecordFrameRate NOTIFY changedScreenRecordFrameRate)
    Q_PROPERTY(QString LastCamera READ getLastCamera WRITE setLastCamera NOTIFY changedLastCamera)
    Q_PROPERTY(QString Note READ getNote WRITE setNote NOTIFY changedNote)

public:
    enum Language { en_US = 0, ru_RU = 1 };
    // Registers the enumerators with the meta-object, so that their names and values can be listed
    // at run time. editorsPerType expects one combo box entry for each, with the number as item
    // data.
    Q_ENUM(Language)

#define SETTING(Type, Name, Initial, Clamp)                                                        \
public:                                                                                            \
    Type get##Name() const                                                                         \
    {                                                                                              \
        return m_##Name;                                                                           \
    }                                                                                              \
    void set##Name(Type value)                                                                     \
    {                                                                                              \
        value = Clamp;                                                                             \
        if (value == m_##Name)                                                                     \
            return;                                                                                \
        m_##Name = value;                                                                          \
        ++writes;                                                                                  \
        emit changed##Name(value);                                                                 \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type m_##Name = Initial;

    SETTING(Language, Language, ru_RU, value)
    SETTING(bool, StartWithWindows, false, value)
    SETTING(int, GraphicHeight, 50, std::max(20, std::min(value, 200)))
    SETTING(double, Penalty, 0.2, std::max(0.01, std::min(value, 100.0)))
    SETTING(int, FixationLength, 180, std::max(20, std::min(value, 500)))
    SETTING(bool, ShowEyeTracking, false, value)
    SETTING(QString, RecordsPath, QString("/videos"), value)
    SETTING(bool, IsScreenRecording, false, value)
    SETTING(int, ScreenRecordFrameRate, 10, std::max(1, std::min(value, 30)))
    SETTING(QString, LastCamera, QString(), value)
    SETTING(QString, Note, QString("fixed"), value)
#undef SETTING

public:
    // Counts the setter calls that changed a value. The setter clamps before it compares, so
    // entering 500 for a GraphicHeight that is already 200 adds nothing. Tests compare the count
    // before and after a step to show that displaying or closing wrote nothing.
    int writes = 0;

signals:
    // The setters generated by SETTING emit these signals by pasting the property name after
    // "changed", and the NOTIFY clauses use the same names, so a renamed property needs its signal
    // renamed too.
    void changedLanguage(Language value);
    void changedStartWithWindows(bool value);
    void changedGraphicHeight(int value);
    void changedPenalty(double value);
    void changedFixationLength(int value);
    void changedShowEyeTracking(bool value);
    void changedRecordsPath(QString value);
    void changedIsScreenRecording(bool value);
    void changedScreenRecordFrameRate(int value);
    void changedLastCamera(QString value);
    void changedNote(QString value);
};

// A stored settings class: the editor's edits reach the file through the setter.
class StoredSettings : public KXSettings
{
    Q_OBJECT
    Q_CLASSINFO("GraphicHeightCategory", "2.View")
    Q_CLASSINFO("GraphicHeightMinimum", "20")
    Q_CLASSINFO("GraphicHeightMaximum", "200")
    Q_PROPERTY(
        int GraphicHeight READ getGraphicHeight WRITE setGraphicHeight NOTIFY changedGraphicHeight)

public:
    explicit StoredSettings(const QString &file) : KXSettings(file, true) { }
    int getGraphicHeight() const { return m_height; }
    void setGraphicHeight(int value)
    {
        // Clamping comes before the comparison, so a value outside the range that ends up at the
        // current height returns early, without a signal or a write to the file.
        value = std::max(20, std::min(value, 200));
        if (value == m_height)
            return;
        m_height = value;
        // The field is already updated here, so a slot that reads the property back gets the
        // clamped value.
        emit changedGraphicHeight(value);
        // Passes the property's name to the base class once the new value is in place.
        // editsReachTheFile then finds an element of that name in the file without having asked
        // for a save.
        changedProperty("GraphicHeight");
    }

signals:
    void changedGraphicHeight(int value);

private:
    int m_height = 50;
};

// One number per way of writing a unit in the class information "Suffix".
class SuffixSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("RateSuffix", "Hz")
    Q_CLASSINFO("AngleSuffix", "!-°")
    Q_CLASSINFO("AngleSliderSuffix", "!-°")
    Q_CLASSINFO("AngleSliderSpecialType", "Slider")
    Q_CLASSINFO("KeptSuffix", "!°")
    Q_CLASSINFO("CloseSuffix", "-Hz")
    Q_CLASSINFO("SwappedSuffix", "-!°")
    Q_CLASSINFO("MarkersOnlySuffix", "!-")
    Q_CLASSINFO("InsideSuffix", "a!-b")
    Q_PROPERTY(int Rate MEMBER m_value)
    Q_PROPERTY(int Angle MEMBER m_value)
    Q_PROPERTY(int AngleSlider MEMBER m_value)
    Q_PROPERTY(int Kept MEMBER m_value)
    Q_PROPERTY(int Close MEMBER m_value)
    Q_PROPERTY(int Swapped MEMBER m_value)
    Q_PROPERTY(int MarkersOnly MEMBER m_value)
    Q_PROPERTY(int Inside MEMBER m_value)

private:
    // All the properties above share this number, so the rows differ only in how their unit is
    // written, and the expected texts all start with 20.
    int m_value = 20;
};

// A catalogue of the context "Generic" that translates every unit it is asked for, so that
// an untranslated unit shows.
class UnitCatalogue : public QTranslator
{
public:
    // A null string means that this catalogue has no entry, and Qt then falls back to the source
    // text. The degree sign does have an entry, so a unit that should have been kept but was
    // looked up shows as "deg".
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "Generic") != 0)
            return QString();
        // Source texts arrive as UTF-8, which matters for the degree sign.
        const QString text = QString::fromUtf8(source);
        if (text == QLatin1String("Hz"))
            return QStringLiteral("Гц");
        if (text == QStringLiteral("°"))
            return QStringLiteral("deg");
        // The entry matches the whole unit, so the lookup must be made with the inner marks still
        // in place.
        return text == QLatin1String("a!-b") ? QStringLiteral("A!-B") : QString();
    }
    // The base class judges by loaded catalogue data, and none is loaded here. Answering false
    // makes installTranslator treat this object as a filled catalogue.
    bool isEmpty() const override { return false; }
};

// Rows are reached by property name and cast to the widget type expected, so a wrong kind of
// editor shows up as a null pointer in the check that follows the cast.
class TestPropertyListControl final : public QObject
{
    Q_OBJECT

private slots:
    void listsVisiblePropertiesByCategory();
    void editorsPerType();
    void clampsThroughSetters_data();
    void clampsThroughSetters();
    void followsOutsideChanges();
    void visibleBindedFollowsBoundProperty();
    void singleProperty();
    void unknownSingleProperty();
    void editsReachTheFile();
    void closedWhileEditing();
    void wheelNeedsFocus_data();
    void wheelNeedsFocus();
    void suffixMarkers_data();
    void suffixMarkers();
};

void TestPropertyListControl::listsVisiblePropertiesByCategory()
{
    EditorSettings settings;
    PropertyListControl editor(&settings, QString(), PropertyListControl::CategorizedList);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    // The empty entry stands for Note, which has no category. "4.ET" is listed although
    // ShowEyeTracking is hidden, because FixationLength is in it too.
    QCOMPARE(editor.categories(),
             (QStringList { "", "1.Common", "2.View", "4.ET", "Recording", "RecordingScreen" }));
    const QStringList shown = editor.shownProperties();
    // NotVisible hides a property from the list whether it has a category, as here, or none, as
    // LastCamera below. A row hidden through VisibleBinded is different: ScreenRecordFrameRate
    // still counts as shown.
    QVERIFY(!shown.contains("ShowEyeTracking"));
    QVERIFY(!shown.contains("LastCamera"));
    // Uncategorised properties first, then the categories in name order.
    QCOMPARE(shown,
             (QStringList { "Note", "Language", "StartWithWindows", "Penalty", "GraphicHeight",
                            "FixationLength", "RecordsPath", "IsScreenRecording",
                            "ScreenRecordFrameRate" }));
    // Each property sits in the group of its category, shown without the order prefix.
    auto *common = editor.findChild<QGroupBox *>("1.Common");
    // The group box keeps the full category key as its object name; only the title drops the "1."
    // in front.
    QVERIFY(common);
    QCOMPARE(common->title(), QString("Common"));
    QVERIFY(common->isAncestorOf(editor.editorFor("Penalty")));
    QVERIFY(
        editor.findChild<QGroupBox *>("2.View")->isAncestorOf(editor.editorFor("GraphicHeight")));
    QVERIFY(!common->isAncestorOf(editor.editorFor("GraphicHeight")));
    // Note has Editable set to "false". Penalty gives no such entry and counts as editable.
    QVERIFY(!editor.editorFor("Note")->isEnabled());
    QVERIFY(editor.editorFor("Penalty")->isEnabled());
}

void TestPropertyListControl::editorsPerType()
{
    EditorSettings settings;
    PropertyListControl editor(&settings, QString(), PropertyListControl::CategorizedList);

    auto *language = qobject_cast<QComboBox *>(editor.editorFor("Language"));
    QVERIFY(language);
    QCOMPARE(language->count(), 2);
    QCOMPARE(language->currentData().toInt(), int(EditorSettings::ru_RU));
    // Looking the entry up by its value keeps the test independent of the order of the entries.
    // The change of index alone must reach the setter.
    language->setCurrentIndex(language->findData(int(EditorSettings::en_US)));
    QCOMPARE(settings.getLanguage(), EditorSettings::en_US);

    auto *start = qobject_cast<QCheckBox *>(editor.editorFor("StartWithWindows"));
    QVERIFY(start);
    start->click();
    QCOMPARE(settings.getStartWithWindows(), true);

    auto *height = qobject_cast<QSpinBox *>(editor.editorFor("GraphicHeight"));
    QVERIFY(height);
    QCOMPARE(height->value(), 50);
    // The class information says just "px"; the space before it is added by the editor.
    QCOMPARE(height->suffix(), QString(" px"));
    QCOMPARE(height->minimum(), 20);

    auto *penalty = qobject_cast<QDoubleSpinBox *>(editor.editorFor("Penalty"));
    QVERIFY(penalty);
    // The step of 0.01 needs two decimals. QDoubleSpinBox rounds to its decimals, so with one
    // decimal a step from 0.2 to 0.21 would be lost.
    QCOMPARE(penalty->decimals(), 2);
    QCOMPARE(penalty->singleStep(), 0.01);
    QCOMPARE(penalty->value(), 0.2);

    // The slider is a child of the editor widget, so casting the result of editorFor directly
    // would give null.
    auto *fixation = editor.editorFor("FixationLength")->findChild<QSlider *>();
    QVERIFY(fixation);
    QCOMPARE(fixation->value(), 180);
    fixation->setValue(250);
    QCOMPARE(settings.getFixationLength(), 250);

    // The parts of the folder editor are named after the property, with "Path" for the text field
    // and "Browse" for the button.
    auto *path = editor.editorFor("RecordsPath")->findChild<QLineEdit *>("RecordsPathPath");
    QVERIFY(path);
    QVERIFY(editor.editorFor("RecordsPath")->findChild<QWidget *>("RecordsPathBrowse"));
    QCOMPARE(path->text(), QString("/videos"));
    path->setText("/elsewhere");
    // setText does not emit this signal, which normally follows Return or the loss of focus, so
    // the test emits it itself.
    emit path->editingFinished();
    QCOMPARE(settings.getRecordsPath(), QString("/elsewhere"));
}

void TestPropertyListControl::clampsThroughSetters_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("entered");
    QTest::addColumn<QVariant>("kept");
    // The class information allows 1000, so the spin box takes 500 and the setter cuts it to 200.
    QTest::newRow("height above") << "GraphicHeight" << QVariant(500) << QVariant(200);
    // Here the spin box's own minimum of 20 already stops the 5, before the setter sees it.
    QTest::newRow("height below") << "GraphicHeight" << QVariant(5) << QVariant(20);
    QTest::newRow("penalty zero") << "Penalty" << QVariant(0.0) << QVariant(0.01);
    QTest::newRow("frame rate") << "ScreenRecordFrameRate" << QVariant(60) << QVariant(30);
}

void TestPropertyListControl::clampsThroughSetters()
{
    QFETCH(QString, property);
    QFETCH(QVariant, entered);
    QFETCH(QVariant, kept);
    EditorSettings settings;
    // The frame rate's row depends on this property, so it is switched on before the editor is
    // built.
    settings.setIsScreenRecording(true);
    PropertyListControl editor(&settings, QString(), PropertyListControl::CategorizedList);
    QWidget *widget = editor.editorFor(property);
    if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        spin->setValue(entered.toInt());
        // setValue does not emit editingFinished, so it is sent by hand to complete the edit as a
        // user would.
        emit spin->editingFinished();
        // The widget must show the value that was kept, not the one entered.
        QCOMPARE(spin->value(), kept.toInt());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        // Lowers the widget's limit below the 0.01 of the class information, so that 0.0 gets as
        // far as the setter, which raises it to 0.01.
        spin->setMinimum(-1);
        spin->setValue(entered.toDouble());
        emit spin->editingFinished();
        QCOMPARE(spin->value(), kept.toDouble());
    } else {
        QFAIL("no number editor");
    }
    QCOMPARE(settings.property(property.toUtf8()), kept);
}

void TestPropertyListControl::followsOutsideChanges()
{
    EditorSettings settings;
    PropertyListControl editor(&settings, QString(), PropertyListControl::CategorizedList);
    settings.setGraphicHeight(120);
    // The check comes straight after the setter, with no event loop in between, so the update has
    // to happen while the signal is being emitted.
    QCOMPARE(qobject_cast<QSpinBox *>(editor.editorFor("GraphicHeight"))->value(), 120);
    settings.setRecordsPath("/new");
    QCOMPARE(editor.editorFor("RecordsPath")->findChild<QLineEdit *>()->text(), QString("/new"));
    // Showing a value writes nothing back.
    const int writes = settings.writes;
    settings.setPenalty(3.5);
    // The one write is the setPenalty call. If the spin box sent back an altered value, for
    // instance a rounded one, the count would grow by two.
    QCOMPARE(settings.writes, writes + 1);
}

void TestPropertyListControl::visibleBindedFollowsBoundProperty()
{
    EditorSettings settings;
    PropertyListControl editor(&settings, QString(), PropertyListControl::CategorizedList);
    editor.resize(500, 600);
    editor.show();
    // isVisible is false for a child of a window that is not shown, so the checks on the row mean
    // something only from here on.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QWidget *row = editor.rowFor("ScreenRecordFrameRate");
    QVERIFY(row);
    // The class information binds the row to "IsScreenRecording:1", and that property starts as
    // false.
    QVERIFY(!row->isVisible());

    // Through the editor's own check box.
    qobject_cast<QCheckBox *>(editor.editorFor("IsScreenRecording"))->click();
    QVERIFY(settings.getIsScreenRecording());
    QVERIFY(row->isVisible());
    // And through the settings object.
    settings.setIsScreenRecording(false);
    QVERIFY(!row->isVisible());
    settings.setIsScreenRecording(true);
    QVERIFY(row->isVisible());
}

void TestPropertyListControl::singleProperty()
{
    EditorSettings settings;
    PropertyListControl editor(&settings, "RecordsPath", PropertyListControl::SingleProperty);
    QCOMPARE(editor.shownProperties(), QStringList { "RecordsPath" });
    QVERIFY(editor.editorFor("RecordsPath")->findChild<QLineEdit *>());
    // A property that is not shown has no editor, and the lookup gives null, so callers must check
    // the result before using it.
    QCOMPARE(editor.editorFor("GraphicHeight"), nullptr);
    // Mode 2 shows a property even when the list hides it.
    PropertyListControl hidden(&settings, "LastCamera", PropertyListControl::SingleProperty);
    QCOMPARE(hidden.shownProperties(), QStringList { "LastCamera" });
}

void TestPropertyListControl::unknownSingleProperty()
{
    EditorSettings settings;
    PropertyListControl editor(&settings, "NoSuchProperty", PropertyListControl::SingleProperty);
    // An unknown name leaves the editor empty instead of falling back to the full list.
    QCOMPARE(editor.shownProperties(), QStringList {});
    // A null settings object is accepted as well and gives an editor without properties.
    PropertyListControl none(static_cast<AbstractSettings *>(nullptr));
    QCOMPARE(none.shownProperties(), QStringList {});
}

void TestPropertyListControl::editsReachTheFile()
{
    // Declared first and so destroyed last, after the settings object whose file lies in it.
    QTemporaryDir dir;
    const QString file = dir.filePath("Settings.xml");
    StoredSettings settings(file);
    PropertyListControl editor(&settings, "GraphicHeight", PropertyListControl::SingleProperty);
    auto *spin = qobject_cast<QSpinBox *>(editor.editorFor("GraphicHeight"));
    QVERIFY(spin);
    // Lifts the spin box's limit of 200, so that the 700 is cut by the setter and not by the
    // widget.
    spin->setMaximum(1000);
    spin->setValue(700);
    // No editingFinished was sent: the change of value alone is stored, and the clamped result has
    // come back to the widget.
    QCOMPARE(spin->value(), 200);
    // The settings object is still alive, so the value must be written at the time of the change
    // and not on destruction.
    QFile stored(file);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(stored.readAll().contains("<GraphicHeight>200</GraphicHeight>"));

    StoredSettings again(file);
    // A new object starts at 50, so the 200 below can only come from the file.
    QVERIFY(again.reload());
    QCOMPARE(again.getGraphicHeight(), 200);
}

// A settings window closed (and destroyed) while a number field has the focus.
void TestPropertyListControl::closedWhileEditing()
{
    EditorSettings settings;
    // Created on the heap so that the test can destroy it while the settings object lives on to be
    // examined.
    auto *editor = new PropertyListControl(&settings, QString(), PropertyListControl::PlainList);
    editor->show();
    editor->activateWindow();
    // A widget has the keyboard focus only in an active window, so the hasFocus check below
    // depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QWidget *height = editor->editorFor("GraphicHeight");
    height->setFocus();
    QVERIFY(height->hasFocus());
    const int writes = settings.writes;
    // Destroying a focused spin box takes its focus away, which can end the edit in the middle of
    // the destruction. Nothing may be written then.
    delete editor;
    QCOMPARE(settings.writes, writes);
    QCOMPARE(settings.getGraphicHeight(), 50);
}

namespace {

// One notch of the wheel over the middle of target (negative: down), as the application
// hands on a wheel turn of the mouse: first the focus goes to the nearest widget that takes
// focus by wheel, then the turn goes to target and up its parents until one accepts it.
// (Events a test sends itself are delivered to the receiver alone.)
void turnWheel(QWidget *target, int notch)
{
    for (QWidget *w = target; w; w = w->parentWidget()) {
        // WheelFocus is a combination of bits that includes those of StrongFocus, so the whole
        // pattern is compared. A test for a nonzero result would also match widgets that take
        // focus by Tab or click alone.
        if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow())
            break;
    }
    // The screen position is fixed once, and the loop converts it to the coordinates of each
    // receiver in turn.
    const QPoint global = target->mapToGlobal(target->rect().center());
    for (QWidget *w = target; w; w = w->parentWidget()) {
        // Qt counts the angle in eighths of a degree, and a usual notch of 15 degrees gives 120,
        // so a notch of -1 sends -120, which scrolls down.
        QWheelEvent wheel(w->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // A new event counts as accepted. Without this, a widget that leaves the event alone would
        // seem to have taken the turn, and the parents would not get it.
        wheel.ignore();
        if (QApplication::sendEvent(w, &wheel) && wheel.isAccepted())
            return;
        // The turn stops at the window, even if that window has a parent of its own.
        if (w->isWindow())
            return;
    }
}

} // namespace

void TestPropertyListControl::wheelNeedsFocus_data()
{
    QTest::addColumn<QString>("property");
    QTest::newRow("spin box") << "GraphicHeight";
    QTest::newRow("double spin box") << "Penalty";
    QTest::newRow("combo box") << "Language";
    QTest::newRow("slider") << "FixationLength";
}

// Scrolling the settings window with the wheel passes over its editors: they must not take
// the turn and store a value unless the user gave them focus first.
void TestPropertyListControl::wheelNeedsFocus()
{
    QFETCH(QString, property);
    EditorSettings settings;
    // The initial ru_RU is the last entry, where a notch down would change nothing. From en_US the
    // final turn has an entry to move to.
    settings.setLanguage(EditorSettings::en_US);
    PropertyListControl editor(&settings, QString(), PropertyListControl::CategorizedList);
    // Low enough that the rows do not fit, so the scroll area has somewhere to scroll.
    editor.resize(400, 120);
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QWidget *target = editor.editorFor(property);
    // The slider lies inside its editor widget, and the wheel has to be turned over the slider
    // itself.
    if (auto *slider = target->findChild<QSlider *>())
        target = slider;
    auto *area = editor.findChild<QScrollArea *>();
    QVERIFY(area);
    area->ensureWidgetVisible(target);
    // Showing and activating a window can give focus to one of its widgets; the first half of the
    // test needs the target without it.
    QVERIFY(!target->hasFocus());
    const QVariant before = settings.property(property.toUtf8());
    const int writes = settings.writes;
    const QScrollBar *bar = area->verticalScrollBar();
    const int scrolled = bar->value();

    // At the bottom the area cannot scroll further down, so the turn goes up there and down
    // otherwise. Either way the bar must move.
    turnWheel(target, scrolled == bar->maximum() ? 1 : -1);
    QCOMPARE(settings.property(property.toUtf8()), before);
    QCOMPARE(settings.writes, writes);
    // turnWheel focuses the nearest widget whose policy includes the wheel, so this fails if the
    // editor kept such a policy.
    QVERIFY(!target->hasFocus());
    // The turn went on to the window, which scrolled.
    QVERIFY(bar->value() != scrolled);

    // The turn may have scrolled the target out of view, so it is brought back first.
    area->ensureWidgetVisible(target);
    target->setFocus(Qt::MouseFocusReason);
    QVERIFY(target->hasFocus());
    // With focus the same kind of turn is an edit: GraphicHeight goes from 50 to 49, Penalty from
    // 0.2 to 0.19.
    turnWheel(target, -1);
    QVERIFY(settings.property(property.toUtf8()) != before);
    // One notch makes exactly one write, so the value that comes back to the widget is not stored
    // again.
    QCOMPARE(settings.writes, writes + 1);
}

void TestPropertyListControl::suffixMarkers_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("shown");
    QTest::newRow("translated, after a space") << "Rate" << QString("20 Гц");
    // A leading "!" keeps the unit untranslated and a leading "-" leaves out the space, so "!-°"
    // gives "20°". Without the first the catalogue would make it "deg".
    QTest::newRow("kept, right after the number") << "Angle" << QString("20°");
    QTest::newRow("slider") << "AngleSlider" << QString("20°");
    QTest::newRow("kept, after a space") << "Kept" << QString("20 °");
    QTest::newRow("translated, right after the number") << "Close" << QString("20Гц");
    QTest::newRow("markers in the other order") << "Swapped" << QString("20°");
    // Once the markers are taken off no unit is left, so neither a space nor a mark follows the
    // number.
    QTest::newRow("markers alone") << "MarkersOnly" << QString("20");
    // The marks count only at the start. In "a!-b" they belong to the unit, which is translated as
    // a whole and set after a space.
    QTest::newRow("marks inside the unit") << "Inside" << QString("20 A!-B");
}

void TestPropertyListControl::suffixMarkers()
{
    QFETCH(QString, property);
    QFETCH(QString, shown);
    UnitCatalogue catalogue;
    // The catalogue is installed just while the editor is built, so the units must be translated
    // during construction and keep their text after the removal.
    QCoreApplication::installTranslator(&catalogue);
    SuffixSettings settings;
    PropertyListControl editor(&settings, QString(), PropertyListControl::PlainList);
    QCoreApplication::removeTranslator(&catalogue);
    QWidget *target = editor.editorFor(property);
    QVERIFY(target);
    QString text;
    // The text of a spin box includes its suffix, so number, space and unit are checked as one
    // string. A slider has no text, and its value is read from the label beside it.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(target))
        text = spin->text();
    else if (auto *label = target->findChild<QLabel *>())
        text = label->text();
    // If neither kind of widget is found, the text stays empty and the comparison fails.
    QCOMPARE(text, shown);
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestPropertyListControl)
#include "tst_propertylistcontrol.moc"
