/*
 * Hands out reserved connection threads and creates them on demand, so a thread started for one
 * connection is reused by later ones. A handler counts as taken once tryReserve succeeds, and both
 * getConnectionHandler and cleanup rely on that before using or ending one. A timer shrinks the
 * list again, and destruction deletes what is left.
 */
#include "httpconnectionhandlerpool.h"

#include "httpconnectionhandler.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// A new thread's event loop needs a descriptor of its own, and GLib ends the whole process
// when it gets none; with the table full the connection is refused instead.
bool descriptorAvailable()
{
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

HttpConnectionHandlerPool::HttpConnectionHandlerPool(const HttpListenerSettings &settings,
                                                     const QSslConfiguration &ssl,
                                                     HttpRequestHandler *requestHandler,
                                                     QObject *parent)
    : QObject(parent), m_settings(settings), m_ssl(ssl), m_requestHandler(requestHandler)
{
    m_cleanupTimer.setInterval(m_settings.cleanupInterval);
    connect(&m_cleanupTimer, &QTimer::timeout, this, &HttpConnectionHandlerPool::cleanup);
    m_cleanupTimer.start();
}

HttpConnectionHandlerPool::~HttpConnectionHandlerPool()
{
    m_cleanupTimer.stop();
    qDeleteAll(m_handlers);
    m_handlers.clear();
}

HttpConnectionHandler *HttpConnectionHandlerPool::getConnectionHandler()
{
    for (HttpConnectionHandler *handler : qAsConst(m_handlers)) {
        if (handler->tryReserve())
            return handler;
    }
    if (m_handlers.size() >= m_settings.maxThreads || !descriptorAvailable())
        return nullptr;
    auto *handler = new HttpConnectionHandler(m_settings, m_ssl, m_requestHandler);
    handler->setObjectName(QStringLiteral("HttpConnection-%1").arg(++m_created));
    handler->startAndWait();
    // Nobody else has seen the new handler yet, so this reservation cannot lose; it stops the next
    // call from handing out the same thread again.
    handler->tryReserve();
    m_handlers.append(handler);
    return handler;
}

void HttpConnectionHandlerPool::cleanup()
{
    if (m_handlers.size() <= m_settings.minThreads)
        return;
    for (int i = 0; i < m_handlers.size(); ++i) {
        HttpConnectionHandler *handler = m_handlers.at(i);
        // Reserving first keeps a serving thread from being ended. With minThreads 1 and five idle
        // threads, four ticks bring the list down to one.
        if (handler->tryReserve()) {
            m_handlers.removeAt(i);
            delete handler;
            return;
        }
    }
}
