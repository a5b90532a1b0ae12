#pragma once

#include <QMap>
#include <QString>

// Request targets of the HTTP servers.
//
// Threading: safe from any thread.
class HttpHelper
{
public:
    // The query parameters of a request target such as "/action?a=1&b=x%20y": name to
    // value, percent escapes and "+" decoded. A name without "=" gets an empty value; a
    // name given twice keeps its last value; a target without "?" gives no entries.
    static QMap<QString, QString> parseUrl(const QString &target);
};
