/*
 * Turns autostart on and off by writing, checking and deleting one desktop entry file. Writing
 * passes each argument through quoteArgument and the joined line through escapeString; reading
 * undoes this in the opposite order, unescapeString first and then the splitting in parseExecLine.
 * The two directions must stay in step, because isInAutorun recognises an entry by comparing the
 * program path parsed from Exec with the expected executable. No state is kept between calls, so
 * each check reads the file anew.
 */
#include "autorunhelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString reservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// Doubles percent signs, then adds double quotes if the argument is empty or holds a reserved
// character; /opt/my app/100% becomes "/opt/my app/100%%". An unquoted empty argument would vanish
// when the line is joined and split again.
QString quoteArgument(QString argument)
{
    argument.replace(QLatin1Char('%'), QLatin1String("%%"));
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reservedCharacters.contains(c);
    if (!needsQuotes)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // parseExecLine drops a backslash inside quotes before these same four characters, so both
        // lists must change together.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The escapes of a key file string value, applied after the argument quoting.
QString escapeString(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Doubles the backslashes that quoting added: a$b is quoted as "a\$b" and stored as
        // "a\\$b".
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Undoes escapeString and also accepts \s for a space. Each backslash is consumed together with
// the character after it, so \\n gives a backslash and the letter n, not a newline. A lone
// backslash at the end is kept.
QString unescapeString(const QString &text)
{
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            plain += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 's':
            plain += QLatin1Char(' ');
            break;
        case 'n':
            plain += QLatin1Char('\n');
            break;
        case 't':
            plain += QLatin1Char('\t');
            break;
        case 'r':
            plain += QLatin1Char('\r');
            break;
        case '\\':
            plain += QLatin1Char('\\');
            break;
        default:
            // An unknown escape keeps its backslash, so a quoting escape written with a single
            // one, such as \$, still reaches parseExecLine intact.
            plain += QLatin1Char('\\') + next;
        }
    }
    return plain;
}

// The keys of the [Desktop Entry] group.
QMap<QString, QString> readEntry(const QString &path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Each group header sets the flag again, so keys of other groups in the file are
            // passed over.
            inGroup = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || trimmed.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of several equal keys wins.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace

QString AutorunHelper::execLine(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quoteArgument(argument);
    return escapeString(quoted.join(QLatin1Char(' ')));
}

QStringList AutorunHelper::parseExecLine(const QString &value)
{
    const QString text = unescapeString(value);
    QStringList arguments;
    QString current;
    // Tracked apart from the text in current, so that "" yields an empty argument while a run of
    // spaces yields none.
    bool inArgument = false;
    bool inQuotes = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                       QStringLiteral("\"`$\\").contains(text.at(i + 1))) {
                current += text.at(++i);
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes)
        return {};
    if (inArgument)
        arguments << current;
    // Percent signs are halved only after splitting: %%%% becomes %%, and a field code such as %f
    // stays as it is.
    for (QString &argument : arguments)
        argument.replace(QLatin1String("%%"), QLatin1String("%"));
    return arguments;
}

QString AutorunHelper::entryPath()
{
    QString name = QCoreApplication::applicationName();
    // A slash in the application name would otherwise point the entry into a subfolder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty())
        name = QStringLiteral("sorvex");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QLatin1String("/autostart/") + name + QLatin1String(".desktop");
}

bool AutorunHelper::isInAutorun(const QString &entryPath, const QString &executable)
{
    const QMap<QString, QString> keys = readEntry(entryPath);
    if (keys.isEmpty())
        return false;
    // A missing key gives an empty string, which matches neither word, so an entry without these
    // keys counts as enabled.
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    const QStringList arguments = parseExecLine(keys.value(QStringLiteral("Exec")));
    // Only the program is compared, not its further arguments. Paths are made absolute but
    // symbolic links are not resolved, so a link and its target count as different programs.
    return !arguments.isEmpty() &&
        QFileInfo(arguments.first()).absoluteFilePath() == QFileInfo(executable).absoluteFilePath();
}

bool AutorunHelper::writeEntry(const QString &entryPath, const QString &executable,
                               const QString &name)
{
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the entry on commit, so a failed write
    // leaves the previous entry in place.
    QSaveFile file(entryPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << escapeString(name) << '\n'
        << "Exec=" << execLine(QStringList { QFileInfo(executable).absoluteFilePath() }) << '\n'
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream buffers its text; it has to reach the file before commit, or the entry would be
    // saved without it.
    out.flush();
    return file.commit();
}

bool AutorunHelper::removeEntry(const QString &entryPath)
{
    // An entry that does not exist counts as removed, so switching autostart off twice succeeds
    // both times.
    return !QFileInfo::exists(entryPath) || QFile::remove(entryPath);
}

bool AutorunHelper::isThisAppInAutorun()
{
    return isInAutorun(entryPath(), QCoreApplication::applicationFilePath());
}

bool AutorunHelper::setThisAppInAutorunUsingExe(bool enabled)
{
    if (!enabled)
        return removeEntry(entryPath());
    QString name = QCoreApplication::applicationName();
    return writeEntry(entryPath(), QCoreApplication::applicationFilePath(), name);
}
