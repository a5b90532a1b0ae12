// The real program, started as a process under the test's own HOME.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString program()
{
    return QStringLiteral(SORVEX_BIN_DIR "/sorvex");
}

// Taken from the test's own Documents location. The started program inherits the same environment,
// HOME included, so both sides arrive at the same file.
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
        "/Korvalis/Sorvex/SorvexSettings.xml";
}

// The body is one or more elements to go inside the root, such as <Language>en_US</Language>. It
// must be written before the program starts. A failed open returns from this helper only and is
// recorded as a failure of the running test.
void writeSettings(const QByteArray &body)
{
    // The folder may not exist yet when the program has not run under this HOME.
    QDir().mkpath(QFileInfo(settingsPath()).path());
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SorvexSettings>\n" + body +
               "\n</SorvexSettings>\n");
}

std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &lang = "en_US.UTF-8",
                                bool withDisplay = true)
{
    // The caller owns the process. Destroying a QProcess kills a program that is still running, so
    // a check that fails early does not leave one behind.
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!withDisplay) {
        // The platform choice goes as well as the displays: an inherited QT_QPA_PLATFORM=offscreen
        // would let the program come up without a display and hide what the case is about.
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(name);
    }
    // The first three take precedence over LANG, so an inherited LC_ALL would defeat the language
    // the test asks for. Inherited logging rules could switch on or off the debug lines that the
    // tests look for.
    for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANGUAGE", "QT_LOGGING_RULES" })
        environment.remove(name);
    environment.insert("LANG", lang);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check at exit is part of every run of the sanitized program, with the
    // suppressions of libraries outside the project, whoever started the test.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=1");
    // Suppressions chosen by the caller are kept; the project's list is used only when none are
    // given.
    if (!environment.contains("LSAN_OPTIONS"))
        environment.insert("LSAN_OPTIONS",
                           "suppressions=" SORVEX_SOURCE_DIR "/tests/sanitizer/lsan.supp");
#endif
    process->setProcessEnvironment(environment);
    // Errors and normal output arrive in one stream, so one readAll() covers both and a check for
    // silence covers stderr too.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Returns without waiting. A program that cannot be started shows up later as not running.
    process->start(program(), arguments);
    return process;
}

// Reads the output until it holds text; everything read so far lands in output.
bool waitForOutput(QProcess &process, const QByteArray &text, QByteArray &output,
                   int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // The search covers everything collected so far, so a word split over two reads, "Men" and
    // then "us", is still found.
    while (!output.contains(text) && clock.elapsed() < timeoutMs) {
        // A program that has ended will print no more: what is left in the pipe is taken and
        // decides the answer at once, without waiting for the time limit.
        if (process.state() == QProcess::NotRunning) {
            output += process.readAll();
            return output.contains(text);
        }
        // Waits in short slices, so that both the clock and the process state are looked at again
        // even when nothing is printed.
        process.waitForReadyRead(100);
        output += process.readAll();
    }
    return output.contains(text);
}

// Asks first and forces only after five seconds, so it takes about ten seconds at most. Output
// printed up to the end can still be read afterwards.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

// One data row is at least one fresh process, steered by arguments, environment and the settings
// file. A test that needs settings writes them after init() and before start().
class TestSorvexProgram final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so a row with empty settings really starts
    // without a file and nothing stored by an earlier program carries over.
    void init() { QFile::remove(settingsPath()); }

    void help();
    void version_data();
    void version();
    void terminationQuitsCleanly_data();
    void terminationQuitsCleanly();
    void language_data();
    void language();
    void debugLinesOnlyWithConsole();
    void secondInstance_data();
    void secondInstance();
    void namesakeDoesNotCount();
    void decoderMessagesOnlyWithConsole();
};

void TestSorvexProgram::help()
{
    auto process = start({ "--help" });
    // No stop() here: the program must end by itself after printing the help.
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    const QString output = QString::fromUtf8(process->readAll());
    QVERIFY2(output.contains("--path-to-file"), qPrintable(output));
    QVERIFY(output.contains("-c, --console"));
    QVERIFY(output.contains("Console window with debug info"));
    QVERIFY(output.contains("--version"));
}

void TestSorvexProgram::version_data()
{
    QTest::addColumn<bool>("display");
    QTest::newRow("with a display") << true;
    QTest::newRow("in a terminal without one") << false;
}

void TestSorvexProgram::version()
{
    QFETCH(bool, display);
    auto process = start({ "--version" }, "en_US.UTF-8", display);
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    // The whole merged output is compared, so a warning about a missing display would fail the
    // case just as a wrong version would.
    QCOMPARE(QString::fromUtf8(process->readAll()).trimmed(),
             QString("Sorvex ") + QStringLiteral(SORVEX_VERSION));
}

void TestSorvexProgram::terminationQuitsCleanly_data()
{
    QTest::addColumn<bool>("request");
    QTest::newRow("right after the start") << false;
    QTest::newRow("after a request to the live feed") << true;
}

// Exit 0 also means, in the sanitized build, that the leak check at exit found nothing.
void TestSorvexProgram::terminationQuitsCleanly()
{
    QFETCH(bool, request);
    auto process = start({ "-c" });
    QByteArray output;
    // The "Menus" line marks a program that has come up. Terminating before it would test an
    // interrupted start and not a running program.
    QVERIFY2(waitForOutput(*process, "Menus", output), output.constData());
    if (request) {
        QProcess curl;
        // The request gives up after 20 seconds, inside the 30 that the test waits for curl.
        curl.start("curl", { "-s", "-m", "20", "http://127.0.0.1:31110/hello" });
        QVERIFY(curl.waitForFinished(30000));
        QCOMPARE(curl.readAllStandardOutput(), QByteArray(R"({"hello":"there","result":true})"));
    }
    // Terminated directly and not through stop(), which would kill a program that hangs and so
    // blur the result. The longer limit leaves time for the leak check at exit.
    process->terminate();
    QVERIFY(process->waitForFinished(60000));
    output += process->readAll();
    // The tail of the output is shown on failure, since a leak report is printed at the end.
    QVERIFY2(!output.contains("LeakSanitizer"), output.right(4000).constData());
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
}

// A language in the settings wins over the system's, shown in both directions. Without a file an
// English system gives en_US, while the C locale and German both end at ru_RU.
void TestSorvexProgram::language_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fileMenu");
    QTest::newRow("settings en_US") << QByteArray("<Language>en_US</Language>") << "ru_RU.UTF-8"
                                    << "en_US"
                                    << "File";
    QTest::newRow("settings ru_RU") << QByteArray("<Language>ru_RU</Language>") << "en_US.UTF-8"
                                    << "ru_RU" << QString::fromUtf8("Файл");
    QTest::newRow("no file, English system") << QByteArray() << "en_US.UTF-8"
                                             << "en_US"
                                             << "File";
    QTest::newRow("no file, C locale") << QByteArray() << "C"
                                       << "ru_RU" << QString::fromUtf8("Файл");
    QTest::newRow("no file, German system") << QByteArray() << "de_DE.UTF-8"
                                            << "ru_RU" << QString::fromUtf8("Файл");
}

void TestSorvexProgram::language()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, lang);
    QFETCH(QString, key);
    QFETCH(QString, fileMenu);
    if (!settings.isEmpty())
        writeSettings(settings);
    // The open-file option is accepted and opens nothing.
    auto process = start({ "-c", "-o", "/nonexistent/video.mp4" }, lang);
    QByteArray output;
    // The result is kept and checked only after the program has stopped, so that a failure message
    // can show the complete output.
    const bool up = waitForOutput(*process, "Menus", output);
    waitForOutput(*process, "\n", output, 0);
    stop(*process);
    output += process->readAll();
    QVERIFY2(up, output.constData());
    const QString text = QString::fromUtf8(output);
    QVERIFY2(text.contains("Set language \"" + key + "\""), qPrintable(text));
    // The line break belongs to the match: the menu text must be the whole rest of the line, so
    // "File" does not pass for a longer word that begins with it.
    QVERIFY2(text.contains("Menus " + fileMenu + "\n"), qPrintable(text));
}

void TestSorvexProgram::debugLinesOnlyWithConsole()
{
    {
        auto process = start({ "--console" });
        QByteArray output;
        // The positive half: it proves that "Rebuild" is printed with the console, without which
        // its absence below would mean nothing.
        const bool up = waitForOutput(*process, "Menus", output);
        stop(*process);
        QVERIFY2(up && output.contains("Rebuild"), output.constData());
    }
    {
        auto process = start({});
        // Without the console nothing is printed; give it the time to come up.
        QVERIFY(!process->waitForFinished(3000));
        stop(*process);
        const QByteArray output = process->readAll();
        QVERIFY2(!output.contains("Rebuild") && !output.contains("Set language"),
                 output.constData());
    }
}

void TestSorvexProgram::secondInstance_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("no settings file") << QByteArray() << false;
    QTest::newRow("not allowed") << QByteArray(
                                        "<AllowMultipleInstances>false</AllowMultipleInstances>")
                                 << false;
    // The value is matched by case: "True" does not count as true, so the second start is still
    // refused.
    QTest::newRow("capital T") << QByteArray(
                                      "<AllowMultipleInstances>True</AllowMultipleInstances>")
                               << false;
    QTest::newRow("allowed") << QByteArray("<AllowMultipleInstances>true</AllowMultipleInstances>")
                             << true;
}

void TestSorvexProgram::secondInstance()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, allowed);
    if (!settings.isEmpty())
        writeSettings(settings);
    // The settings default and the system agree on the language, so the first instance
    // does not store the settings (which would rewrite the file in its own form).
    auto first = start({ "-c" }, "ru_RU.UTF-8");
    QByteArray firstOutput;
    // The first program must be up before the second starts, otherwise it would be open which of
    // them finds the other.
    QVERIFY2(waitForOutput(*first, "Menus", firstOutput), firstOutput.constData());

    auto second = start({ "-c" }, "ru_RU.UTF-8");
    QByteArray secondOutput;
    // When several are allowed, the second comes up like the first and keeps running, so both have
    // to be stopped before the check can leave the function.
    if (allowed) {
        const bool up = waitForOutput(*second, "Menus", secondOutput);
        stop(*second);
        stop(*first);
        QVERIFY2(up, secondOutput.constData());
        return;
    }
    // Remembered before stop() is called: a second program that had to be stopped from outside
    // fails here, ahead of the exit code checks.
    const bool ended = second->waitForFinished(15000);
    const QByteArray output = second->readAll();
    stop(*second);
    stop(*first);
    QVERIFY(ended);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // It ends before the splash and the window: no language, no window.
    QVERIFY2(!output.contains("Set language") && !output.contains("Menus"), output.constData());
    // One line says why it did nothing, with or without the console.
    const QByteArray said = "Sorvex is already running for this user; this start ends.\n";
    QVERIFY2(output.contains(said) && output.count(said) == 1, output.constData());
}

// Another program that happens to be called "sorvex" (a test run, a second build tree's
// helper) is not a running instance.
void TestSorvexProgram::namesakeDoesNotCount()
{
    QTemporaryDir dir;
    const QString namesake = dir.filePath("sorvex");
    // A copy of sleep gives a harmless process whose executable is called "sorvex". Its 60 seconds
    // outlast the 20 that the real program has to come up.
    QVERIFY(QFile::copy("/bin/sleep", namesake));
    QVERIFY(QFile::setPermissions(namesake, QFile::ReadOwner | QFile::ExeOwner));
    QProcess other;
    other.start(namesake, { "60" });
    // The namesake must be running before the program starts, or the program would have nothing to
    // mistake for itself.
    QVERIFY(other.waitForStarted());

    auto process = start({ "-c" });
    QByteArray output;
    const bool up = waitForOutput(*process, "Menus", output);
    stop(*process);
    // Both processes are gone before the result is checked, so a failure leaves no sleeper behind.
    other.kill();
    other.waitForFinished();
    QVERIFY2(up, output.constData());
}

// The start page draws the picture of a project whose video is cut off before its index.
// FFmpeg and OpenCV complain about it on stderr themselves; that is for the console only.
void TestSorvexProgram::decoderMessagesOnlyWithConsole()
{
    QTemporaryDir dir;
    const QString project = dir.filePath("broken project");
    QVERIFY(QDir().mkpath(project));
    QFile source(QStringLiteral(SORVEX_FIXTURES_DIR "/clips/a-expressions.mp4"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile cut(project + "/cut.mp4");
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // The first 4096 bytes keep the beginning of the container, enough to be taken for a video,
    // but not the index needed to decode it.
    QVERIFY(cut.write(source.read(4096)) == 4096);
    // Closing writes out the buffered bytes, so the program finds the cut file at its full 4096
    // bytes.
    cut.close();
    writeSettings("<RecentSourcesString>" + project.toUtf8() + "</RecentSourcesString>");
    const QDir cache(QFileInfo(settingsPath()).path() + "/ImageCache");

    auto process = start({});
    // A picture in the cache shows that the start page has dealt with the project. Only then does
    // the missing decoder output say anything.
    QTRY_VERIFY_WITH_TIMEOUT(!cache.entryList({ "*.png" }).isEmpty(), 20000);
    stop(*process);
    const QByteArray output = process->readAll();
    QVERIFY2(!output.contains("moov atom") && !output.contains("OpenCV") &&
                 !output.contains("WARN"),
             output.constData());
}

// The test itself shows no window and needs only a core application; the display is the concern of
// the programs it starts.
QTEST_GUILESS_MAIN(TestSorvexProgram)
#include "tst_sorvexprogram.moc"
