/*
 * Default handler that leaves its arguments untouched and reports the request as unhandled.
 */
#include "actionhandler.h"

ActionHandler::ActionHandler(const QString &name) : m_name(name) { }

bool ActionHandler::action(QMap<QString, QString> &args, QByteArray &body, QJsonObject &result)
{
    Q_UNUSED(args)
    Q_UNUSED(body)
    Q_UNUSED(result)
    return false;
}
