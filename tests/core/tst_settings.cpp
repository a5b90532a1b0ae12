/*
 * Checks three settings classes against their meta-objects, their defaults and the XML files they
 * store. The tables at the top state what each property must look like, and metaObject() compares
 * them with the real declarations, while the other tests drive setters, resets and reloads and
 * often read the stored file back as raw bytes. init() removes the settings files before each
 * test, so a test starts from defaults unless it writes a file itself. instanceReadsStoredFile()
 * has to stay the first test, because it writes its files before the first instance() call; later
 * tests build their own objects.
 */
#include "afecamerasettings.h"
#include "identificationsettings.h"
#include "sorvexsettings.h"

#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// One property as the settings editor must see it: its type and class-info entries
// (entries not named here must be absent, apart from "Editable", which every property has).
struct Expected
{
    const char *name;
    // Must equal QMetaProperty::typeName() exactly. In normalised form it is also the argument
    // type in the set and changed signatures.
    const char *type;
    // Keys stand here without the property name, which metaObject() puts in front: "Step" in the
    // row for Plume is looked up as "PlumeStep".
    QList<QPair<QByteArray, QByteArray>> info;
};

// Lets addColumn() and QFETCH carry these types. The macro has to stand at global scope, which is
// why Expected is declared outside the anonymous namespace. QList<Expected> then needs no
// declaration of its own.
Q_DECLARE_METATYPE(Expected)
Q_DECLARE_METATYPE(const QMetaObject *)

namespace {

using Info = QList<QPair<QByteArray, QByteArray>>;

// A null category leaves the entry out altogether, and metaObject() then insists that the class
// has none. The default is the text of the class info, so it can be an expression such as
// "getDefBatchPath()" and not a value.
Info common(const char *category, const char *defaultText)
{
    Info info;
    if (category)
        info << qMakePair(QByteArray("Category"), QByteArray(category));
    info << qMakePair(QByteArray("Default"), QByteArray(defaultText));
    return info;
}

// Takes the list by value and returns the longer copy, so the helpers can be nested inside a table
// row. Limits are texts because class info holds only strings, and they are compared letter for
// letter: "5.0" would not match "5".
Info range(Info info, const char *minimum, const char *maximum, const char *step,
           const char *suffix = nullptr)
{
    info << qMakePair(QByteArray("Minimum"), QByteArray(minimum))
         << qMakePair(QByteArray("Maximum"), QByteArray(maximum))
         << qMakePair(QByteArray("Step"), QByteArray(step));
    if (suffix)
        info << qMakePair(QByteArray("Suffix"), QByteArray(suffix));
    return info;
}

// Adds a single entry that has no helper of its own, such as "SpecialType" or "NotVisible".
Info with(Info info, const char *key, const char *value)
{
    info << qMakePair(QByteArray(key), QByteArray(value));
    return info;
}

// Row order is part of the check, as row i is compared with the i-th property the class itself
// declares. A new property needs a row at the same position here, and an element at that position
// in storedTextAfterChanges().
QList<Expected> sorvexProperties()
{
    const char *hidden = "NotVisible";
    return {
        { "Language", "SorvexLanguage", common("1.Common", "SorvexLanguage::ru_RU") },
        { "StartWithWindows", "bool", common("1.Common", "false") },
        { "BatchPath", "QString",
          with(common("3.BatchProcessing", "getDefBatchPath()"), "SpecialType", "PickFolder") },
        { "AutoStartBatchProcessing", "bool", common("3.BatchProcessing", "false") },
        { "BatchToOneFile", "bool", common("3.BatchProcessing", "false") },
        { "ResultsAsGraphic", "bool", common("2.View", "true") },
        { "ShowAUsInResults", "bool", common("2.View", "true") },
        { "ShowPoseAnglesInResults", "bool", common("2.View", "true") },
        { "GraphicSmoothing", "int", range(common("2.View", "3"), "1", "10", "1") },
        { "GraphicHeight", "int", range(common("2.View", "50"), "20", "200", "1", "px") },
        { "ShowFacePoints", "bool", common("2.View", "true") },
        { "ShowFaceBox", "bool", common("2.View", "true") },
        { "ShowEyeTracking", "bool", with(common("4.ET", "false"), hidden, "true") },
        { "ShowShadowMap", "bool", with(common("4.ET", "false"), hidden, "true") },
        { "ShowFixations", "bool", with(common("4.ET", "false"), hidden, "true") },
        { "FixationLength", "int",
          with(range(common("4.ET", "180"), "20", "500", "1", "ms"), "SpecialType", "Slider") },
        { "Plume", "double", range(common("4.ET", "5.0"), "1.0", "30.0", "5.0") },
        { "EnableIpCamera", "bool", common("1.Common", "true") },
        { "AutoStartCamera", "bool", common("1.Common", "false") },
        { "ExportPath", "QString",
          with(common("1.Common", "getDefExportPath()"), "SpecialType", "PickFolder") },
        { "RecordPath", "QString",
          with(common("1.Common", "getDefRecordPath()"), "SpecialType", "PickFolder") },
        { "LiveResultsTCPFeed", "bool", common("1.Common", "false") },
        { "Penalty", "double", range(common("1.Common", "0.2"), "0.01", "100.0", "0.01") },
        { "RecentSourcesString", "QString", with(common(nullptr, "\"\""), hidden, "true") },
        { "LastSession", "QString", with(common(nullptr, "\"\""), hidden, "true") },
        { "LastBatchPath", "QString", with(common(nullptr, "\"\""), hidden, "true") },
        { "VisibleHeaders", "QString", with(common(nullptr, "\"empty\""), hidden, "true") },
        { "AllowMultipleInstances", "bool", common("1.Common", "false") },
    };
}

// The "VisibleBinded" text names another property in this table, so renaming IsScreenRecording
// means changing that string as well as its own row.
QList<Expected> cameraProperties()
{
    return {
        { "LastCamera", "QString", with(common(nullptr, "\"\""), "NotVisible", "true") },
        { "RecordsPath", "QString",
          with(common("Recording", "getDefRecordPath()"), "SpecialType", "PickFolder") },
        { "RecordAudio", "bool", common(nullptr, "false") },
        { "RecordFrameRate", "int", range(common("Recording", "15"), "1", "30", "1", "Hz") },
        { "IsScreenRecording", "bool", common("RecordingScreen", "false") },
        { "ScreenRecordFrameRate", "int",
          with(range(common("RecordingScreen", "10"), "1", "30", "1", "Hz"), "VisibleBinded",
               "IsScreenRecording:1") },
    };
}

QList<Expected> identificationProperties()
{
    // Written as escaped bytes, so the comparison does not depend on the encoding the compiler
    // assumes for this source file.
    const char *degrees = "!-\xC2\xB0";
    return {
        { "IsIdentificationEnabled", "bool", common(nullptr, "false") },
        { "IdentificationThreshold", "int", range(common(nullptr, "70"), "10", "100", "1", "%") },
        { "CheckForBlur", "bool", common(nullptr, "true") },
        { "BlurThreshold", "int", range(common(nullptr, "50"), "1", "100", "1", "%") },
        { "CheckAngles", "bool", common(nullptr, "true") },
        { "MaxAngleX", "int", range(common(nullptr, "20"), "1", "100", "1", degrees) },
        { "MaxAngleY", "int", range(common(nullptr, "20"), "1", "100", "1", degrees) },
        { "MaxAngleZ", "int", range(common(nullptr, "20"), "1", "100", "1", degrees) },
        { "CheckAUs", "bool", common(nullptr, "true") },
        { "MaxAUValue", "int", range(common(nullptr, "25"), "1", "100", "1", "%") },
    };
}

// A file that cannot be opened reads as empty, the same as a file with no content. Tests that need
// to tell the two apart ask QFile::exists().
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The checks in here return from this helper only. A failed write marks the test as failed, but
// the calling test still runs on to its next line.
void write(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create its folder, and the settings folder may not exist
    // yet when the first test runs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Expected side of the path defaults. It is asked for at run time because the folder differs
// between systems and users.
QString movies()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

// Makes a settings object of the named class on a file (the file is ignored by the
// classes that choose their own).
std::unique_ptr<KXSettings> make(const QString &kind, const QString &cameraFile)
{
    // The kind "sorvex" is never compared: whatever is not one of the two names tested here gets a
    // SorvexSettings.
    if (kind == QLatin1String("camera"))
        return std::make_unique<AfeCameraSettings>(cameraFile);
    if (kind == QLatin1String("identification"))
        return std::make_unique<IdentificationSettings>();
    return std::make_unique<SorvexSettings>();
}

} // namespace

// QtTest runs the private slots in the order they are declared, so moving a line here changes the
// order of the tests. A slot whose name ends in _data supplies the rows for the test of the same
// name.
class TestSettings final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void instanceReadsStoredFile();
    void metaObject_data();
    void metaObject();
    void freshDefaults();
    void clamping_data();
    void clamping();
    void unchangedValueLeavesFileAlone();
    void resetRestoresDefault();
    void storedTextAfterChanges();
    void recentSources_data();
    void recentSources();
    void recentSourcesLimitAndSet();
    void recentSourceWithMarkupRoundTrips();
    void badFiles_data();
    void badFiles();
    void translatedNames_data();
    void translatedNames();
    void recordsFolder_data();
    void recordsFolder();

private:
    QString cameraFile() const { return m_dir.filePath(QStringLiteral("AfeCameraSettings.xml")); }
    // IdentificationSettings is built without a path, so the tests work out its file from the
    // settings folder. freshDefaults() checks that the object reports the same name.
    QString identificationFile() const
    {
        return settingsFolder() + QStringLiteral("Identification.xml");
    }

    // Holds only the camera file; the other two files lie in the settings folder. The folder and
    // its content go when the test object is destroyed.
    QTemporaryDir m_dir;
};

// A failure here makes QtTest skip the tests, so init() removes nothing when the paths are not the
// expected ones. The final slash matters, since file names are appended to the folder directly.
void TestSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(settingsFolder().endsWith(QLatin1String("/Korvalis/Sorvex/")));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(settingsFolder(), documents + QStringLiteral("/Korvalis/Sorvex/"));
    QCOMPARE(settingsFile(), settingsFolder() + QStringLiteral("SorvexSettings.xml"));
}

// QtTest calls this before each test and also before each data row, so a file written by one row
// is not seen by the next. Removing a file that does not exist just returns false, which is
// ignored.
void TestSettings::init()
{
    QFile::remove(settingsFile());
    QFile::remove(identificationFile());
    QFile::remove(cameraFile());
}

// Must run before anything else asks for the process-wide objects.
void TestSettings::instanceReadsStoredFile()
{
    // Each file holds only a few elements, so this also shows that a stored file need not be
    // complete to be read.
    write(settingsFile(),
          "<?xml version=\"1.0\"?><SorvexSettings><GraphicHeight>120</GraphicHeight>"
          "<Language>en_US</Language></SorvexSettings>");
    write(identificationFile(),
          "<IdentificationSettings><MaxAngleY>33</MaxAngleY></IdentificationSettings>");
    SorvexSettings *settings = SorvexSettings::instance();
    QVERIFY(settings);
    // No QObject parent owns the shared object, so none can delete it.
    QCOMPARE(settings->parent(), nullptr);
    QCOMPARE(settings->getGraphicHeight(), 120);
    QCOMPARE(settings->getLanguage(), SorvexSettings::en_US);
    QCOMPARE(SorvexSettings::instance(), settings);
    IdentificationSettings *identification = IdentificationSettings::instance();
    QCOMPARE(identification->getMaxAngleY(), 33);
    QCOMPARE(IdentificationSettings::instance(), identification);
    // Looking the type up by its short name must give the id of the nested enumeration.
    // "SorvexLanguage" is also the type name the table expects for the Language property.
    QCOMPARE(QMetaType::type("SorvexLanguage"), qMetaTypeId<SorvexSettings::SorvexLanguage>());
}

void TestSettings::metaObject_data()
{
    QTest::addColumn<const QMetaObject *>("meta");
    QTest::addColumn<QList<Expected>>("expected");
    // The static meta-objects are enough here, so the rows need no settings object and no file.
    QTest::newRow("SorvexSettings") << &SorvexSettings::staticMetaObject << sorvexProperties();
    QTest::newRow("AfeCameraSettings")
        << &AfeCameraSettings::staticMetaObject << cameraProperties();
    QTest::newRow("IdentificationSettings")
        << &IdentificationSettings::staticMetaObject << identificationProperties();
}

// The editor and the generic access work only from the meta-object: every property in
// declaration order with its quartet and exactly its class-info entries.
void TestSettings::metaObject()
{
    QFETCH(const QMetaObject *, meta);
    QFETCH(QList<Expected>, expected);

    // Indexes in a meta-object count inherited members first, objectName of QObject among them.
    // This is therefore the index of the first property the class declares itself, and row i
    // belongs to index first + i.
    const int first = KXSettings::staticMetaObject.propertyCount();
    QCOMPARE(meta->propertyCount() - first, expected.size());
    // Holds only the entries of the class itself, again by starting after the inherited ones. As a
    // hash it makes the lookups below independent of the order in which the entries were declared.
    QHash<QByteArray, QByteArray> info;
    for (int i = KXSettings::staticMetaObject.classInfoCount(); i < meta->classInfoCount(); ++i)
        info.insert(meta->classInfo(i).name(), meta->classInfo(i).value());

    int infoCount = 0;
    for (int i = 0; i < expected.size(); ++i) {
        const Expected &e = expected.at(i);
        const QByteArray name(e.name);
        const QMetaProperty property = meta->property(first + i);
        QCOMPARE(QByteArray(property.name()), name);
        QCOMPARE(QByteArray(property.typeName()), QByteArray(e.type));
        QVERIFY2(property.isWritable() && property.isResettable() && property.hasNotifySignal(),
                 e.name);
        // The signal name follows from the property name: Penalty must notify through
        // changedPenalty.
        QCOMPARE(property.notifySignal().name(), "changed" + name);

        // indexOfMethod() finds only normalised signatures, so the type is normalised before it is
        // put into them. For Plume the four are getPlume(), setPlume(double), resetPlume() and
        // changedPlume(double).
        const QByteArray arg = QMetaObject::normalizedType(e.type);
        const struct
        {
            QByteArray signature;
            QMetaMethod::MethodType type;
        } methods[] = {
            { "get" + name + "()", QMetaMethod::Method },
            { "set" + name + "(" + arg + ")", QMetaMethod::Method },
            { "reset" + name + "()", QMetaMethod::Method },
            { "changed" + name + "(" + arg + ")", QMetaMethod::Signal },
        };
        for (const auto &m : methods) {
            const int index = meta->indexOfMethod(m.signature.constData());
            QVERIFY2(index >= 0, m.signature.constData());
            // Being found is not enough. The first three must be plain invokable methods, and one
            // declared as a slot would report QMetaMethod::Slot and fail here.
            QCOMPARE(meta->method(index).methodType(), m.type);
        }

        QHash<QByteArray, QByteArray> wanted;
        for (const auto &entry : e.info)
            wanted.insert(name + entry.first, entry.second);
        wanted.insert(name + "Editable", "true");
        // The fallback text keeps an entry that is absent apart from one that is present with an
        // empty value.
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            QCOMPARE(info.value(it.key(), "<absent>"), it.value());
        // GraphicHeight adds seven: Category, Default, Minimum, Maximum, Step, Suffix and
        // Editable. As the wanted entries have been found by now, equal totals at the end mean
        // that nothing else is declared.
        infoCount += wanted.size();
    }
    // No entries besides those above (a stray "Category" would move a property in the editor).
    QCOMPARE(info.size(), infoCount);
}

void TestSettings::freshDefaults()
{
    SorvexSettings settings;
    QVERIFY(!settings.reload()); // no file yet
    QCOMPARE(settings.getLanguage(), SorvexSettings::ru_RU);
    QCOMPARE(settings.getVisibleHeaders(), QStringLiteral("empty"));
    QCOMPARE(settings.getExportPath(), movies() + QStringLiteral("/SorvexExport/"));
    QVERIFY(settings.getExportPath().endsWith(QLatin1String("/SorvexExport/")));
    QCOMPARE(settings.getBatchPath(), movies());
    QCOMPARE(settings.getRecordPath(), movies());
    QCOMPARE(settings.getPenalty(), 0.2);
    QCOMPARE(settings.getPlume(), 5.0);
    QVERIFY(settings.getRecentSources().isEmpty());
    // Neither building the object nor a reload() that finds nothing may create the file.
    QVERIFY(!QFile::exists(settingsFile()));

    // Every other default equals its class-info text, so the editor's reset shows the truth.
    AfeCameraSettings camera(cameraFile());
    IdentificationSettings identification;
    QCOMPARE(camera.getRecordsPath(), movies());
    // The casts give the braced list one element type, which the compiler could not deduce from
    // three different pointer types.
    for (KXSettings *object :
         { static_cast<KXSettings *>(&settings), static_cast<KXSettings *>(&camera),
           static_cast<KXSettings *>(&identification) }) {
        const QMetaObject *meta = object->metaObject();
        for (int i = KXSettings::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // For Penalty this is "PenaltyDefault", whose text "0.2" must give the same number as
            // the value of the untouched object.
            const QByteArray key = QByteArray(property.name()) + "Default";
            const QByteArray text = meta->classInfo(meta->indexOfClassInfo(key)).value();
            const QVariant value = property.read(object);
            switch (property.userType()) {
            case QMetaType::Bool:
                // QCOMPARE compares two C strings by their text and not by their addresses.
                QCOMPARE(value.toBool() ? "true" : "false", text.constData());
                break;
            case QMetaType::Int:
            // Integers are compared as doubles too, so one branch serves both: GraphicSmoothing
            // gives 3.0 on either side.
            case QMetaType::Double:
                QCOMPARE(value.toDouble(), text.toDouble());
                break;
            // Strings and the language are left out because their default texts are source
            // expressions, such as "getDefExportPath()", which do not equal the value. Several of
            // them are checked by value above.
            default:
                break;
            }
        }
    }
    QCOMPARE(identification.fileName(), identificationFile());
}

// The stored value in a row must differ from the default of that property, because clamping()
// expects exactly one change signal. A row that ends at 50 for GraphicHeight would send none.
void TestSettings::clamping_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("storedText");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("height above") << "sorvex"
                                  << "GraphicHeight" << QVariant(500) << QVariant(200) << "200";
    QTest::newRow("height below") << "sorvex"
                                  << "GraphicHeight" << QVariant(5) << QVariant(20) << "20";
    QTest::newRow("height inside") << "sorvex"
                                   << "GraphicHeight" << QVariant(77) << QVariant(77) << "77";
    // The lowest int goes in to show that the lower limit holds at the very end of the type.
    QTest::newRow("smoothing min int")
        << "sorvex"
        << "GraphicSmoothing" << QVariant(std::numeric_limits<int>::min()) << QVariant(1) << "1";
    QTest::newRow("penalty zero") << "sorvex"
                                  << "Penalty" << QVariant(0.0) << QVariant(0.01) << "0.01";
    // Not a number fails every ordinary comparison, so its result has to be fixed: through a
    // setter it becomes the lower limit, 0.01. The same word in a file is refused instead and
    // leaves the default, as badFiles() shows.
    QTest::newRow("penalty nan") << "sorvex"
                                 << "Penalty" << QVariant(nan) << QVariant(0.01) << "0.01";
    // Infinity ends at the upper limit. The stored text has no decimals for a whole number, so
    // 100.0 is written as "100".
    QTest::newRow("penalty infinity") << "sorvex"
                                      << "Penalty" << QVariant(inf) << QVariant(100.0) << "100";
    // The step is not enforced. Counting from 1.0 in steps of 5.0 gives 1, 6 and 11, yet 7.0 is
    // kept as it is and not rounded.
    QTest::newRow("plume off step") << "sorvex"
                                    << "Plume" << QVariant(7.0) << QVariant(7.0) << "7";
    QTest::newRow("plume nan") << "sorvex"
                               << "Plume" << QVariant(nan) << QVariant(1.0) << "1";
    QTest::newRow("fixation above") << "sorvex"
                                    << "FixationLength" << QVariant(9000) << QVariant(500) << "500";
    QTest::newRow("record rate above") << "camera"
                                       << "RecordFrameRate" << QVariant(60) << QVariant(30) << "30";
    QTest::newRow("screen rate zero")
        << "camera"
        << "ScreenRecordFrameRate" << QVariant(0) << QVariant(1) << "1";
    QTest::newRow("threshold below")
        << "identification"
        << "IdentificationThreshold" << QVariant(5) << QVariant(10) << "10";
    QTest::newRow("angle above") << "identification"
                                 << "MaxAngleZ" << QVariant(1000) << QVariant(100) << "100";
    QTest::newRow("blur negative") << "identification"
                                   << "BlurThreshold" << QVariant(-3) << QVariant(1) << "1";
}

void TestSettings::clamping()
{
    QFETCH(QString, kind);
    QFETCH(QString, property);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    QFETCH(QString, storedText);

    std::unique_ptr<KXSettings> settings = make(kind, cameraFile());
    // The property is known only by name at run time, so its signal is taken from the
    // meta-property and handed to the spy as a QMetaMethod.
    const QMetaProperty meta = settings->metaObject()->property(
        settings->metaObject()->indexOfProperty(property.toUtf8().constData()));
    QSignalSpy spy(settings.get(), meta.notifySignal());
    QVERIFY(settings->setValue(property, input));
    QCOMPARE(settings->getValue(property), stored);
    QCOMPARE(spy.count(), 1);
    // The signal must carry the value after clamping: for an input of 500 a listener hears 200.
    QCOMPARE(spy.first().first(), stored);

    const QByteArray element = property.toUtf8();
    // Nothing asks for a save in between, so setting the value must itself have written the file.
    QVERIFY(readAll(settings->fileName())
                .contains("<" + element + ">" + storedText.toUtf8() + "</" + element + ">"));
    // The same input again is the same stored value: nothing more.
    QVERIFY(settings->setValue(property, input));
    // Clamping has to come before the comparison with the present value. If 500 were compared with
    // the stored 200 directly, it would look like a change and signal again.
    QCOMPARE(spy.count(), 1);
}

void TestSettings::unchangedValueLeavesFileAlone()
{
    SorvexSettings settings;
    QSignalSpy spy(&settings, &SorvexSettings::changedGraphicHeight);
    // These four values are the defaults, so they must neither signal nor create the file.
    settings.setGraphicHeight(50);
    settings.setShowFaceBox(true);
    settings.setVisibleHeaders(QStringLiteral("empty"));
    settings.setLanguage(SorvexSettings::ru_RU);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(settingsFile()));

    settings.setGraphicHeight(60);
    const QByteArray text = readAll(settingsFile());
    // With the file gone, a needless second write would show up as the file coming back. The text
    // was read beforehand for the check further down.
    QVERIFY(QFile::remove(settingsFile()));
    settings.setGraphicHeight(60);
    QVERIFY(!QFile::exists(settingsFile()));
    QVERIFY(text.contains("<GraphicHeight>60</GraphicHeight>"));

    // A language number outside the enumeration is refused.
    QSignalSpy languageSpy(&settings, &SorvexSettings::changedLanguage);
    // The result of setValue() is not looked at; what counts is that the language stays and no
    // signal is sent.
    settings.setValue(QStringLiteral("Language"), 7);
    QCOMPARE(settings.getLanguage(), SorvexSettings::ru_RU);
    QCOMPARE(languageSpy.count(), 0);
}

void TestSettings::resetRestoresDefault()
{
    SorvexSettings settings;
    settings.setGraphicHeight(120);
    settings.setExportPath(QStringLiteral("/tmp/elsewhere"));
    settings.setLanguage(SorvexSettings::en_US);
    // Made only after the value was set to 120, so the count below covers the reset alone.
    QSignalSpy spy(&settings, &SorvexSettings::changedGraphicHeight);
    settings.resetGraphicHeight();
    settings.resetExportPath();
    // Going through the meta-property exercises the reset function named in the property
    // declaration, not just a method that happens to exist.
    QVERIFY(settings.metaObject()
                ->property(settings.metaObject()->indexOfProperty("Language"))
                .reset(&settings));
    QCOMPARE(settings.getGraphicHeight(), 50);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), 50);
    QCOMPARE(settings.getExportPath(), movies() + QStringLiteral("/SorvexExport/"));
    QCOMPARE(settings.getLanguage(), SorvexSettings::ru_RU);

    AfeCameraSettings camera(cameraFile());
    camera.setRecordFrameRate(25);
    camera.resetRecordFrameRate();
    QCOMPARE(camera.getRecordFrameRate(), 15);
}

// The whole file as start-up and other programs read it: one element per property in
// declaration order, bools as words, the language by its key.
void TestSettings::storedTextAfterChanges()
{
    SorvexSettings settings;
    // One change is needed to get a file at all, since an untouched object writes none. The value
    // is out of range on purpose, so the text must show the clamped 200.
    settings.setGraphicHeight(500);
    const QString m = movies();
    // Builds the whole expected file with only the changing parts open. The folder %1 appears
    // three times, and the four arguments go in with a single arg() call, so a percent sign inside
    // a path is not taken for another placeholder.
    auto expected = [&](const QString &height, const QString &penalty, const QString &recent) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<SorvexSettings>\n"
                              "    <Language>ru_RU</Language>\n"
                              "    <StartWithWindows>false</StartWithWindows>\n"
                              "    <BatchPath>%1</BatchPath>\n"
                              "    <AutoStartBatchProcessing>false</AutoStartBatchProcessing>\n"
                              "    <BatchToOneFile>false</BatchToOneFile>\n"
                              "    <ResultsAsGraphic>true</ResultsAsGraphic>\n"
                              "    <ShowAUsInResults>true</ShowAUsInResults>\n"
                              "    <ShowPoseAnglesInResults>true</ShowPoseAnglesInResults>\n"
                              "    <GraphicSmoothing>3</GraphicSmoothing>\n"
                              "    <GraphicHeight>%2</GraphicHeight>\n"
                              "    <ShowFacePoints>true</ShowFacePoints>\n"
                              "    <ShowFaceBox>true</ShowFaceBox>\n"
                              "    <ShowEyeTracking>false</ShowEyeTracking>\n"
                              "    <ShowShadowMap>false</ShowShadowMap>\n"
                              "    <ShowFixations>false</ShowFixations>\n"
                              "    <FixationLength>180</FixationLength>\n"
                              "    <Plume>5</Plume>\n"
                              "    <EnableIpCamera>true</EnableIpCamera>\n"
                              "    <AutoStartCamera>false</AutoStartCamera>\n"
                              "    <ExportPath>%1/SorvexExport/</ExportPath>\n"
                              "    <RecordPath>%1</RecordPath>\n"
                              "    <LiveResultsTCPFeed>false</LiveResultsTCPFeed>\n"
                              "    <Penalty>%3</Penalty>\n"
                              "    <RecentSourcesString>%4</RecentSourcesString>\n"
                              "    <LastSession></LastSession>\n"
                              "    <LastBatchPath></LastBatchPath>\n"
                              "    <VisibleHeaders>empty</VisibleHeaders>\n"
                              "    <AllowMultipleInstances>false</AllowMultipleInstances>\n"
                              "</SorvexSettings>\n")
            .arg(m, height, penalty, recent)
            .toUtf8();
    };
    QCOMPARE(readAll(settingsFile()), expected("200", "0.2", QString()));
    settings.setPenalty(0);
    QCOMPARE(readAll(settingsFile()), expected("200", "0.01", QString()));
    // The path contains the characters XML reserves, which must arrive in the file as &lt;, &gt;
    // and &amp;.
    settings.addRecentSource(QStringLiteral("/v/a<b>&c.mp4"));
    QCOMPARE(readAll(settingsFile()),
             expected("200", "0.01", QStringLiteral("/v/a&lt;b&gt;&amp;c.mp4")));
}

void TestSettings::recentSources_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QStringList>("after");
    // Expected number of signals from addRecentSource(): 1 if the entry was added, 0 if it was
    // there already.
    QTest::addColumn<int>("stringSignals");

    QTest::newRow("new goes in front") << "A\nB"
                                       << "C" << QStringList { "C", "A", "B" } << 1;
    // Entries are matched without regard to case, so "a" counts as the present "A". The list keeps
    // its old spelling and order.
    QTest::newRow("present, other case") << "C\nA\nB"
                                         << "a" << QStringList { "C", "A", "B" } << 0;
    QTest::newRow("present, not moved") << "C\nA\nB"
                                        << "B" << QStringList { "C", "A", "B" } << 0;
    QTest::newRow("into empty") << ""
                                << "A" << QStringList { "A" } << 1;
    QTest::newRow("empty lines dropped") << "A\n\nB\n"
                                         << "C" << QStringList { "C", "A", "B" } << 1;
}

void TestSettings::recentSources()
{
    QFETCH(QString, before);
    QFETCH(QString, add);
    QFETCH(QStringList, after);
    QFETCH(int, stringSignals);

    SorvexSettings settings;
    // Set before the spies exist, so preparing the row does not count as a signal.
    settings.setRecentSourcesString(before);
    QSignalSpy stringSpy(&settings, &SorvexSettings::changedRecentSourcesString);
    QSignalSpy listSpy(&settings, &SorvexSettings::changedRecentSources);
    settings.addRecentSource(add);
    QCOMPARE(settings.getRecentSources(), after);
    QCOMPARE(stringSpy.count(), stringSignals);
    // An entry already present stops before anything is emitted.
    QCOMPARE(listSpy.count(), stringSignals);
    // Adding writes the string anew from the list, so in the last row the blank lines disappear
    // from the stored text too: "A\n\nB\n" becomes "C\nA\nB".
    if (stringSignals)
        QCOMPARE(settings.getRecentSourcesString(), after.join('\n'));

    // Here nothing is added, which shows that reading the list drops empty lines by itself.
    settings.setRecentSourcesString(QStringLiteral("A\n\nB\n"));
    QCOMPARE(settings.getRecentSources(), (QStringList { "A", "B" }));
}

void TestSettings::recentSourcesLimitAndSet()
{
    SorvexSettings settings;
    // Each new entry goes in front, so after the loop "/p/24" is first and "/p/0" last. That fills
    // the limit of 25 exactly, and the next entry pushes out the last one.
    for (int i = 0; i < 25; ++i)
        settings.addRecentSource(QStringLiteral("/p/%1").arg(i));
    QCOMPARE(settings.getRecentSources().size(), 25);
    settings.addRecentSource(QStringLiteral("/p/new"));
    const QStringList list = settings.getRecentSources();
    QCOMPARE(list.size(), 25);
    QCOMPARE(list.first(), QStringLiteral("/p/new"));
    QCOMPARE(list.last(), QStringLiteral("/p/1")); // "/p/0", the oldest, is gone

    QSignalSpy stringSpy(&settings, &SorvexSettings::changedRecentSourcesString);
    QSignalSpy listSpy(&settings, &SorvexSettings::changedRecentSources);
    // Setting the same list again leaves the string alone, so its signal stays silent, but the
    // list signal is still sent. The next call changes both.
    settings.setRecentSources(list);
    QCOMPARE(stringSpy.count(), 0);
    QCOMPARE(listSpy.count(), 1);
    settings.setRecentSources({ "/x", "/y" });
    QCOMPARE(stringSpy.count(), 1);
    QCOMPARE(listSpy.count(), 2);
    QCOMPARE(settings.getRecentSourcesString(), QStringLiteral("/x\n/y"));
    // The line break between two entries is stored as it is inside the element.
    QVERIFY(readAll(settingsFile()).contains("<RecentSourcesString>/x\n/y</RecentSourcesString>"));

    // A hand-made file with far more entries reads as the newest ones the list keeps.
    QStringList many;
    for (int i = 0; i < 20000; ++i)
        many << QStringLiteral("/m/%1").arg(i);
    // The limit also applies to a long string set directly. The front of the list is the newest
    // end, so the first 25 entries are the ones kept.
    settings.setRecentSourcesString(many.join('\n'));
    QCOMPARE(settings.getRecentSources(), many.mid(0, 25));
}

void TestSettings::recentSourceWithMarkupRoundTrips()
{
    // The first path contains a complete element that would switch a setting on if it reached the
    // file unescaped. The second covers quotes, an ampersand and letters outside ASCII.
    const QStringList sources = { "/v/<AllowMultipleInstances>true</AllowMultipleInstances>",
                                  "C:/Видео/a&b \"q\" 'r'.mp4" };
    {
        // The block ends the life of the writing object, and the values checked below come from a
        // second object that reads the file.
        SorvexSettings settings;
        settings.setRecentSources(sources);
    }
    const QByteArray text = readAll(settingsFile());
    // Start-up searches the raw text; a path must never forge the element.
    QVERIFY(!text.contains("<AllowMultipleInstances>true</AllowMultipleInstances>"));
    // The genuine element must still be there with its own value, so the check above does not pass
    // merely because the element is missing.
    QVERIFY(text.contains("<AllowMultipleInstances>false</AllowMultipleInstances>"));
    SorvexSettings read;
    QVERIFY(read.reload());
    QCOMPARE(read.getRecentSources(), sources);
    QCOMPARE(read.getAllowMultipleInstances(), false);
}

void TestSettings::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("penalty");
    // Number of the enumerator: 1 is ru_RU, the default, and 0 is en_US.
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("faceBox");
    QTest::addColumn<double>("plume");

    QTest::newRow("not xml") << QByteArray("GraphicHeight=120\n\x01\xff") << 50 << 0.2 << 1 << true
                             << 5.0;
    QTest::newRow("empty") << QByteArray() << 50 << 0.2 << 1 << true << 5.0;
    // Only direct children of the root count, so the Penalty inside Deep is ignored and stays at
    // 0.2. Unknown names are skipped without ending the read, as the height of 70 after one of
    // them shows.
    QTest::newRow("unknown elements")
        << QByteArray("<SorvexSettings><Nothing>1</Nothing><GraphicHeight>70</GraphicHeight>"
                      "<objectName>x</objectName><Deep><Penalty>3</Penalty></Deep>"
                      "</SorvexSettings>")
        << 70 << 0.2 << 1 << true << 5.0;
    // Numbers that can be read but lie outside the range are clamped, unlike unreadable ones,
    // which leave the default.
    QTest::newRow("out of range") << QByteArray(
                                         "<SorvexSettings><GraphicHeight>100000</GraphicHeight>"
                                         "<Penalty>-4</Penalty></SorvexSettings>")
                                  << 200 << 0.01 << 1 << true << 5.0;
    QTest::newRow("bad values") << QByteArray("<SorvexSettings><GraphicHeight>tall</GraphicHeight>"
                                              "<Penalty>nan</Penalty><Language>de_DE</Language>"
                                              "<ShowFaceBox>maybe</ShowFaceBox></SorvexSettings>")
                                << 50 << 0.2 << 1 << true << 5.0;
    // Not a number and the infinities are bad numbers too, not the ends of the ranges.
    QTest::newRow("non-finite")
        << QByteArray("<SorvexSettings><Penalty>inf</Penalty><Plume>nan</Plume></SorvexSettings>")
        << 50 << 0.2 << 1 << true << 5.0;
    QTest::newRow("negative infinity")
        << QByteArray("<SorvexSettings><Penalty>-inf</Penalty><Plume>-INF</Plume>"
                      "<GraphicHeight>80</GraphicHeight></SorvexSettings>")
        << 80 << 0.2 << 1 << true << 5.0;
    // A number too large for an int counts as unreadable, so the height stays at 50. Compare
    // 100000 above, which fits and is clamped to 200.
    QTest::newRow("huge integer")
        << QByteArray("<SorvexSettings><GraphicHeight>99999999999999999999999</GraphicHeight>"
                      "</SorvexSettings>")
        << 50 << 0.2 << 1 << true << 5.0;
    // Elements that were complete before the cut are kept. The unfinished height is dropped: had
    // its 9 been used, clamping would have given 20 and not 50.
    QTest::newRow("truncated")
        << QByteArray("<SorvexSettings><Language>en_US</Language><ShowFaceBox>false</ShowFaceBox>"
                      "<GraphicHeight>9")
        << 50 << 0.2 << 0 << false << 5.0;
}

void TestSettings::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, height);
    QFETCH(double, penalty);
    QFETCH(int, language);
    QFETCH(bool, faceBox);
    QFETCH(double, plume);

    write(settingsFile(), content);
    SorvexSettings settings;
    // The result is not compared, because the rows mix files that parse with files that do not.
    // Only the values afterwards matter.
    settings.reload();
    QCOMPARE(settings.getGraphicHeight(), height);
    QCOMPARE(settings.getPenalty(), penalty);
    QCOMPARE(int(settings.getLanguage()), language);
    QCOMPARE(settings.getShowFaceBox(), faceBox);
    QCOMPARE(settings.getPlume(), plume);
    QCOMPARE(settings.getVisibleHeaders(), QStringLiteral("empty"));
    // Reading never rewrites the file.
    QCOMPARE(readAll(settingsFile()), content);
}

void TestSettings::translatedNames_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("ru_RU") << "ru_RU";
    QTest::newRow("en_US") << "en_US";
}

// The editor shows names, categories and language keys through the catalogues.
void TestSettings::translatedNames()
{
    QFETCH(QString, language);
    QTranslator translator;
    // The catalogues are read from the resources, so they have to be built into the test program.
    QVERIFY(translator.load(QStringLiteral(":/i18n/sorvex_%1.qm").arg(language)));
    // Collects the gaps instead of stopping at the first, so one run names every text that lacks a
    // translation.
    QStringList missing;
    for (const QMetaObject *meta :
         { &SorvexSettings::staticMetaObject, &AfeCameraSettings::staticMetaObject,
           &IdentificationSettings::staticMetaObject }) {
        // A set, because several properties share a category and each text needs only one lookup.
        QSet<QByteArray> texts;
        for (int i = KXSettings::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
            texts << meta->property(i).name();
        for (int i = 0; i < meta->classInfoCount(); ++i) {
            // Matches keys such as "PenaltyCategory". The value, for example "1.Common", is what
            // gets translated, number included.
            if (QByteArray(meta->classInfo(i).name()).endsWith("Category"))
                texts << meta->classInfo(i).value();
        }
        for (const QByteArray &text : texts) {
            // translate() gives an empty string when the catalogue has no entry, so a new property
            // or category needs one in both languages.
            if (translator.translate("Generic", text.constData()).isEmpty())
                missing << QString::fromUtf8(text);
        }
    }
    for (const char *key : { "en_US", "ru_RU" }) {
        if (translator.translate("SorvexLanguage", key).isEmpty())
            missing << QString::fromLatin1(key);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    // One known text shows that the entries are really Russian, which the checks for non-empty
    // results cannot tell.
    if (language == QLatin1String("ru_RU"))
        QCOMPARE(translator.translate("Generic", "GraphicHeight"),
                 QString::fromUtf8("Высота графика"));
}

void TestSettings::recordsFolder_data()
{
    QTest::addColumn<QString>("recordsPath");
    QTest::addColumn<QString>("folder");
    const QString home = QDir::homePath();
    QTest::newRow("relative, in the home folder") << "myrecs" << home + "/myrecs";
    // The path is tidied as well as made absolute: "a/.." cancels out and the final slash goes.
    QTest::newRow("relative, deeper") << "a/../b/recs/" << home + "/b/recs";
    QTest::newRow("absolute stays") << "/data/recs/"
                                    << "/data/recs";
    // An empty path must not turn into the home folder, as simply joining the two would make it. A
    // path of blanks is treated the same way.
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("blank is empty") << "  "
                                    << "";
}

void TestSettings::recordsFolder()
{
    QFETCH(QString, recordsPath);
    QFETCH(QString, folder);
    QCOMPARE(AfeCameraSettings::recordsFolder(recordsPath), folder);
}

// Runs on a QCoreApplication, so the tests need no display. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
