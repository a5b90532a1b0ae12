#include "mediahelper.h"

#include <QHash>

QIcon MediaHelper::icon(const QString &path)
{
    // The menus and buttons ask for the same few icons again and again.
    static QHash<QString, QIcon> cache;
    auto found = cache.constFind(path);
    if (found != cache.constEnd())
        return *found;
    QIcon icon(path);
    cache.insert(path, icon);
    return icon;
}
