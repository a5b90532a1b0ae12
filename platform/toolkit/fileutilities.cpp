#include "fileutilities.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace {

QString normalisedType(QString type)
{
    // Only one leading "*." or "." is removed, so " *.MP4" becomes "mp4", while "*.tar.gz" becomes
    // "tar.gz" and matches nothing, as the search compares the part after the last dot.
    type = type.trimmed();
    if (type.startsWith(QLatin1String("*.")))
        type.remove(0, 2);
    else if (type.startsWith(QLatin1Char('.')))
        type.remove(0, 1);
    return type.toLower();
}

bool isProtectedFolder(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty())
        return true;
    // Looked at before cleaning: cleanPath would turn "/tmp/x/.." into "/tmp" and hide the dots.
    const QString last = QDir::fromNativeSeparators(trimmed).section(QLatin1Char('/'), -1);
    if (last == QLatin1String(".") || last == QLatin1String(".."))
        return true;
    const QString clean = QDir::cleanPath(QFileInfo(trimmed).absoluteFilePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    // cleanPath also drops a trailing slash, which could make the link test look at the target
    // instead of the link.
    if (clean == QDir::rootPath() || clean == home ||
        QFileInfo(QDir::cleanPath(trimmed)).isSymLink())
        return true;
    // A link further up the path ("/tmp/alias/me" with /tmp/alias -> /home) names the same
    // folder by another name; only the resolved paths tell.
    const QString canonical = QFileInfo(trimmed).canonicalFilePath();
    // An empty canonical path means that nothing exists there, so there is nothing to protect.
    if (canonical.isEmpty())
        return false;
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    // The home path may itself run through a link, so it is compared both as given and resolved.
    return canonical == QDir::rootPath() || canonical == home ||
        (!canonicalHome.isEmpty() && canonical == canonicalHome);
}

// Deletes what is inside dir without following links.
bool removeContents(const QString &dir)
{
    bool ok = true;
    // Hidden and system entries have to be listed too; one left behind would make the rmdir of its
    // folder fail.
    const QFileInfoList entries = QDir(dir).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // isDir() follows links, so a link to a folder would pass as a folder; the link test keeps
        // the recursion inside dir.
        if (entry.isSymLink() || !entry.isDir()) {
            // The removal stands before "&& ok" so that an earlier failure does not stop the
            // remaining entries from being deleted.
            ok = QFile::remove(path) && ok;
            continue;
        }
        ok = removeContents(path) && QDir().rmdir(path) && ok;
    }
    return ok;
}

} // namespace

QString FileUtilities::FolderSlash(const QString &folder)
{
    QString path = QDir::fromNativeSeparators(folder.trimmed());
    if (path.isEmpty())
        return path;
    // The loop stops at one character, so "/" stays "/", while "a//" is cut to "a" and ends as
    // "a/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool FileUtilities::createIfNotExists(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

QStringList FileUtilities::getFilesOfTypes(const QString &folder, const QStringList &types,
                                           bool recursive, bool fullPaths)
{
    QStringList files;
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return files;
    // Blank types are dropped, so files without a suffix never match, and an empty list of types
    // finds nothing rather than everything.
    QSet<QString> wanted;
    for (const QString &type : types)
        if (!normalisedType(type).isEmpty())
            wanted.insert(normalisedType(type));
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!wanted.contains(info.suffix().toLower()))
            continue;
        files << (fullPaths ? info.absoluteFilePath()
                            : root.relativeFilePath(info.absoluteFilePath()));
    }
    // The iterator promises no order. This sort is case-sensitive, so "B.mp4" comes before
    // "a.mp4".
    files.sort();
    return files;
}

bool FileUtilities::clearFolder(const QString &folder)
{
    if (isProtectedFolder(folder)) {
        qDebug() << "FileUtilities: refusing to clear" << folder;
        return false;
    }
    const QFileInfo info(folder);
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;
    return removeContents(info.absoluteFilePath());
}

bool FileUtilities::isPlainName(const QString &name)
{
    const QString plain = name.trimmed();
    return !plain.isEmpty() && plain != QLatin1String(".") && plain != QLatin1String("..") &&
        !plain.contains(QLatin1Char('/')) && !plain.contains(QLatin1Char('\\')) && plain == name;
}

QString FileUtilities::childPath(const QString &parent, const QString &name)
{
    if (parent.trimmed().isEmpty() || !isPlainName(name))
        return QString();
    return FolderSlash(parent) + name;
}

bool FileUtilities::clearFolder(const QString &parent, const QString &name)
{
    const QString path = childPath(parent, name);
    if (path.isEmpty()) {
        qDebug() << "FileUtilities: refusing to clear" << name << "in" << parent;
        return false;
    }
    return clearFolder(path);
}

bool FileUtilities::removeFolder(const QString &parent, const QString &name)
{
    const QString path = childPath(parent, name);
    // The guard runs before the existence test because exists() follows links: a dangling link
    // would otherwise be reported as already removed.
    if (path.isEmpty() || isProtectedFolder(path)) {
        qDebug() << "FileUtilities: refusing to remove" << name << "in" << parent;
        return false;
    }
    if (!QFileInfo::exists(path))
        return true;
    // rmdir deletes only an empty folder, so the contents have to go first.
    return clearFolder(path) && QDir().rmdir(path);
}

QByteArray FileUtilities::base64_decode_as_bytes(const QString &text)
{
    QString data = text;
    const int comma = data.indexOf(QLatin1Char(','));
    // "data:image/png;base64,QUJD" is cut to "QUJD", which decodes to "ABC".
    if (data.startsWith(QLatin1String("data:")) && comma >= 0)
        data = data.mid(comma + 1);
    QByteArray bytes = data.toLatin1();
    // simplified() turns each run of whitespace, line breaks included, into one space, and the
    // replace then removes those.
    bytes = bytes.simplified().replace(' ', QByteArray());
    return QByteArray::fromBase64(bytes);
}

QString FileUtilities::documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? QDir::homePath() + QLatin1String("/Documents") : folder;
}

QString FileUtilities::moviesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return folder.isEmpty() ? QDir::homePath() + QLatin1String("/Videos") : folder;
}
