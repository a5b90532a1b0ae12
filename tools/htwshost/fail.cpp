/*
 * Puts an error text and a string result into the reply, then returns false.
 */
#include "fail.h"

bool Fail::processCommand(Referrer referrer, QJsonObject &result, QMap<QString, QString> &args)
{
    Q_UNUSED(referrer)
    Q_UNUSED(args)
    result.insert(kReplyError, QStringLiteral("Failed on purpose"));
    result.insert(kReplyResult, QStringLiteral("not a boolean"));
    return false;
}
