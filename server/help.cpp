/*
 * Builds its reply afresh on each call by asking the server's commands to describe themselves, so
 * it holds nothing that could go stale. An optional name narrows the list to matching commands.
 */
#include "help.h"

#include "htwsserver.h"

#include <QJsonArray>

namespace {

// An empty map gives an empty object, so a listed command has its arguments and returns keys even
// with nothing to describe.
QJsonObject toObject(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

Help::Help(HTWSServer *server, QObject *parent, HTWSCommandCategory *category)
    : HTWSCommand(parent, category), m_server(server)
{ }

bool Help::processCommand(Referrer referrer, QJsonObject &result, QMap<QString, QString> &args)
{
    Q_UNUSED(referrer)
    QString key = QStringLiteral("command");
    // Lower-cased because command names are so by default: HELP finds help. A missing argument
    // gives an empty text, which means no filter.
    const QString wanted = argumentCaseInsensitive(args, key).toLower();
    QJsonArray list;
    for (HTWSCommand *command : qAsConst(m_server->commands)) {
        if (!command || command->isSecret())
            continue;
        if (!wanted.isEmpty() && command->name() != wanted)
            continue;
        list.append(QJsonObject {
            { QStringLiteral("name"), command->name() },
            { QStringLiteral("description"), command->getDescription() },
            { QStringLiteral("arguments"), toObject(command->getArgumentDescriptions()) },
            { QStringLiteral("returns"), toObject(command->getReturnsDescriptions()) } });
    }
    // An empty list is an error only when a name was asked for. A secret command was skipped
    // above, so it gets the same reply as an unknown one.
    if (!wanted.isEmpty() && list.isEmpty()) {
        result.insert(kReplyError, QStringLiteral("Unknown command '%1'").arg(wanted));
        return false;
    }
    result.insert(QStringLiteral("commands"), list);
    return true;
}

QString Help::getDescription() const
{
    return QStringLiteral("Lists the supported commands");
}

QMap<QString, QString> Help::getArgumentDescriptions() const
{
    return createArgs(
        { { QStringLiteral("command"), QStringLiteral("optional: describe only this command") } });
}

QMap<QString, QString> Help::getReturnsDescriptions() const
{
    return createArgs(
        { { QStringLiteral("commands"),
            QStringLiteral("name, description, arguments and returns of each command") } });
}
