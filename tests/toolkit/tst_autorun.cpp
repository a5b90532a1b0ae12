/*
 * Tests how AutorunHelper writes, reads and removes desktop entries that start a program at login.
 * The first half covers the Exec line: quoting a command for it, parsing it back, and a full round
 * trip through a file for awkward folder names. The second half covers the entry as a whole: the
 * one belonging to this application, and ones written by hand that may be disabled. Apart from
 * thisAppEntry, which uses the user's config folder, the files live in temporary folders.
 */
#include "autorunhelper.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestAutorun final : public QObject
{
    Q_OBJECT

private slots:
    void execLine_data();
    void execLine();
    void roundTrip_data();
    void roundTrip();
    void malformedExec();
    void thisAppEntry();
    void foreignOrDisabledEntry_data();
    void foreignOrDisabledEntry();
};

void TestAutorun::execLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    // The expected texts are the file's bytes after "Exec=": argument quoting first,
    // then the key file's own backslash escape on top.
    QTest::newRow("plain") << "/opt/sorvex/sorvex"
                           << "/opt/sorvex/sorvex";
    QTest::newRow("space") << "/home/a b/sorvex"
                           << "\"/home/a b/sorvex\"";
    // Quoting turns a"b into a\"b, then the key file escape doubles the backslash, giving a\\"b in
    // the file. The dollar and the backtick go the same way.
    QTest::newRow("double quote") << "/x/a\"b"
                                  << "\"/x/a\\\\\"b\"";
    // A single quote forces the argument into double quotes but needs no backslash inside them.
    QTest::newRow("single quote") << "/x/it's"
                                  << "\"/x/it's\"";
    QTest::newRow("dollar") << "/x/$HOME/s"
                            << "\"/x/\\\\$HOME/s\"";
    QTest::newRow("backtick") << "/x/a`b"
                              << "\"/x/a\\\\`b\"";
    // Both layers double the backslash, so one in the path becomes four in the file.
    QTest::newRow("backslash") << "/x/a\\b"
                               << "\"/x/a\\\\\\\\b\"";
    // A percent sign starts a field code in an Exec line, so a literal one is doubled. That alone
    // does not call for quotes.
    QTest::newRow("percent") << "/x/100%/s"
                             << "/x/100%%/s";
    QTest::newRow("percent field-code look") << "/x/%f"
                                             << "/x/%%f";
    QTest::newRow("percent with space") << "/x/5% off/s"
                                        << "\"/x/5%% off/s\"";
    QTest::newRow("semicolon and ampersand") << "/x/a;b&c"
                                             << "\"/x/a;b&c\"";
    QTest::newRow("unicode") << QString::fromUtf8("/дом/Сорвекс")
                             << QString::fromUtf8("/дом/Сорвекс");
}

void TestAutorun::execLine()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QCOMPARE(AutorunHelper::execLine({ program }), expected);
}

void TestAutorun::roundTrip_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "app";
    // The slash makes this two nested folders, and the version-like ending puts a space into both.
    QTest::newRow("spaces") << "my apps/sorvex 2";
    QTest::newRow("quotes") << "a \"quoted\" 'name'";
    QTest::newRow("percent") << "100% %f %%";
    QTest::newRow("dollar and backtick") << "$HOME `id` ${x}";
    QTest::newRow("backslashes") << "a\\b\\\\c";
    QTest::newRow("shell characters") << "a;b&c|d>e<f~g*h?i#j(k)l";
    QTest::newRow("unicode") << QString::fromUtf8("Программы");
}

// The entry written for an executable in such a folder starts that very executable again.
void TestAutorun::roundTrip()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const QString program = dir.filePath(folder + "/sorvex");
    // The "autostart" folder does not exist yet, so writeEntry has to create it.
    const QString entry = dir.filePath("autostart/sorvex.desktop");

    // A missing entry file simply counts as not being in autorun.
    QVERIFY(!AutorunHelper::isInAutorun(entry, program));
    QVERIFY(AutorunHelper::writeEntry(entry, program, "Sorvex"));
    QVERIFY(AutorunHelper::isInAutorun(entry, program));
    // The whole path has to match; one that merely begins the same way does not count.
    QVERIFY(!AutorunHelper::isInAutorun(entry, program + "2"));

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QString exec;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n'))
        if (line.startsWith("Exec="))
            exec = line.mid(5);
    // The line is passed on exactly as it stands in the file, so parseExecLine has to undo both
    // layers of escaping.
    QCOMPARE(AutorunHelper::parseExecLine(exec), QStringList { program });
    // An empty argument must survive the trip, so it has to be written in a form that the parser
    // does not skip.
    QCOMPARE(AutorunHelper::parseExecLine(AutorunHelper::execLine({ program, "--minimised", "" })),
             (QStringList { program, "--minimised", "" }));

    QVERIFY(AutorunHelper::removeEntry(entry));
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!AutorunHelper::isInAutorun(entry, program));
    // Removing an entry that is already gone counts as success.
    QVERIFY(AutorunHelper::removeEntry(entry));
}

void TestAutorun::malformedExec()
{
    // An unclosed quote voids the whole line instead of giving a partial command. Runs of spaces,
    // by contrast, separate arguments without creating empty ones.
    QCOMPARE(AutorunHelper::parseExecLine("\"/open/quote"), QStringList {});
    QCOMPARE(AutorunHelper::parseExecLine(""), QStringList {});
    QCOMPARE(AutorunHelper::parseExecLine("  a   b  "), (QStringList { "a", "b" }));
}

void TestAutorun::thisAppEntry()
{
    // The test runs with a HOME of its own, so this writes into a scratch config folder.
    QCoreApplication::setApplicationName("SorvexAutorunTest");
    // The file name comes from the application name, which therefore has to be set before
    // entryPath is called.
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        "/autostart/SorvexAutorunTest.desktop";
    QCOMPARE(AutorunHelper::entryPath(), expected);
    QVERIFY(!AutorunHelper::isThisAppInAutorun());
    QVERIFY(AutorunHelper::setThisAppInAutorunUsingExe(true));
    QVERIFY(QFile::exists(expected));
    QVERIFY(AutorunHelper::isThisAppInAutorun());
    // Switching on twice must succeed, and a single switch-off must then be enough to remove the
    // entry.
    QVERIFY(AutorunHelper::setThisAppInAutorunUsingExe(true));
    QVERIFY(AutorunHelper::setThisAppInAutorunUsingExe(false));
    QVERIFY(!QFile::exists(expected));
    QVERIFY(!AutorunHelper::isThisAppInAutorun());
}

void TestAutorun::foreignOrDisabledEntry_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("expected");
    // The extra text is appended straight after the Exec line, so it belongs to the [Desktop
    // Entry] group unless it opens another one. In the last row Hidden=true sits in a group of its
    // own and must not disable the entry.
    QTest::newRow("enabled") << "" << true;
    QTest::newRow("hidden") << "Hidden=true\n" << false;
    QTest::newRow("gnome disabled") << "X-GNOME-Autostart-enabled=false\n" << false;
    QTest::newRow("key in another group") << "[Desktop Action x]\nHidden=true\n" << true;
}

void TestAutorun::foreignOrDisabledEntry()
{
    QFETCH(QString, extra);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    const QString entry = dir.filePath("e.desktop");
    QFile file(entry);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("[Desktop Entry]\nType=Application\nExec=\"/a b/sorvex\" --x\n" + extra).toUtf8());
    // Closing writes the buffered text to disk before isInAutorun opens the file by its path.
    file.close();
    // The entry also passes "--x", so only the program, the first argument, is compared.
    QCOMPARE(AutorunHelper::isInAutorun(entry, "/a b/sorvex"), expected);
    QVERIFY(!AutorunHelper::isInAutorun(entry, "/a/sorvex"));
}

QTEST_GUILESS_MAIN(TestAutorun)
#include "tst_autorun.moc"
