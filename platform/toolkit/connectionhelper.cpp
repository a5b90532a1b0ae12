/*
 * Gathers valid connection handles in one list that clear(), also run at destruction, disconnects
 * and empties.
 */
#include "connectionhelper.h"

#include <QObject>

ConnectionHelper::~ConnectionHelper()
{
    clear();
}

ConnectionHelper &ConnectionHelper::operator<<(const QMetaObject::Connection &connection)
{
    // A failed connect tests false here, so count() excludes it.
    if (connection)
        m_connections << connection;
    return *this;
}

void ConnectionHelper::clear()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}
