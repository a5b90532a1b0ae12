/*
 * Drives a settings object through its property setters and checks what reaches the XML file and
 * what comes back. ProbeSettings supplies the properties: a setter clamps or compares, updates its
 * field, emits the change signal and then calls changedProperty, which leads to the file being
 * written. Loading takes the opposite path, with reload() parsing the file and passing values to
 * the same setters. The tests therefore mostly change one object, inspect the raw bytes, and read
 * them again through a second object. Bad input, absent folders and access by property name are
 * covered the same way.
 */
#include "kxsettings.h"
#include "rulocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A settings class written the way the application's are: clamping setters that store
// through changedProperty, class info for the editor.
class ProbeSettings : public KXSettings
{
    Q_OBJECT
    Q_CLASSINFO("LevelMinimum", "0")
    Q_CLASSINFO("LevelMaximum", "100")
    Q_PROPERTY(int Level READ getLevel WRITE setLevel NOTIFY changedLevel)
    Q_PROPERTY(double Ratio READ getRatio WRITE setRatio NOTIFY changedRatio)
    Q_PROPERTY(bool AllowMultipleInstances READ getAllow WRITE setAllow NOTIFY changedAllow)
    Q_PROPERTY(Mode Choice READ getChoice WRITE setChoice NOTIFY changedChoice)
    Q_PROPERTY(QString Note READ getNote WRITE setNote NOTIFY changedNote)
public:
    // Gamma is 5 rather than 2, so a value, a position in the list and a key name cannot be
    // mistaken for one another. The tests load both the text Gamma and the number 5.
    enum Mode { Alpha = 0, Beta = 1, Gamma = 5 };
    Q_ENUM(Mode)

    explicit ProbeSettings(const QString &file, QObject *parent = nullptr)
        : KXSettings(file, true, parent, KXSettingsXml)
    { }

    int getLevel() const { return m_level; }
    double getRatio() const { return m_ratio; }
    bool getAllow() const { return m_allow; }
    Mode getChoice() const { return m_choice; }
    QString getNote() const { return m_note; }

    // The order matters in this and the other setters: the field is updated before changedProperty
    // is called, because the file is written from the current property values. An unchanged value
    // returns early, with no signal and no store.
    void setLevel(int value)
    {
        // Clamping comes before the comparison, so 500 becomes 100, and a second 500 then counts
        // as no change.
        value = qMax(0, qMin(value, 100));
        if (value == m_level)
            return;
        m_level = value;
        emit changedLevel(value);
        changedProperty(QStringLiteral("Level"));
    }
    void setRatio(double value)
    {
        // The lower bound is above zero: -4 becomes 0.01, not 0.
        value = qMax(0.01, qMin(value, 100.0));
        if (value == m_ratio)
            return;
        m_ratio = value;
        emit changedRatio(value);
        changedProperty(QStringLiteral("Ratio"));
    }
    void setAllow(bool value)
    {
        if (value == m_allow)
            return;
        m_allow = value;
        emit changedAllow(value);
        changedProperty(QStringLiteral("AllowMultipleInstances"));
    }
    void setChoice(Mode value)
    {
        if (value == m_choice)
            return;
        m_choice = value;
        emit changedChoice(value);
        changedProperty(QStringLiteral("Choice"));
    }
    void setNote(const QString &value)
    {
        if (value == m_note)
            return;
        m_note = value;
        emit changedNote(value);
        changedProperty(QStringLiteral("Note"));
    }

signals:
    void changedLevel(int);
    void changedRatio(double);
    void changedAllow(bool);
    void changedChoice(ProbeSettings::Mode);
    void changedNote(QString);

private:
    // These defaults are repeated as expected values in malformedFiles_data() and
    // missingFileAndFolder(), where they show that nothing was loaded. Change them together.
    int m_level = 50;
    double m_ratio = 0.2;
    bool m_allow = false;
    Mode m_choice = Beta;
    QString m_note = QStringLiteral("default");
};

// Qt Test runs the slots in declaration order, initTestCase() first, and calls a slot ending in
// _data to fill the table for the test of the same name. The tests share one temporary folder, so
// each uses file names of its own in it.
class TestKXSettings final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storedForm();
    void roundTrip_data();
    void roundTrip();
    void valueCannotForgeElement();
    void malformedFiles_data();
    void malformedFiles();
    void malformedFileIsReadAndKept_data();
    void malformedFileIsReadAndKept();
    void missingFileAndFolder();
    void genericAccess();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray read(const QString &file);
    static void write(const QString &file, const QByteArray &bytes);

    // Removes the folder and its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the caller.
QByteArray TestKXSettings::read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestKXSettings::write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    // A failed QVERIFY marks the test as failed but returns only from this helper; the calling
    // test carries on. It also needs a function that returns void.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void TestKXSettings::initTestCase()
{
    // Checked first because the paths used by the tests are built from this folder.
    QVERIFY(m_dir.isValid());
    // Numbers must be stored with a decimal point whatever the user's locale.
    rulocale::activate(m_dir.path());
}

void TestKXSettings::storedForm()
{
    const QString file = path("form.xml");
    ProbeSettings settings(file);
    QVERIFY(!QFile::exists(file)); // nothing is written until a change
    settings.setAllow(true);
    settings.setRatio(0.25);
    settings.setChoice(ProbeSettings::Gamma);
    // Read while the object is still alive, which shows that the setters store at once and not on
    // destruction.
    const QByteArray text = read(file);
    QVERIFY2(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), text.constData());
    QVERIFY(text.contains("<ProbeSettings>"));
    QVERIFY(text.contains("<AllowMultipleInstances>true</AllowMultipleInstances>"));
    QVERIFY(text.contains("<Ratio>0.25</Ratio>"));
    QVERIFY(text.contains("<Choice>Gamma</Choice>"));
    // Level was never changed, yet it is present: a store writes the whole set of properties, not
    // just the changed one.
    QVERIFY(text.contains("<Level>50</Level>"));
    // objectName is a property inherited from QObject and must stay out of the file.
    QVERIFY(!text.contains("objectName"));
    settings.setAllow(false);
    QVERIFY(read(file).contains("<AllowMultipleInstances>false</AllowMultipleInstances>"));
}

void TestKXSettings::roundTrip_data()
{
    QTest::addColumn<QString>("note");
    QTest::newRow("markup characters") << QStringLiteral("a <&> b \"q\" 'x'");
    // Without escaping, this note would close its own element and add a second Level of 7, which
    // the check for 73 would catch.
    QTest::newRow("closing tag text") << QStringLiteral("</Note><Level>7</Level>");
    // The first sequence would end a CDATA section early and the second would open one.
    QTest::newRow("cdata end") << QStringLiteral("]]> and <![CDATA[");
    // Leading and trailing spaces, the line break and the tab must all survive, so the reader may
    // not trim text.
    QTest::newRow("lines and spaces") << QStringLiteral("  C:/a\nD:/b\n\tE ");
    QTest::newRow("Russian text") << QStringLiteral("Полный путь до файла");
    QTest::newRow("empty") << QString("");
}

void TestKXSettings::roundTrip()
{
    QFETCH(QString, note);
    const QString file = path("roundtrip.xml");
    // The rows share this file name, so the result of the previous row is removed first.
    QFile::remove(file);
    {
        // The inner scope destroys the writing object before the file is loaded. Every value set
        // here differs from its default, so a property that failed to load would show.
        ProbeSettings settings(file);
        settings.setLevel(73);
        settings.setRatio(1.0 / 3.0);
        settings.setAllow(true);
        settings.setChoice(ProbeSettings::Alpha);
        settings.setNote(note);
    }
    ProbeSettings loaded(file);
    // The setter emits only on a real change. One signal from reload() therefore also shows that
    // the object did not hold 73 before it, so construction alone had not loaded the file.
    QSignalSpy levelSpy(&loaded, &ProbeSettings::changedLevel);
    QVERIFY(loaded.reload());
    QCOMPARE(loaded.getLevel(), 73);
    // QCOMPARE allows doubles a relative difference of about one part in 10^12. The stored text
    // needs that many digits, so a short form such as 0.333333 would fail.
    QCOMPARE(loaded.getRatio(), 1.0 / 3.0);
    QCOMPARE(loaded.getAllow(), true);
    QCOMPARE(loaded.getChoice(), ProbeSettings::Alpha);
    QCOMPARE(loaded.getNote(), note);
    QCOMPARE(levelSpy.count(), 1); // values arrive through the setters
}

void TestKXSettings::valueCannotForgeElement()
{
    const QString file = path("forge.xml");
    ProbeSettings settings(file);
    const QString forged = QStringLiteral("<AllowMultipleInstances>true</AllowMultipleInstances>");
    settings.setNote(forged);
    const QByteArray text = read(file);
    // The note may appear only in escaped form; the raw element text would be read back as a real
    // setting.
    QVERIFY2(!text.contains(forged.toUtf8()), text.constData());
    // The real element still holds the default, as the note has not altered it.
    QVERIFY(text.contains("<AllowMultipleInstances>false</AllowMultipleInstances>"));
    QVERIFY(!text.contains("<Note><"));

    // Characters XML cannot carry are dropped (a lone surrogate becomes U+FFFD) rather than
    // spoiling the whole file.
    settings.setNote(QStringLiteral("a\x01"
                                    "b") +
                     QChar(0xD800) + QStringLiteral("c"));
    // A second object proves the text came from the file and not from memory: a, U+0001, b, a lone
    // surrogate and c come back as a, b, U+FFFD and c.
    ProbeSettings loaded(file);
    QVERIFY(loaded.reload());
    QCOMPARE(loaded.getNote(), QStringLiteral("ab") + QChar(0xFFFD) + QStringLiteral("c"));
}

// Each row gives the file bytes, the result expected from reload() and the state expected
// afterwards. A default in a row means that property was absent or its text was refused.
void TestKXSettings::malformedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("note");

    QTest::newRow("not XML") << QByteArray("Level=7\nRatio=3\n") << false << 50 << 0.2 << false
                             << int(ProbeSettings::Beta) << "default";
    QTest::newRow("empty file") << QByteArray() << false << 50 << 0.2 << false
                                << int(ProbeSettings::Beta) << "default";
    // The name of the root element is not checked. Level counts only directly under the root, so 7
    // is taken and the 9 inside Deep is ignored.
    QTest::newRow("unknown elements and foreign root")
        << QByteArray("<?xml version=\"1.0\"?><Other><Colour>red</Colour><objectName>x"
                      "</objectName><Level>7</Level><Deep><Level>9</Level></Deep></Other>")
        << true << 7 << 0.2 << false << int(ProbeSettings::Beta) << "default";
    // Each bad value is skipped on its own and leaves the default, while the Note after them still
    // loads. The result is true because the XML itself is well formed. The decimal comma in 0,5 is
    // refused whatever the locale.
    QTest::newRow("values that do not parse")
        << QByteArray("<R><Level>seven</Level><Ratio>0,5</Ratio><AllowMultipleInstances>yes"
                      "</AllowMultipleInstances><Choice>Delta</Choice><Note>kept</Note></R>")
        << true << 50 << 0.2 << false << int(ProbeSettings::Beta) << "kept";
    // 99999999999 does not fit an int, yet must end at the upper limit of 100 and not wrap round
    // or be refused. The number 5 is accepted for Choice as the value of Gamma.
    QTest::newRow("out of range values are clamped by the setters")
        << QByteArray("<R><Level>99999999999</Level><Ratio>-4</Ratio><Choice>5</Choice></R>")
        << true << 100 << 0.01 << false << int(ProbeSettings::Gamma) << "default";
    // Only text directly inside the element counts: a and d are joined, and the c inside the child
    // element is left out.
    QTest::newRow("nested markup inside a value")
        << QByteArray("<R><Note>a<b>c</b>d</Note><Level>3</Level></R>") << true << 3 << 0.2 << false
        << int(ProbeSettings::Beta) << "ad";
    // The cut falls inside the closing tag of Ratio, so 0.7 is not applied and 0.2 stays. The two
    // complete elements before it are applied although reload() returns false.
    QTest::newRow("truncated file keeps what came before")
        << QByteArray("<R><Level>8</Level><AllowMultipleInstances>true</AllowMultipleInstances>"
                      "<Ratio>0.7</Ra")
        << false << 8 << 0.2 << true << int(ProbeSettings::Beta) << "default";
}

void TestKXSettings::malformedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, wellFormed);
    const QString file = path("malformed.xml");
    write(file, bytes);
    // Taken before the object exists. Comparing the time as well as the bytes can reveal a rewrite
    // that produced identical content.
    const QDateTime modified = QFileInfo(file).lastModified();

    ProbeSettings settings(file);
    // The result tells whether the XML was well formed, not whether values were loaded: the
    // truncated row returns false but still sets Level to 8.
    QCOMPARE(settings.reload(), wellFormed);
    QTEST(settings.getLevel(), "level");
    QTEST(settings.getRatio(), "ratio");
    QTEST(settings.getAllow(), "allow");
    QTEST(int(settings.getChoice()), "choice");
    QTEST(settings.getNote(), "note");
    // Reading never writes, even though the setters asked to store.
    QCOMPARE(read(file), bytes);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
}

void TestKXSettings::malformedFileIsReadAndKept_data()
{
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stray ampersand") << QByteArray("/data/R&D") << "/data/R&D";
    // The byte 0xE9 followed by the closing tag is not valid UTF-8, although the header declares
    // UTF-8. It must be read as the Latin-1 letter.
    QTest::newRow("Latin-1 byte") << QByteArray("/data/caf\xe9") << "/data/caf\u00e9";
    // Proper entities are still decoded, &#x44; giving D, while the lone ampersand in R&D stays as
    // it is.
    QTest::newRow("entities beside a stray ampersand")
        << QByteArray("a&amp;b &lt;&#x44; R&D") << "a&b <D R&D";
}

// The elements after the fault are read too, and the first write keeps the original aside.
void TestKXSettings::malformedFileIsReadAndKept()
{
    QFETCH(QByteArray, note);
    QFETCH(QString, expected);
    // A folder of its own lets the test count the files exactly.
    QTemporaryDir dir;
    const QString file = dir.filePath("hand.xml");
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProbeSettings><Level>7"
                             "</Level><Note>" +
        note +
        "</Note><Ratio>0.5</Ratio><AllowMultipleInstances>true</AllowMultipleInstances>"
        "<Choice>Gamma</Choice></ProbeSettings>\n";
    write(file, bytes);
    ProbeSettings settings(file);
    // False reports the fault even though every value is recovered, including those after the
    // note.
    QVERIFY(!settings.reload());
    QCOMPARE(settings.getNote(), expected);
    QCOMPARE(settings.getRatio(), 0.5);
    QCOMPARE(settings.getAllow(), true);
    QCOMPARE(settings.getChoice(), ProbeSettings::Gamma);
    QVERIFY(!QFile::exists(file + ".bad"));

    // The file gave Level 7, so 9 is a real change and triggers the first store.
    settings.setLevel(9);
    QCOMPARE(read(file + ".bad"), bytes);
    settings.setLevel(10);
    // Two files remain after the second store, the settings and the .bad copy: no further backup
    // and no temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    ProbeSettings stored(file);
    QVERIFY(stored.reload());
    QCOMPARE(stored.getLevel(), 10);
    QCOMPARE(stored.getNote(), expected);
    QCOMPARE(stored.getRatio(), 0.5);
    QCOMPARE(stored.getAllow(), true);
    QCOMPARE(stored.getChoice(), ProbeSettings::Gamma);
}

void TestKXSettings::missingFileAndFolder()
{
    const QString file = path("deep/er/settings.xml");
    ProbeSettings settings(file);
    // A missing file gives false, leaves the defaults and creates no folder. The first store below
    // creates both missing levels.
    QVERIFY(!settings.reload());
    QCOMPARE(settings.getLevel(), 50);
    QVERIFY(!QFileInfo::exists(path("deep")));
    settings.setLevel(12);
    QVERIFY(QFile::exists(file));
    QVERIFY(!QFile::exists(file + ".tmp"));

    // A file that cannot be written does not disturb the object.
    write(path("blocker"), "x");
    // The parent in this path is a regular file, so the folder cannot be created, whatever rights
    // the user has.
    ProbeSettings blocked(path("blocker/settings.xml"));
    blocked.setLevel(3);
    QCOMPARE(blocked.getLevel(), 3);
    // The failure is reported only through the result of store(); the setter above kept the new
    // value in memory.
    QVERIFY(!blocked.store());
}

void TestKXSettings::genericAccess()
{
    ProbeSettings settings(path("generic.xml"));
    // Uses the base class pointer and property names alone, as code that does not know the
    // concrete class would.
    AbstractSettings *generic = &settings;
    QCOMPARE(generic->metaDescriptor(), &ProbeSettings::staticMetaObject);
    QVERIFY(generic->containsProperty("Level"));
    QVERIFY(!generic->containsProperty("objectName"));
    QVERIFY(!generic->containsProperty("Missing"));
    QCOMPARE(generic->getValue("Level"), QVariant(50));
    QVERIFY(!generic->getValue("objectName").isValid());

    QSignalSpy spy(&settings, &ProbeSettings::changedLevel);
    // True means the property was found and set, not that the value was kept as given: the setter
    // clamps 500 to 100.
    QVERIFY(generic->setValue("Level", 500));
    QCOMPARE(settings.getLevel(), 100);
    QCOMPARE(spy.count(), 1);
    // An enum property accepts its key as text, the same form the file uses.
    QVERIFY(generic->setValue("Choice", QStringLiteral("Gamma")));
    QCOMPARE(settings.getChoice(), ProbeSettings::Gamma);
    QVERIFY(!generic->setValue("Missing", 1));
    QVERIFY(!generic->setValue("objectName", QStringLiteral("x")));
    // Changes made by name go through the setters, so they reach the file too.
    QVERIFY(read(path("generic.xml")).contains("<Level>100</Level>"));
}

QTEST_GUILESS_MAIN(TestKXSettings)
#include "tst_kxsettings.moc"
