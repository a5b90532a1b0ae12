/*
 * Checks the path's text first and then compares the canonical paths of file and folder, which
 * exist only for things present on disk. A refusal and a missing file both give an empty text.
 */
#include "staticpathresolver.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

bool StaticPathResolver::isSafeRelative(const QString &relative)
{
    if (relative.isEmpty() || relative.contains(QChar(0)))
        return false;
    if (relative.startsWith('/') || relative.startsWith('\\'))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(relative).hasMatch())
        return false;
    // Whole segments are compared, so "a..b" passes while "a/../b" is refused.
    for (const QString &segment : relative.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QString StaticPathResolver::resolve(const QString &folder, const QString &path)
{
    QString relative = path;
    if (relative.startsWith('/'))
        relative.remove(0, 1);
    if (relative.startsWith(QLatin1String(":/"))) {
        const QFileInfo resource(relative);
        return resource.isFile() ? relative : QString();
    }
    if (!isSafeRelative(relative))
        return QString();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    const QFileInfo file(QDir(root).filePath(relative));
    const QString real = file.canonicalFilePath();
    // The closing slash keeps sibling folders out: with the root "/srv/www", "/srv/www2/a" does
    // not begin with "/srv/www/".
    const QString inside = root.endsWith('/') ? root : root + '/';
    if (real.isEmpty() || !real.startsWith(inside))
        return QString();
    const QFileInfo target(real);
    return target.isFile() && target.isReadable() ? real : QString();
}
