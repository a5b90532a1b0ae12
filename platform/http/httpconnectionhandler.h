#pragma once

#include "httplistenersettings.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>

class HttpConnection;
class HttpRequestHandler;

// One connection thread of the pool. Its HttpConnection is made, run and destroyed inside the
// thread, so the socket and its timers never cross threads.
//
// Threading: constructed, assigned and destroyed on the listener's thread; tryReserve and handle
// are called there, the busy flag is cleared from the connection thread. The destructor ends
// the thread and waits for it (a request being served is finished first).
class HttpConnectionHandler : public QThread
{
    Q_OBJECT
public:
    HttpConnectionHandler(const HttpListenerSettings &settings, const QSslConfiguration &ssl,
                          HttpRequestHandler *requestHandler, QObject *parent = nullptr);
    ~HttpConnectionHandler() override;

    // Starts the thread and returns once its connection object is ready.
    void startAndWait();
    // Marks the handler busy; false when it already is.
    bool tryReserve();
    bool isBusy() const { return m_busy.load(); }
    // Hands an accepted socket descriptor to the connection thread (after tryReserve).
    void handle(qintptr descriptor);

protected:
    void run() override;

private:
    HttpListenerSettings m_settings;
    QSslConfiguration m_ssl;
    HttpRequestHandler *m_requestHandler = nullptr;
    HttpConnection *m_connection = nullptr;
    QSemaphore m_ready;
    std::atomic<bool> m_busy { false };
};
