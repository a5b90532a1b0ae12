/*
 * Answers every call with the same fixed pair and ignores its arguments.
 */
#include "secret.h"

bool Secret::processCommand(Referrer referrer, QJsonObject &result, QMap<QString, QString> &args)
{
    Q_UNUSED(referrer)
    Q_UNUSED(args)
    result.insert(QStringLiteral("secret"), QStringLiteral("ok"));
    return true;
}
