#pragma once

#include <QList>
#include <QMetaObject>

// A group of signal connections that end together: on clear() or when the holder goes.
// Objects keep one for the connections they make to longer-lived objects.
//
// Threading: one owner thread; disconnecting itself is thread-safe in Qt.
class ConnectionHelper
{
public:
    ConnectionHelper() = default;
    ~ConnectionHelper();
    ConnectionHelper(const ConnectionHelper &) = delete;
    ConnectionHelper &operator=(const ConnectionHelper &) = delete;

    ConnectionHelper &operator<<(const QMetaObject::Connection &connection);
    // Disconnects and drops every held connection.
    void clear();
    int count() const { return m_connections.size(); }

private:
    QList<QMetaObject::Connection> m_connections;
};
