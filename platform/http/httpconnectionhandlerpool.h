#pragma once

#include "httplistenersettings.h"

#include <QList>
#include <QObject>
#include <QTimer>

class HttpConnectionHandler;
class HttpRequestHandler;

// The connection threads of one listener: up to maxThreads, at least minThreads kept when idle,
// one idle thread beyond that ended every cleanupInterval.
//
// Threading: lives on the listener's thread and is used only there. Destroying it ends every
// connection thread and waits for them.
class HttpConnectionHandlerPool : public QObject
{
    Q_OBJECT
public:
    HttpConnectionHandlerPool(const HttpListenerSettings &settings, const QSslConfiguration &ssl,
                              HttpRequestHandler *requestHandler, QObject *parent = nullptr);
    ~HttpConnectionHandlerPool() override;

    // A reserved handler, or null when all maxThreads are busy.
    HttpConnectionHandler *getConnectionHandler();
    int threadCount() const { return m_handlers.size(); }

private:
    void cleanup();

    HttpListenerSettings m_settings;
    QSslConfiguration m_ssl;
    HttpRequestHandler *m_requestHandler = nullptr;
    QList<HttpConnectionHandler *> m_handlers;
    QTimer m_cleanupTimer;
    int m_created = 0;
};
