#pragma once

#include "httpexport.h"
#include "httplistenersettings.h"

#include <QTcpServer>

class HttpConnectionHandlerPool;
class HttpRequestHandler;
class QSettings;

// Accepts connections on the host and port of its settings and serves each on a thread of its
// connection pool, which calls the request handler once per complete request. The settings are
// read from the current group of the QSettings object when the listener is constructed, or
// given as a value (a host that keeps them in memory only); an empty host means the loopback
// address. Port 0 takes any free port (serverPort() tells which).
// With "sslKeyFile" and "sslCertFile" set the listener speaks HTTPS only.
//
// Threading: constructed and used on a thread with an event loop, which accepts connections;
// requests are served on the pool's threads. Destroying the listener (or stop) closes the port
// and ends and waits for every connection thread, so none outlives it. The request handler
// must outlive the listener.
class SORVEX_HTTP_EXPORT HttpListener : public QTcpServer
{
    Q_OBJECT
public:
    HttpListener(QSettings *settings, HttpRequestHandler *requestHandler,
                 QObject *parent = nullptr);
    HttpListener(const HttpListenerSettings &settings, HttpRequestHandler *requestHandler,
                 QObject *parent = nullptr);
    ~HttpListener() override;

    // Stops listening and ends the connection threads; a listener is not restarted.
    void stop();
    const HttpListenerSettings &settings() const { return m_settings; }
    int connectionThreadCount() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void start();
    void refuse(qintptr descriptor);

    HttpListenerSettings m_settings;
    QSslConfiguration m_ssl;
    HttpRequestHandler *m_requestHandler = nullptr;
    HttpConnectionHandlerPool *m_pool = nullptr;
};
