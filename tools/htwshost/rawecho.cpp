/*
 * Answers a request straight from its body; the mere presence of a "decline" key, whatever its
 * value, returns false before the response is touched.
 */
#include "rawecho.h"

#include "httpresponse.h"

RawEcho::RawEcho() : RawActionHandler(QStringLiteral("rawecho")) { }

bool RawEcho::action(QMap<QString, QString> &args, QByteArray &body, HttpResponse &response)
{
    if (args.contains(QStringLiteral("decline")))
        return false;
    response.setHeader("Content-Type", "text/plain");
    response.write(body.isEmpty() ? QByteArray("raw") : body, true);
    return true;
}
