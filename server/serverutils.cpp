/*
 * Path, query and text helpers that keep no state between calls. Query parsing splits the raw
 * bytes first and decodes each name and value afterwards, so an encoded separator stays inside its
 * text.
 */
#include "serverutils.h"

#include <QDateTime>
#include <QDir>

namespace ServerUtils {

QString folderSlash(const QString &folder)
{
    QString text = QDir::fromNativeSeparators(folder);
    // Stops at one character so that the root "/" survives; "/a//" becomes "/a/" and an empty text
    // becomes "/".
    while (text.size() > 1 && text.endsWith('/'))
        text.chop(1);
    return text.endsWith('/') ? text : text + '/';
}

bool createIfNotExists(const QString &folder)
{
    return QDir().mkpath(folder);
}

namespace {

QString decode(QByteArray text)
{
    // Must come before the percent-decoding, so that "%2B" still yields a plus sign.
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

} // namespace

QMap<QString, QString> parseUrl(const QByteArray &target)
{
    QMap<QString, QString> items;
    const int question = target.indexOf('?');
    if (question < 0)
        return items;
    for (const QByteArray &piece : target.mid(question + 1).split('&')) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c".
        const int equals = piece.indexOf('=');
        if (equals < 0)
            items.insert(decode(piece), QString());
        else
            items.insert(decode(piece.left(equals)), decode(piece.mid(equals + 1)));
    }
    return items;
}

QByteArray base64DecodeAsBytes(const QString &text)
{
    return QByteArray::fromBase64(text.toLatin1());
}

QString dateTimeFileString()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss.zzz"));
}

QString join(const QStringList &items, const QString &separator, const QString &before,
             const QString &after)
{
    QStringList wrapped;
    wrapped.reserve(items.size());
    for (const QString &item : items)
        wrapped.append(before + item + after);
    return wrapped.join(separator);
}

} // namespace ServerUtils
