/*
 * Splits the query of a request target into a map, cutting at the separators while the text is
 * still encoded and decoding each piece afterwards.
 */
#include "httphelper.h"

#include <QStringList>
#include <QUrl>

namespace {

QString decoded(QString part)
{
    // Replaced before the escapes are decoded, since "%2B" stands for a real "+" that must
    // survive.
    part.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(part.toUtf8());
}

} // namespace

QMap<QString, QString> HttpHelper::parseUrl(const QString &target)
{
    QMap<QString, QString> arguments;
    const int question = target.indexOf(QLatin1Char('?'));
    if (question < 0)
        return arguments;
    QString query = target.mid(question + 1);
    const int hash = query.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        query.truncate(hash);
    const QStringList pairs = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // Only the first "=" separates, so "a=b=c" gives "a" the value "b=c".
        const int equals = pair.indexOf(QLatin1Char('='));
        const QString name = decoded(equals < 0 ? pair : pair.left(equals));
        if (name.isEmpty())
            continue;
        arguments.insert(name, equals < 0 ? QString() : decoded(pair.mid(equals + 1)));
    }
    return arguments;
}
