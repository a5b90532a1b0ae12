#pragma once

#include <QMap>
#include <QString>

// Reads a command message in its JSON form ("{"command":"name","arg":"value"}": keys lower-cased,
// members that are not strings read as empty texts) or its query form ("name?a=1&b=2": names
// keep their case, nothing is percent-decoded).
//
// Threading: stateless; any thread.
class HTWSMessage
{
public:
    // The command name (empty when the message names none) and its arguments; jsonError gets
    // the parser's text when a JSON message does not parse.
    static QString parse(const QString &message, QMap<QString, QString> *args, QString *jsonError);

private:
    static QString parseJson(const QString &message, QMap<QString, QString> *args,
                             QString *jsonError);
    static QString parseQuery(const QString &message, QMap<QString, QString> *args);
};
