/*
 * Checks the recording controls and the screen list against catalogues of made-up devices, so the
 * results don't depend on the hardware at hand. A case fills a catalogue, builds the widget on it
 * and reads the lists and getters back, while signal spies count what the widget sends. Cases that
 * record go through the real start dialog. It is modal, so the handler that answers it must be set
 * up before the click that opens it. Settings and recordings go to a temporary folder, except
 * where a relative path is the point of the case.
 */
#include "abstractsettings.h"
#include "afecamerasettings.h"
#include "cataloguecamera.h"
#include "devicecatalogue.h"
#include "languagecontext.h"
#include "livetestsupport.h"
#include "recordercontrolwidget.h"
#include "screencastcontrolwidget.h"
#include "startrecorddialog.h"
#include "virtualdevicecatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

// A catalogue with whatever devices a case asks for.
class FakeCatalogue : public DeviceCatalogue
{
public:
    // What one made-up camera reports; the rates hold for all of its sizes alike.
    struct Camera
    {
        QString description;
        QList<QSize> sizes;
        CatalogueCamera::FrameRateRanges rates;
    };
    // The cases fill these lists before they build a widget; a list left empty means that no such
    // device exists.
    QList<Camera> cameraList;
    QStringList microphoneList;
    QList<Screen> screenList;

    // Makes new objects at each call, in the order of cameraList, and gives each of them the owner
    // passed in.
    QList<CatalogueCamera *> cameras(QObject *owner) const override
    {
        QList<CatalogueCamera *> list;
        for (const Camera &camera : cameraList) {
            // The device path is the same for all of them, so cameras can be told apart only by
            // description and index.
            auto *made =
                new CatalogueCamera(camera.description, QStringLiteral("/dev/null"), owner);
            for (const QSize &size : camera.sizes)
                made->addResolution(size, camera.rates);
            list << made;
        }
        return list;
    }
    QStringList microphones() const override { return microphoneList; }
    QList<Screen> screens() const override { return screenList; }
};

using Sizes = QList<QSize>;
// A column of test data needs a type known to QMetaType. Qt works that out for a list from its
// element type, which is why the single range is declared.
Q_DECLARE_METATYPE(QCamera::FrameRateRange)

class TestRecorderControls final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cameraIndexes();
    void resolutionsListed_data();
    void resolutionsListed();
    void frameRate_data();
    void frameRate();
    void microphonesOnceEach();
    void virtualCatalogue();
    void noCamera();
    void cancelledStartChangesNothing();
    void relativeRecordsPathAsksBeforeOverwrite();
    void recordingLocksInputsButRotation();
    void rotationWhileRecording_data();
    void rotationWhileRecording();
    void screenNames_data();
    void screenNames();
    void screenshot();

private:
    std::unique_ptr<AfeCameraSettings> settings();
    // Lives as long as the test object and is deleted from disk with it.
    QTemporaryDir m_dir;
};

void TestRecorderControls::initTestCase()
{
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    QVERIFY(m_dir.isValid());
}

// Builds a new settings object on the same file name for each caller. The widgets get only a raw
// pointer, so the caller has to keep the result alive longer than the widget.
std::unique_ptr<AfeCameraSettings> TestRecorderControls::settings()
{
    auto result = std::make_unique<AfeCameraSettings>(m_dir.filePath("AfeCameraSettings.xml"));
    // Replaces whatever path the object starts with, so takes end up in the temporary folder
    // unless a case sets another path.
    result->setRecordsPath(m_dir.path());
    return result;
}

void TestRecorderControls::cameraIndexes()
{
    FakeCatalogue catalogue;
    const CatalogueCamera::FrameRateRanges rates { { 1, 30 } };
    // Two cameras with the same name and one with its own, to show that the index is counted for
    // each name apart.
    catalogue.cameraList = { { "USB Camera", { { 640, 480 } }, rates },
                             { "USB Camera", { { 640, 480 } }, rates },
                             { "Integrated", { { 640, 480 } }, rates } };
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    QComboBox *list = controls.cameraList();
    QCOMPARE(list->count(), 3);
    QList<int> indexes;
    // Each entry carries its camera as a QObject pointer, and the index is read from that object's
    // property.
    for (int i = 0; i < list->count(); ++i)
        indexes << list->itemData(i).value<QObject *>()->property("cameraIndex").toInt();
    // The two "USB Camera" entries get 0 and 1, and "Integrated" begins at 0 again. It takes name
    // and index together to point to one device.
    QCOMPARE(indexes, (QList<int> { 0, 1, 0 }));
    list->setCurrentIndex(1);
    QCOMPARE(controls.cameraIndex(), 1);
    QCOMPARE(controls.cameraName(), QString("USB Camera"));
    // A camera is enough for recording; this catalogue has no microphones.
    QVERIFY(controls.recordButton()->isEnabled());
}

void TestRecorderControls::resolutionsListed_data()
{
    QTest::addColumn<Sizes>("reported");
    QTest::addColumn<QStringList>("listed");
    // The list comes out in the reverse of the reported order, and 3840 is too wide to be kept.
    QTest::newRow("ascending, 4K left out")
        << Sizes { { 640, 480 }, { 1280, 720 }, { 1920, 1080 }, { 3840, 2160 } }
        << QStringList { "1920x1080", "1280x720", "640x480" };
    // The order is reversed, not sorted: sizes reported from large to small are listed from small
    // to large.
    QTest::newRow("descending") << Sizes { { 1280, 720 }, { 320, 240 } }
                                << QStringList { "320x240", "1280x720" };
    // Only the width is limited: 1920x1200 stays although it is higher than 1080, while 2560 is
    // over the limit.
    QTest::newRow("width 1920 kept, wider left out")
        << Sizes { { 1920, 1200 }, { 2560, 1440 } } << QStringList { "1920x1200" };
    QTest::newRow("none") << Sizes {} << QStringList {};
}

void TestRecorderControls::resolutionsListed()
{
    QFETCH(Sizes, reported);
    QFETCH(QStringList, listed);
    FakeCatalogue catalogue;
    catalogue.cameraList = { { "Cam", reported, { { 1, 30 } } } };
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    QStringList texts;
    for (int i = 0; i < controls.resolutionList()->count(); ++i)
        texts << controls.resolutionList()->itemText(i);
    QCOMPARE(texts, listed);
    // The first entry must be the chosen one at the start. With an empty list there is no entry to
    // compare with.
    if (!listed.isEmpty())
        QCOMPARE(controls.resolution(), controls.resolutionList()->itemData(0).toSize());
}

void TestRecorderControls::frameRate_data()
{
    QTest::addColumn<CatalogueCamera::FrameRateRanges>("ranges");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("shown");
    // The upper end of the last range counts: 30 from { 5, 30 }, not the 15 of the range before
    // it.
    QTest::newRow("last range wins")
        << CatalogueCamera::FrameRateRanges { { 5, 15 }, { 5, 30 } } << 30.0 << "30";
    // Only the text is rounded. frameRate() still has to give 29.97, or the rate used would differ
    // from the camera's.
    QTest::newRow("29.97 shown as 30")
        << CatalogueCamera::FrameRateRanges { { 29.97, 29.97 } } << 29.97 << "30";
    QTest::newRow("none keeps 0") << CatalogueCamera::FrameRateRanges {} << 0.0 << "0";
}

void TestRecorderControls::frameRate()
{
    QFETCH(CatalogueCamera::FrameRateRanges, ranges);
    QFETCH(double, rate);
    QFETCH(QString, shown);
    FakeCatalogue catalogue;
    catalogue.cameraList = { { "Cam", { { 640, 480 } }, ranges } };
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    // QCOMPARE allows doubles a tiny difference relative to the smaller value, so in the row
    // without ranges only an exact 0 passes.
    QCOMPARE(controls.frameRate(), rate);
    QCOMPARE(controls.frameRateField()->text(), shown);
}

void TestRecorderControls::microphonesOnceEach()
{
    FakeCatalogue catalogue;
    // "alsa:hw0" is reported twice and must be listed once; with the entry for no microphone that
    // makes three.
    catalogue.microphoneList = QStringList { "alsa:hw0", "pulseaudio:", "alsa:hw0" };
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    QComboBox *list = controls.microphoneList();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QString("alsa:hw0"));
    QCOMPARE(list->itemText(1), QString("pulseaudio:"));
    QCOMPARE(list->itemText(2), QString("Без микрофона"));
    // The last entry has a translated text but empty data, so the choice of no microphone doesn't
    // depend on the language.
    QCOMPARE(list->itemData(2).toString(), QString());
    // A real microphone is chosen at the start, not the entry for none.
    QCOMPARE(controls.microphone(), QString("alsa:hw0"));
    // No camera: nothing can be recorded.
    QVERIFY(!controls.recordButton()->isEnabled());
}

void TestRecorderControls::virtualCatalogue()
{
    // With a picture path the catalogue offers two cameras, and the one showing the photograph
    // comes first.
    VirtualDeviceCatalogue catalogue("/tmp/face.jpg");
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    QCOMPARE(controls.cameraList()->count(), 2);
    QCOMPARE(controls.cameraName(), VirtualDeviceCatalogue::photographCameraName());
    // The path is part of the device string, after "lavfi:"; the camera without a picture further
    // down has just "lavfi".
    QCOMPARE(controls.camera()->device(), QString("lavfi:/tmp/face.jpg"));
    QStringList texts;
    for (int i = 0; i < controls.resolutionList()->count(); ++i)
        texts << controls.resolutionList()->itemText(i);
    QCOMPARE(texts, (QStringList { "640x480", "1280x720", "1920x1080" }));
    QCOMPARE(controls.frameRate(), 30.0);
    QCOMPARE(controls.microphone(), VirtualDeviceCatalogue::microphoneName());

    // The braces matter: with round brackets, patternOnly(QString()) would declare a function
    // instead of an object.
    VirtualDeviceCatalogue patternOnly { QString() };
    RecorderControlWidget pattern(store.get(), &patternOnly);
    QCOMPARE(pattern.cameraList()->count(), 1);
    QCOMPARE(pattern.camera()->device(), QString("lavfi"));
}

void TestRecorderControls::noCamera()
{
    FakeCatalogue catalogue;
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    QCOMPARE(controls.cameraName(), QString());
    // Without a camera the getters must still be callable and give an empty name, a null pointer
    // and a rate of 0.
    QVERIFY(!controls.camera());
    QVERIFY(!controls.recordButton()->isEnabled());
    QCOMPARE(controls.frameRate(), 0.0);
}

void TestRecorderControls::cancelledStartChangesNothing()
{
    VirtualDeviceCatalogue catalogue { QString() };
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    QSignalSpy started(&controls, &RecorderControlWidget::start);
    QCOMPARE(controls.recordButton()->text(), QString("Запись"));
    // Set up before the click, which returns only after the dialog has closed. The handler returns
    // true only if the modal widget was a dialog it could reject.
    livetest::onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (dialog)
            dialog->reject();
        return dialog != nullptr;
    });
    controls.recordButton()->click();
    // The click itself checks the button, so after a cancel the widget has to uncheck it again.
    QVERIFY(!controls.recordButton()->isChecked());
    QCOMPARE(started.count(), 0);
    QCOMPARE(controls.recordButton()->text(), QString("Запись"));
    QVERIFY(controls.cameraList()->isEnabled());
}

// The program runs in its own folder; a recording kept in a relative records folder, which
// lies in the home folder, is overwritten only when the user agreed.
void TestRecorderControls::relativeRecordsPathAsksBeforeOverwrite()
{
    // An empty folder serves as the current one, so "recs/take" exists in the home folder but not
    // here. A check made against the current folder would find nothing and ask nothing.
    QTemporaryDir program;
    // The current folder belongs to the whole process, so it is kept here and put back for the
    // cases that follow.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(program.path()));
    QVERIFY(QDir::home().mkpath("recs/take"));
    VirtualDeviceCatalogue catalogue { QString() };
    auto store = settings();
    // Replaces the temporary folder that settings() has set.
    store->setRecordsPath("recs");
    RecorderControlWidget controls(store.get(), &catalogue);
    QSignalSpy started(&controls, &RecorderControlWidget::start);
    livetest::onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<StartRecordDialog *>(modal);
        // Some other modal widget: it is left alone and reported as not handled.
        if (!dialog)
            return false;
        dialog->nameField()->setText("take");
        // Return in the name field confirms the dialog, as a user would do it from the keyboard.
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        return true;
    });
    // The question is answered Yes.
    livetest::MessageBoxCounter boxes;
    controls.recordButton()->click();
    // The clean-up comes before the checks, because a failed QCOMPARE leaves the function at once
    // and would skip it.
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(QDir(QDir::home().filePath("recs")).removeRecursively());
    // Exactly one question is expected. Its text goes through the dialog's own translation
    // context, so the comparison holds in the language chosen for the tests.
    QCOMPARE(boxes.texts,
             QStringList { QCoreApplication::translate("StartRecordDialog",
                                                       "Do you want to overwrite this project?") });
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toString(), QString("take"));
}

void TestRecorderControls::recordingLocksInputsButRotation()
{
    VirtualDeviceCatalogue catalogue { QString() };
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    controls.show();
    QSignalSpy started(&controls, &RecorderControlWidget::start);
    QSignalSpy stopped(&controls, &RecorderControlWidget::stop);
    QSignalSpy changed(&controls, &RecorderControlWidget::inputChanged);
    livetest::onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<StartRecordDialog *>(modal);
        if (!dialog)
            return false;
        dialog->nameField()->setText("take1");
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        return true;
    });
    controls.recordButton()->click();
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toString(), QString("take1"));
    QCOMPARE(controls.recordButton()->text(), QString("Стоп"));
    // The widgets have different types, so the list's type must be written out for the loop to
    // take them as QWidget pointers.
    for (QWidget *input :
         std::initializer_list<QWidget *> { controls.cameraList(), controls.resolutionList(),
                                            controls.microphoneList(), controls.screenCheckBox() })
        QVERIFY(!input->isEnabled());
    QVERIFY(controls.rotationList()->isEnabled());
    // Entry 2 is the half turn, which is accepted while recording. The count of one below also
    // shows that starting the recording sent no inputChanged.
    controls.rotationList()->setCurrentIndex(2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controls.rotation(), 2);
    // The clock is redrawn some time after the start, so this waits until it has left zero.
    QTRY_VERIFY(controls.elapsedLabel()->text() != QString("00:00.000"));

    controls.recordButton()->click();
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(controls.recordButton()->text(), QString("Запись"));
    QVERIFY(controls.cameraList()->isEnabled());
    const QString last = controls.elapsedLabel()->text();
    // Time enough for a clock that is still running to move on; the text must be the same
    // afterwards.
    QTest::qWait(250);
    QCOMPARE(controls.elapsedLabel()->text(), last);
}

// The numbers are entries of the rotation list, counted in quarter turns. A quarter or three
// quarters would turn 640x480 into 480x640, while 0 and 2 keep it as it is.
void TestRecorderControls::rotationWhileRecording_data()
{
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<int>("inputChanges");
    // Only turns that keep the picture's size are taken; each taken one restarts the input.
    QTest::newRow("quarter turn refused") << QList<int> { 1 } << QList<int> { 0 } << 0;
    QTest::newRow("three quarters refused") << QList<int> { 3 } << QList<int> { 0 } << 0;
    QTest::newRow("half turn and back") << QList<int> { 2, 0 } << QList<int> { 2, 0 } << 2;
    // Goes to 2 and stays there: 1 and 3 are refused and the list falls back to 2, not to 0. One
    // change is reported in all.
    QTest::newRow("after a half turn, quarters are refused")
        << QList<int> { 2, 1, 3 } << QList<int> { 2, 2, 2 } << 1;
}

void TestRecorderControls::rotationWhileRecording()
{
    QFETCH(QList<int>, turns);
    QFETCH(QList<int>, shown);
    QFETCH(int, inputChanges);
    VirtualDeviceCatalogue catalogue { QString() };
    auto store = settings();
    RecorderControlWidget controls(store.get(), &catalogue);
    controls.show();
    livetest::onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<StartRecordDialog *>(modal);
        if (!dialog)
            return false;
        dialog->nameField()->setText("turns");
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        return true;
    });
    controls.recordButton()->click();
    // Without a running recording every turn would be taken, and the checks below would mean
    // nothing.
    QVERIFY(controls.isRecording());
    // Created after the start, so only the turns are counted.
    QSignalSpy changed(&controls, &RecorderControlWidget::inputChanged);
    for (int i = 0; i < turns.size(); ++i) {
        controls.rotationList()->setCurrentIndex(turns.at(i));
        // A refused turn must be undone in the list too, or the list would show something other
        // than what rotation() gives.
        QCOMPARE(controls.rotationList()->currentIndex(), shown.at(i));
        QCOMPARE(controls.rotation(), shown.at(i));
    }
    // Putting the list back after a refusal must not be reported as a change either.
    QCOMPARE(changed.count(), inputChanges);

    // Once the recording has ended, every turn is taken.
    controls.recordButton()->click();
    changed.clear();
    // Picks an entry other than the current one, since setting the same index again would send
    // nothing. The rows end at 0 or 2, so this is a quarter turn, the very kind refused before.
    controls.rotationList()->setCurrentIndex(shown.last() == 1 ? 0 : 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controls.rotation(), controls.rotationList()->currentIndex());
}

void TestRecorderControls::screenNames_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("listed");
    // Without the C++ escapes the name reads \\.\DISPLAY1. In the three rows the punctuation goes
    // and letters and digits stay.
    QTest::newRow("windows display") << "\\\\.\\DISPLAY1"
                                     << "DISPLAY1";
    QTest::newRow("x11 output") << "HDMI-1"
                                << "HDMI1";
    QTest::newRow("plain") << ":99"
                           << "99";
}

void TestRecorderControls::screenNames()
{
    QFETCH(QString, system);
    QFETCH(QString, listed);
    FakeCatalogue catalogue;
    // The second screen lies to the right of the first, so its rectangle starts at x = 800, not at
    // 0.
    catalogue.screenList = { { system, QRect(0, 0, 800, 600) },
                             { "second", QRect(800, 0, 1024, 768) } };
    ScreencastControlWidget screens(&catalogue);
    QCOMPARE(screens.screenList()->itemText(0), listed);
    QCOMPARE(screens.screenRect(), QRect(0, 0, 800, 600));
    QSignalSpy changed(&screens, &ScreencastControlWidget::inputChanged);
    screens.screenList()->setCurrentIndex(1);
    QCOMPARE(changed.count(), 1);
    // The offset must survive along with the size, as it tells where on the desktop the screen
    // begins.
    QCOMPARE(screens.screenRect(), QRect(800, 0, 1024, 768));
}

void TestRecorderControls::screenshot()
{
    VirtualDeviceCatalogue catalogue("/tmp/face.jpg");
    auto store = settings();
    // Declared after the catalogue and the settings, so it is destroyed before them, along with
    // the two widgets it owns that point to them.
    QWidget strip;
    auto *layout = new QVBoxLayout(&strip);
    layout->addWidget(new RecorderControlWidget(store.get(), &catalogue, &strip));
    layout->addWidget(new ScreencastControlWidget(&catalogue, &strip));
    strip.resize(760, 120);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    const QString file = livetest::screenshotPath("recorder-controls");
    QVERIFY(strip.grab().save(file));
    qInfo("screenshot %s", qPrintable(file));
}

// Runs the private slots in the order of their declaration, with initTestCase first.
QTEST_MAIN(TestRecorderControls)
#include "tst_recordercontrols.moc"
