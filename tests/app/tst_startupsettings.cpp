/*
 * Pins down how the startup settings are read from raw text, without a settings object or a
 * running program. The checks call three static functions of StartupSettings: one turns a file
 * into text, the other two take such text and answer whether several instances may run and which
 * language to use. An empty text stands for a missing file, which ties the three together. Tables
 * of rows give the inputs and the expected answers.
 */
#include "startupsettings.h"

#include <QTemporaryDir>
#include <QtTest>

class TestStartupSettings final : public QObject
{
    Q_OBJECT

private slots:
    void multipleInstances_data();
    void multipleInstances();
    void language_data();
    void language();
    void readText();
};

void TestStartupSettings::multipleInstances_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");
    // The root element is never closed, so the rows are not well-formed XML. The "true" row
    // therefore passes only if the reader can do without a complete document.
    const QString head = "<?xml version=\"1.0\"?>\n<SorvexSettings>\n";
    QTest::newRow("true") << head + "<AllowMultipleInstances>true</AllowMultipleInstances>" << true;
    QTest::newRow("false") << head + "<AllowMultipleInstances>false</AllowMultipleInstances>"
                           << false;
    QTest::newRow("capital T") << head + "<AllowMultipleInstances>True</AllowMultipleInstances>"
                               << false;
    // The text is compared as it stands, without trimming, so surrounding spaces turn permission
    // into refusal.
    QTest::newRow("spaces inside")
        << head + "<AllowMultipleInstances> true </AllowMultipleInstances>" << false;
    QTest::newRow("empty text") << QString() << false;
}

void TestStartupSettings::multipleInstances()
{
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    QCOMPARE(StartupSettings::allowsMultipleInstances(text), allowed);
}

// The order of choice is the key in the text, then the system language, then ru_RU. A key that is
// malformed or unknown counts as absent: fr_FR on a de_DE system fails twice and ends at ru_RU.
void TestStartupSettings::language_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");
    const QString head = "<?xml version=\"1.0\"?>\n<SorvexSettings>\n";
    QTest::newRow("known key") << head + "<Language>en_US</Language>"
                               << "ru_RU"
                               << "en_US";
    QTest::newRow("other known key") << head + "<Language>ru_RU</Language>"
                                     << "en_US"
                                     << "ru_RU";
    // Neither a bare language nor one with a hyphen is completed or repaired into a known key;
    // both give way to the system language.
    QTest::newRow("two characters") << head + "<Language>en</Language>"
                                    << "ru_RU"
                                    << "ru_RU";
    QTest::newRow("five without _") << head + "<Language>en-US</Language>"
                                    << "en_US"
                                    << "en_US";
    QTest::newRow("unknown key") << head + "<Language>de_DE</Language>"
                                 << "en_US"
                                 << "en_US";
    // The same element that works after the head is ignored at position zero of the text, so the
    // system language wins.
    QTest::newRow("element at the start") << "<Language>en_US</Language>"
                                          << "ru_RU"
                                          << "ru_RU";
    // The closing tag is not needed as long as the key is complete: en_US is taken here, while
    // en_U in the next row is one character short and is dropped.
    QTest::newRow("truncated after the key") << head + "<Language>en_US"
                                             << "ru_RU"
                                             << "en_US";
    QTest::newRow("truncated inside the key") << head + "<Language>en_U"
                                              << "en_US"
                                              << "en_US";
    QTest::newRow("no element") << head << "en_US"
                                << "en_US";
    QTest::newRow("no file, system language") << QString() << "en_US"
                                              << "en_US";
    // A system language is subject to the same list of known keys, so de_DE is not passed through.
    QTest::newRow("system language unknown") << QString() << "de_DE"
                                             << "ru_RU";
    QTest::newRow("unknown everywhere") << head + "<Language>fr_FR</Language>"
                                        << "de_DE"
                                        << "ru_RU";
}

void TestStartupSettings::language()
{
    QFETCH(QString, text);
    QFETCH(QString, system);
    QFETCH(QString, expected);
    QCOMPARE(StartupSettings::language(text, system), expected);
}

void TestStartupSettings::readText()
{
    QTemporaryDir dir;
    // A file that cannot be read gives an empty text and no error, which the other two functions
    // answer with their defaults.
    QCOMPARE(StartupSettings::readText(dir.filePath("missing.xml")), QString());
    QFile file(dir.filePath("s.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Cyrillic letters take two bytes each in UTF-8, so decoding with a one-byte encoding would
    // show up here.
    file.write(QString::fromUtf8("<a>Проект</a>").toUtf8());
    file.close();
    QCOMPARE(StartupSettings::readText(file.fileName()), QString::fromUtf8("<a>Проект</a>"));
    // A directory exists but cannot be read as a file; it has to end like the missing one.
    QCOMPARE(StartupSettings::readText(dir.path()), QString());
}

QTEST_GUILESS_MAIN(TestStartupSettings)
#include "tst_startupsettings.moc"
