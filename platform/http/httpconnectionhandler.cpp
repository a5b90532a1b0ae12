/*
 * Runs a thread whose event loop drives a single connection object, reused for one client after
 * another. A caller starts the thread, reserves it, then hands over a descriptor; the connection's
 * idle callback ends the reservation.
 */
#include "httpconnectionhandler.h"

#include "httpconnection.h"

HttpConnectionHandler::HttpConnectionHandler(const HttpListenerSettings &settings,
                                             const QSslConfiguration &ssl,
                                             HttpRequestHandler *requestHandler, QObject *parent)
    : QThread(parent), m_settings(settings), m_ssl(ssl), m_requestHandler(requestHandler)
{ }

HttpConnectionHandler::~HttpConnectionHandler()
{
    quit();
    wait();
}

void HttpConnectionHandler::startAndWait()
{
    start();
    // Waits until run() has set m_connection, which handle() uses unchecked.
    m_ready.acquire();
}

bool HttpConnectionHandler::tryReserve()
{
    bool expected = false;
    return m_busy.compare_exchange_strong(expected, true);
}

void HttpConnectionHandler::handle(qintptr descriptor)
{
    HttpConnection *connection = m_connection;
    QMetaObject::invokeMethod(
        connection, [connection, descriptor] { connection->handleConnection(descriptor); },
        Qt::QueuedConnection);
}

void HttpConnectionHandler::run()
{
    // Built inside run() so that its timers and sockets belong to this thread.
    HttpConnection connection(m_settings, m_ssl, m_requestHandler, [this] { m_busy.store(false); });
    m_connection = &connection;
    m_ready.release();
    exec();
    m_connection = nullptr;
}
