/*
 * Splits a message into a command name and text arguments, choosing the form by the first
 * character. Arguments are added to the caller's map, which is not cleared first.
 */
#include "htwsmessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

QString HTWSMessage::parse(const QString &message, QMap<QString, QString> *args, QString *jsonError)
{
    // Even a space before the brace makes the message a query.
    if (message.startsWith(QLatin1Char('{')))
        return parseJson(message, args, jsonError);
    return parseQuery(message, args);
}

QString HTWSMessage::parseJson(const QString &message, QMap<QString, QString> *args,
                               QString *jsonError)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        *jsonError = error.errorString();
        return QString();
    }
    QString command;
    const QJsonObject object = document.object();
    // Keys that differ only in case fall together, and the one visited last wins.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key().toLower();
        const QString value = it.value().isString() ? it.value().toString() : QString();
        if (key == QLatin1String("command"))
            command = value;
        else
            args->insert(key, value);
    }
    return command;
}

QString HTWSMessage::parseQuery(const QString &message, QMap<QString, QString> *args)
{
    // Without a question mark the whole message is the command.
    if (!message.contains(QLatin1Char('?')))
        return message;
    const QStringList parts = message.split(QLatin1Char('?'));
    // A second question mark makes the command empty, which the caller reports as missing.
    if (parts.size() != 2)
        return QString();
    const QStringList pieces = parts.at(1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QStringList nameValue = piece.split(QLatin1Char('='));
        // In name?x=1&y the piece y has no equals sign and is skipped; y= would give an empty
        // value.
        if (nameValue.size() < 2)
            continue;
        args->insert(nameValue.at(0), nameValue.at(1));
    }
    return parts.at(0);
}
