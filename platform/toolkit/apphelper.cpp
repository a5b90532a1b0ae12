#include "apphelper.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString normalisedName(QString name)
{
    name = QFileInfo(name).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name.toLower();
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// The state letter of /proc/<pid>/stat; the command field may hold spaces and brackets,
// so the state is the first field after the last ')'.
char processState(const QString &pidDir)
{
    const QByteArray stat = readSmallFile(pidDir + QLatin1String("/stat"));
    const int close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return '?';
    return stat.at(close + 2);
}

// The names a process can be known by: its executable, argv[0] and the kernel's short
// command name (15 characters at most).
QStringList processNames(const QString &pidDir)
{
    QStringList names;
    const QString exe = QFileInfo(pidDir + QLatin1String("/exe")).symLinkTarget();
    if (!exe.isEmpty())
        names << normalisedName(exe.section(QLatin1String(" (deleted)"), 0, 0));
    const QByteArray cmdline = readSmallFile(pidDir + QLatin1String("/cmdline"));
    if (!cmdline.isEmpty())
        names << normalisedName(QString::fromLocal8Bit(cmdline.constData()));
    names << normalisedName(QString::fromLocal8Bit(readSmallFile(pidDir + "/comm")).trimmed());
    return names;
}

bool nameMatches(const QStringList &names, const QString &wanted)
{
    return names.contains(wanted);
}

int countOthers(const QString &name, bool skipSelf)
{
    const QString wanted = normalisedName(name);
    if (wanted.isEmpty())
        return 0;
    const uint uid = ::getuid();
    const qint64 self = QCoreApplication::applicationPid();
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || (skipSelf && pid == self))
            continue;
        const QString dir = QLatin1String("/proc/") + entry;
        if (QFileInfo(dir).ownerId() != uid)
            continue;
        const char state = processState(dir);
        if (state == 'Z' || state == 'X' || state == '?')
            continue;
        if (nameMatches(processNames(dir), wanted))
            ++count;
    }
    return count;
}

// Locks this process holds, by file. flock() locks belong to an open file, so a second
// attempt of the same process would fail against its own lock.
QHash<QString, int> &heldLocks()
{
    static QHash<QString, int> locks;
    return locks;
}

// True when this process holds the lock at path afterwards. The descriptor stays open for
// the rest of the process; close-on-exec keeps child processes from inheriting the lock.
bool holdLock(const QString &path, bool *busy)
{
    *busy = false;
    if (heldLocks().contains(path))
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *busy = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    heldLocks().insert(path, fd);
    return true;
}

void consoleHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    static const char *const prefixes[] = { "", "Warning: ", "Critical: ", "Fatal: ", "Info: " };
    const int index = int(type) >= 0 && int(type) < 5 ? int(type) : 0;
    const QByteArray line = QByteArray(prefixes[index]) + message.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int AppHelper::countProcesses(const QString &name)
{
    return countOthers(name, false);
}

QString AppHelper::instanceLockPath(const QString &applicationName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the lock still has to be per user.
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::getuid());
    return folder + QLatin1Char('/') + normalisedName(applicationName) +
        QStringLiteral(".instance.lock");
}

bool AppHelper::checkNumberOfApps(const QString &applicationName)
{
    if (normalisedName(applicationName).isEmpty())
        return false;
    const QString path = instanceLockPath(applicationName);
    QDir().mkpath(QFileInfo(path).path());
    bool busy = false;
    holdLock(path, &busy);
    return busy;
}

bool AppHelper::applicationIsRunning(const QString &name)
{
    return countOthers(name, false) > 0;
}

void AppHelper::WindowsConsole()
{
    // Debug lines of our own code may be switched off by logging rules (qtlogging.ini,
    // QT_LOGGING_RULES); the console is asked for to see them.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    qInstallMessageHandler(consoleHandler);
}

QString AppHelper::appVersion(bool full)
{
    QString version = QCoreApplication::applicationVersion();
#ifdef SORVEX_VERSION
    if (version.isEmpty())
        version = QStringLiteral(SORVEX_VERSION);
#endif
    if (full)
        return version;
    return version.section(QLatin1Char('.'), 0, 1);
}

bool AppHelper::showInFolder(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    // Desktop file managers have no common "select this file" call without a shell or
    // D-Bus; opening the containing folder works everywhere.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool AppHelper::openFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString AppHelper::getFileFilterString(const QString &name, const QStringList &extensions)
{
    QStringList patterns;
    for (QString extension : extensions) {
        extension = extension.trimmed();
        if (extension.startsWith(QLatin1String("*.")))
            extension.remove(0, 2);
        else if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (!extension.isEmpty())
            patterns << QLatin1String("*.") + extension;
    }
    return name + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
