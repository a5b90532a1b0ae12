/*
 * Sends back what the command received, so a caller can check how its request was parsed. The
 * variant with a body adds the body text and then hands over to the plain variant, so both share
 * one reply form.
 */
#include "echo.h"

bool Echo::processCommand(Referrer referrer, QJsonObject &result, QMap<QString, QString> &args)
{
    QJsonObject echoed;
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        echoed.insert(it.key(), it.value());
    // Nested in an object of its own, so an argument named "referrer" or "body" cannot overwrite
    // those reply fields.
    result.insert(QStringLiteral("args"), echoed);
    result.insert(QStringLiteral("referrer"), int(referrer));
    return true;
}

bool Echo::processCommandWithBody(Referrer referrer, QJsonObject &result,
                                  QMap<QString, QString> &args, QByteArray &body)
{
    result.insert(QStringLiteral("body"), QString::fromUtf8(body));
    return processCommand(referrer, result, args);
}

QString Echo::getDescription() const
{
    return QStringLiteral("Answers with its \"arguments\"");
}

QMap<QString, QString> Echo::getArgumentDescriptions() const
{
    return createArgs({ { QStringLiteral("any"), QStringLiteral("any argument, sent back") } });
}

QMap<QString, QString> Echo::getReturnsDescriptions() const
{
    return createArgs(
        { { QStringLiteral("args"), QStringLiteral("the arguments") },
          { QStringLiteral("body"), QStringLiteral("the \"body\", when there is one") } });
}
