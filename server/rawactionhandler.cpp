/*
 * Base for raw handlers: the name is fixed at construction, and the default action declines each
 * request.
 */
#include "rawactionhandler.h"

RawActionHandler::RawActionHandler(const QString &name) : m_name(name) { }

bool RawActionHandler::action(QMap<QString, QString> &args, QByteArray &body,
                              HttpResponse &response)
{
    Q_UNUSED(args)
    Q_UNUSED(body)
    Q_UNUSED(response)
    return false;
}
