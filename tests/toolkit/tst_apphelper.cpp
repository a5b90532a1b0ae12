/*
 * Tests AppHelper against the real system: live processes, a lock file, the standard error stream
 * and a modal message box. The process and lock tests copy /bin/sleep under a name containing this
 * process's id, which gives them programs they can start, count and kill at will. The console and
 * version tests change process-wide state, namely the logging rules, the message handler and the
 * application version. The dialog test queues its answer first, because the call under test blocks
 * until the box is closed.
 */
#include "apphelper.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

class TestAppHelper final : public QObject
{
    Q_OBJECT

private slots:
    void processCount();
    void instanceLock();
    void consoleShowsDebugLines();
    void confirmDialog_data();
    void confirmDialog();
    void fileFilter();
    void version();
    void showInFolderRefusesMissing();

private:
    // Must be called before the box is opened, since the caller is blocked as soon as it is.
    static void answerNextBox(QMessageBox::StandardButton button);
};

// Copies of a small program under a name of this test's own, so no other process of the
// user can share it.
void TestAppHelper::processCount()
{
    QTemporaryDir dir;
    // The process id keeps the name distinct from that of another test run at the same time.
    const QString name = QString("sxprobe%1").arg(QCoreApplication::applicationPid());
    const QString program = dir.filePath(name);
    QVERIFY(QFile::copy("/bin/sleep", program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));

    QCOMPARE(AppHelper::countProcesses(name), 0);
    QVERIFY(!AppHelper::applicationIsRunning(name));

    QProcess first, second;
    // Thirty seconds outlasts the checks, yet ends the copies by themselves if the test stops
    // before killing them.
    first.start(program, { "30" });
    second.start(program, { "30" });
    QVERIFY(first.waitForStarted() && second.waitForStarted());
    // A started process may take a moment to appear under its new name, so the count is polled
    // rather than read once.
    QTRY_COMPARE(AppHelper::countProcesses(name), 2);
    QVERIFY(AppHelper::applicationIsRunning(name));
    // Upper or lower case, a trailing ".exe" and a leading folder must make no difference: each
    // spelling still finds both copies.
    QCOMPARE(AppHelper::countProcesses(name.toUpper() + ".exe"), 2);
    QCOMPARE(AppHelper::countProcesses(program), 2);

    second.kill();
    QVERIFY(second.waitForFinished());
    QTRY_COMPARE(AppHelper::countProcesses(name), 1);
    first.kill();
    QVERIFY(first.waitForFinished());
    QTRY_COMPARE(AppHelper::countProcesses(name), 0);

    // This very process counts.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // At least one, not exactly one, since other copies of this test program may be running.
    QVERIFY(AppHelper::countProcesses(self) >= 1);
    // An empty name matches nothing rather than everything.
    QCOMPARE(AppHelper::countProcesses(""), 0);
}

// The instance rule is a per-user lock: programs that only share the name do not count, a
// holder that dies frees it, and the first caller keeps it.
void TestAppHelper::instanceLock()
{
    QTemporaryDir dir;
    const QString name = QString("sxlock%1").arg(QCoreApplication::applicationPid());
    const QString namesake = dir.filePath(name);
    QVERIFY(QFile::copy("/bin/sleep", namesake));
    QVERIFY(QFile::setPermissions(namesake, QFile::ReadOwner | QFile::ExeOwner));
    const QString lock = AppHelper::instanceLockPath(name);
    QVERIFY(lock.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));

    // Another process holds the lock (a shell that keeps it open while it sleeps).
    QProcess holder;
    // The lock path is passed as $0, so it needs no escaping within the script. The shell opens it
    // as descriptor 9, and flock -n takes the lock or fails at once. "locked" is printed only on
    // success. The final exec turns the shell into sleep, which keeps the descriptor, so killing
    // this one process releases the lock.
    holder.start("sh", { "-c", "exec 9>\"$0\"; flock -n 9 && echo locked && exec sleep 30", lock });
    QVERIFY(holder.waitForStarted());
    QVERIFY(holder.waitForReadyRead(10000));
    // Seeing the text proves that the lock is held; checking right after the start could be too
    // early.
    QCOMPARE(holder.readAll(), QByteArray("locked\n"));
    // True means that another process holds the lock. False means that this process has it, or
    // that the name is empty, as the last check shows.
    QVERIFY(AppHelper::checkNumberOfApps(name));
    holder.kill();
    QVERIFY(holder.waitForFinished());
    // Freed with its holder, however it ended; now this process takes it.
    QVERIFY(!AppHelper::checkNumberOfApps(name));

    // A program of the same name counts for nothing.
    QProcess other;
    other.start(namesake, { "30" });
    QVERIFY(other.waitForStarted());
    QTRY_COMPARE(AppHelper::countProcesses(name), 1);
    // Asking again while holding the lock still gives false, even with a program of the same name
    // running.
    QVERIFY(!AppHelper::checkNumberOfApps(name));
    other.kill();
    QVERIFY(other.waitForFinished());

    // This process keeps the lock: others cannot take it.
    QProcess probe;
    // flock -n exits with 1 when the lock is taken, which shows that checkNumberOfApps kept it
    // after returning.
    probe.start("flock", { "-n", lock, "true" });
    QVERIFY(probe.waitForFinished());
    QCOMPARE(probe.exitCode(), 1);
    QVERIFY(!AppHelper::checkNumberOfApps(""));
}

void TestAppHelper::consoleShowsDebugLines()
{
    // Debug lines switched off the way a distribution's qtlogging.ini does it.
    QLoggingCategory::setFilterRules("default.debug=false");
    QTemporaryDir dir;
    const QString capture = dir.filePath("stderr.txt");
    // Keeps a second descriptor for the real stderr, because freopen redirects the original one to
    // the capture file.
    const int saved = ::dup(STDERR_FILENO);
    QVERIFY(std::freopen(qPrintable(capture), "w", stderr));

    // Must not be captured: the filter rule is in force and WindowsConsole, which brings debug
    // lines back, has not been called yet.
    qDebug() << "hidden line";
    AppHelper::WindowsConsole();
    qDebug() << "shown line" << 42;
    qWarning() << "warned line";

    // Flushing comes first, while the descriptor still leads to the capture file. After dup2 any
    // buffered text would land on the real stderr.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Null puts Qt's default message handler back, so the tests that follow are not affected.
    qInstallMessageHandler(nullptr);

    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(!text.contains("hidden line"), text.constData());
    QVERIFY2(text.contains("shown line 42"), text.constData());
    QVERIFY2(text.contains("warned line"), text.constData());
}

void TestAppHelper::answerNextBox(QMessageBox::StandardButton button)
{
    // A zero timer fires once an event loop runs, and the next one is that of the modal box, so
    // the lambda finds the box already open.
    QTimer::singleShot(0, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString::fromUtf8("Удаление"));
        QCOMPARE(box->text(), QString::fromUtf8("Вы уверены что хотите удалить?"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        // NoButton stands for closing the box without choosing, which confirmDialog must treat as
        // a no.
        if (button == QMessageBox::NoButton)
            box->reject();
        else
            box->button(button)->click();
    });
}

void TestAppHelper::confirmDialog_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
}

void TestAppHelper::confirmDialog()
{
    QFETCH(int, answer);
    QFETCH(bool, expected);
    answerNextBox(QMessageBox::StandardButton(answer));
    QCOMPARE(AppHelper::confirmDialog(QString::fromUtf8("Удаление"),
                                      QString::fromUtf8("Вы уверены что хотите удалить?"),
                                      QMessageBox::Information),
             expected);
}

void TestAppHelper::fileFilter()
{
    // An extension may come bare, with a dot or with "*."; all three end up as "*.ext", and the
    // empty entry is dropped.
    QCOMPARE(AppHelper::getFileFilterString("Videos", { "mp4", ".avi", "*.mkv", "" }),
             QString("Videos (*.mp4 *.avi *.mkv)"));
}

void TestAppHelper::version()
{
    QCoreApplication::setApplicationVersion("1.2.3");
    // True gives the whole version, false only its first two parts: "1.2.3" becomes "1.2". With no
    // application version set, the SORVEX_VERSION macro is used instead.
    QCOMPARE(AppHelper::appVersion(true), QString("1.2.3"));
    QCOMPARE(AppHelper::appVersion(false), QString("1.2"));
    QCoreApplication::setApplicationVersion(QString());
    QCOMPARE(AppHelper::appVersion(true), QString(SORVEX_VERSION));
}

void TestAppHelper::showInFolderRefusesMissing()
{
    // An empty or missing path must be reported as a failure through the return value.
    QVERIFY(!AppHelper::showInFolder(""));
    QVERIFY(!AppHelper::showInFolder("/no/such/file.mp4"));
    QVERIFY(!AppHelper::openFile("/no/such/file.mp4"));
}

// The message box needs a QApplication, which this macro creates; the GUI-less variant would not
// do.
QTEST_MAIN(TestAppHelper)
#include "tst_apphelper.moc"
