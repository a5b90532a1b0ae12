/*
 * Opens the port, passes each accepted descriptor to a pooled connection thread and answers 503
 * itself when the pool has none to give. Construction checks the settings, listens and then makes
 * the pool; if a step fails, the object exists but does not listen and its pool stays null.
 * Accepting and refusing run on the listener's own event loop, so refusals use signals and timers
 * instead of blocking waits. The destructor runs stop, also after an explicit call.
 */
#include "httplistener.h"

#include "httpconnectionhandler.h"
#include "httpconnectionhandlerpool.h"

#include <QDebug>
#include <QPointer>
#include <QSettings>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr int kRefusalWaitMs = 2000;
// Wait before accepting again after a failed accept (no free file descriptor, say).
constexpr int kResumeAcceptMs = 200;
constexpr int kRefusalReadLimit = 65536;

// Content-Length must match the text: 20 characters and the newline make 21.
const QByteArray kBusyReply = "HTTP/1.1 503 Service Unavailable\r\n"
                              "Content-Type: text/plain; charset=UTF-8\r\n"
                              "Content-Length: 21\r\n"
                              "Connection: close\r\n\r\n"
                              "Too many connections\n";

} // namespace

HttpListener::HttpListener(QSettings *settings, HttpRequestHandler *requestHandler, QObject *parent)
    : HttpListener(HttpListenerSettings::read(settings), requestHandler, parent)
{ }

HttpListener::HttpListener(const HttpListenerSettings &settings, HttpRequestHandler *requestHandler,
                           QObject *parent)
    : QTcpServer(parent), m_settings(settings), m_requestHandler(requestHandler)
{
    start();
}

HttpListener::~HttpListener()
{
    stop();
}

void HttpListener::start()
{
    const int port = m_settings.port;
    if (port < 0 || port > 65535) {
        qWarning("HttpListener: Cannot bind on port %i: %s", port,
                 "the port must be between 1 and 65535");
        return;
    }
    if (m_settings.host.isNull()) {
        qWarning("HttpListener: Cannot bind on port %i: %s", port, "the host is not an address");
        return;
    }
    if (!m_requestHandler) {
        qWarning("HttpListener: Cannot bind on port %i: %s", port, "no request handler");
        return;
    }
    if (m_settings.sslWanted()) {
        QString error;
        if (!QSslSocket::supportsSsl()) {
            error = QStringLiteral("TLS is not available");
        } else if (!m_settings.loadSsl(&m_ssl, &error)) {
            // Falling back to plain HTTP would send what was meant to be private in the clear.
        }
        // loadSsl gives a reason with each failure, so an empty error here means that m_ssl is
        // ready.
        if (!error.isEmpty()) {
            qWarning("HttpListener: Cannot bind on port %i: %s", port, qPrintable(error));
            return;
        }
    }
    if (!listen(m_settings.host, quint16(port))) {
        qWarning("HttpListener: Cannot bind on port %i: %s", port, qPrintable(errorString()));
        return;
    }
    // QTcpServer pauses for good after an accept that failed for want of resources; the
    // descriptors come back when connections end, so try again.
    connect(this, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(kResumeAcceptMs, this, [this] {
            if (isListening())
                resumeAccepting();
        });
    });
    // Accepted connections arrive through this thread's event loop, so a pool made after listen is
    // still in place before the first one.
    m_pool = new HttpConnectionHandlerPool(m_settings, m_ssl, m_requestHandler, this);
    qDebug("HttpListener: Listening on port %i", int(serverPort()));
}

void HttpListener::stop()
{
    // The port closes first, so nothing new is accepted while the pool waits for its threads. A
    // second call finds a null pool and deletes nothing.
    close();
    delete m_pool;
    m_pool = nullptr;
}

int HttpListener::connectionThreadCount() const
{
    return m_pool ? m_pool->threadCount() : 0;
}

void HttpListener::incomingConnection(qintptr descriptor)
{
    HttpConnectionHandler *handler = m_pool ? m_pool->getConnectionHandler() : nullptr;
    if (handler)
        handler->handle(descriptor);
    else
        refuse(descriptor);
}

// All connection threads are busy: answer 503 from here. The request header is read first
// (briefly) so that closing does not reset the connection before the client sees the reply.
void HttpListener::refuse(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_settings.sslWanted()) {
        auto *ssl = new QSslSocket(this);
        ssl->setSslConfiguration(m_ssl);
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (auto *ssl = qobject_cast<QSslSocket *>(socket))
        ssl->startServerEncryption();
    auto received = std::make_shared<QByteArray>();
    // Both the read handler and the first timer can call this; the flag lives on the socket
    // because the lambda is copied into each of them.
    auto answer = [socket] {
        if (socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        socket->write(kBusyReply);
        socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received, answer] {
        received->append(socket->readAll());
        if (received->contains("\r\n\r\n") || received->size() > kRefusalReadLimit)
            answer();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // With the default readTimeout of 10000 the answer goes out after 2000 ms even without a full
    // header, and after 4000 ms a socket that still exists is aborted. Having the socket as
    // context drops both timers once it is deleted.
    QTimer::singleShot(qMin(m_settings.readTimeout, kRefusalWaitMs), socket, answer);
    QTimer::singleShot(qMin(m_settings.readTimeout, kRefusalWaitMs) * 2, socket,
                       [socket] { socket->abort(); });
}
