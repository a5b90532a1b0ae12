/*
 * Takes commands from WebSocket texts, HTTP requests and direct calls and brings them all to
 * processMessage, which looks the lower-cased name up in m_commandMap. updateCommandReference must
 * have filled that map. WebSocket texts wait in m_queue until the timer calls drainQueue, and a
 * reply goes out only while the socket is still in m_clients. HTTP requests skip the queue: the
 * signal from KHttpServer calls onHttpAction directly on the emitting thread.
 */
#include "htwsserver.h"

#include "htwscommand.h"
#include "htwsmessage.h"
#include "khttpserver.h"
#include "replykeys.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// The pause between two looks at the queue, so a message to an idle server can wait about this
// long.
constexpr int kQueueIntervalMs = 30;
constexpr int kMaxPendingConnections = 1000;
constexpr int kHandshakeTimeoutMs = 10000;
// Wait before accepting again after a failed accept (no free file descriptor, say).
constexpr int kResumeAcceptMs = 200;

QString replyTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss.zzz"));
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

HTWSServer::HTWSServer(int portHTTP, int portWebSocket, const QString &folder,
                       const QString &serverName, QObject *parent)
    : QObject(parent), m_portHTTP(portHTTP), m_portWebSocket(portWebSocket)
{
    m_webSocketServer = new QWebSocketServer(serverName, QWebSocketServer::NonSecureMode, this);
    // Half-open handshakes would otherwise hold their descriptors for good.
    m_webSocketServer->setHandshakeTimeout(kHandshakeTimeoutMs);
    // New connections are taken by a queued slot; with the default limit of 30 a burst of
    // clients that finish their handshakes before it runs would be closed.
    m_webSocketServer->setMaxPendingConnections(kMaxPendingConnections);
    // Requests can arrive from here on, but onAction is connected only in start. A negative port
    // turns into a huge unsigned value, which KHttpServer refuses as above 65535.
    httpServer = new KHttpServer(unsigned(portHTTP), folder, this);
}

HTWSServer::~HTWSServer()
{
    if (m_queueTimer)
        m_queueTimer->stop();
    // Deleted here rather than left to the QObject parent: children go only after members such as
    // m_commandMap are destroyed, and connection threads may still be looking commands up there.
    delete httpServer;
    httpServer = nullptr;
    m_webSocketServer->close();
    m_queue.clear();
}

void HTWSServer::start()
{
    // Checked before the cast to quint16, which would turn 65537 into port 1. A failed bind is
    // only logged; the rest of start still runs, so HTTP commands work without the WebSocket side.
    if (m_portWebSocket < 1 || m_portWebSocket > 65535) {
        qWarning("HTWSServer: Cannot bind on port %i: %s", m_portWebSocket,
                 "the port must be between 1 and 65535");
    } else if (!m_webSocketServer->isListening() &&
               !m_webSocketServer->listen(QHostAddress::LocalHost, quint16(m_portWebSocket))) {
        qWarning("HTWSServer: Cannot bind on port %i: %s", m_portWebSocket,
                 qPrintable(m_webSocketServer->errorString()));
    }
    // Created once and kept across stop, so a later start does not connect drainQueue a second
    // time.
    if (!m_queueTimer) {
        m_queueTimer = new QTimer(this);
        m_queueTimer->setInterval(kQueueIntervalMs);
        connect(m_queueTimer, &QTimer::timeout, this, &HTWSServer::drainQueue,
                Qt::QueuedConnection);
    }
    m_queueTimer->start();
    // Connecting twice would run every HTTP command twice and take each connection twice.
    if (m_started)
        return;
    m_started = true;
    connect(m_webSocketServer, &QWebSocketServer::newConnection, this, &HTWSServer::onNewConnection,
            Qt::QueuedConnection);
    connect(m_webSocketServer, &QWebSocketServer::sslErrors, this, &HTWSServer::onSslErrors,
            Qt::QueuedConnection);
    // The server pauses for good after an accept that failed for want of resources.
    connect(m_webSocketServer, &QWebSocketServer::acceptError, this, [this] {
        // The listening check is needed because stop may close the server during the wait.
        QTimer::singleShot(kResumeAcceptMs, this, [this] {
            if (m_webSocketServer->isListening())
                m_webSocketServer->resumeAccepting();
        });
    });
    // Must be direct: args, result and handled are references into the emitter's stack, and
    // KHttpServer reads them as soon as the emit returns.
    connect(httpServer, &KHttpServer::onAction, this, &HTWSServer::onHttpAction,
            Qt::DirectConnection);
}

// Drops all signal connections of both servers, including those the host made itself. The HTTP
// listener keeps running, but its requests no longer reach commands. Clearing m_started lets the
// next start connect again.
void HTWSServer::stop()
{
    m_webSocketServer->close();
    m_webSocketServer->disconnect();
    httpServer->disconnect();
    m_started = false;
}

int HTWSServer::listeningWebSocketPort() const
{
    return m_webSocketServer->isListening() ? m_webSocketServer->serverPort() : 0;
}

void HTWSServer::setMaxMessageSize(quint64 bytes)
{
    m_maxMessageSize = bytes;
}

// Takes a snapshot: later changes to commands show only after another call. Of two commands with
// the same name the later one wins. The name is lower-cased again because a command may override
// name().
void HTWSServer::updateCommandReference()
{
    m_commandMap.clear();
    for (HTWSCommand *command : qAsConst(commands)) {
        if (command)
            m_commandMap.insert(command->name().toLower(), command);
    }
}

// Runs at once on the caller's thread, past the queue, and the command sees WebSocketReferrer as
// if a client had sent it.
QString HTWSServer::processManualMessage(const QString &message)
{
    return compact(processAnyMessage(message, QByteArray()));
}

void HTWSServer::onSslErrors(const QList<QSslError> &errors)
{
    Q_UNUSED(errors)
    qDebug("Ssl errors occurred");
}

void HTWSServer::socketDisconnected()
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (!socket)
        return;
    // Forgotten at once, so queued messages from this socket are skipped, but deleted later
    // because its own signal is still running.
    m_clients.remove(socket);
    socket->deleteLater();
}

// Binary messages are echoed and never run a command.
void HTWSServer::processBinaryMessage(const QByteArray &message)
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (socket && isClient(socket))
        socket->sendBinaryMessage(message);
}

// Only queues the text, so the command does not run inside the socket's signal.
void HTWSServer::processTextMessage(const QString &message)
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (socket && isClient(socket))
        m_queue.append({ socket, message });
}

void HTWSServer::onNewConnection()
{
    // Takes all waiting connections in one go; a queued call that comes later may find none and
    // ends at once.
    while (QWebSocket *socket = m_webSocketServer->nextPendingConnection()) {
        socket->setMaxAllowedIncomingMessageSize(m_maxMessageSize);
        socket->setMaxAllowedIncomingFrameSize(m_maxMessageSize);
        // Handed out without a parent: the server owns it from here, so neither a client still
        // connected nor one whose deferred deletion never ran outlives the server.
        socket->setParent(this);
        connect(socket, &QWebSocket::textMessageReceived, this, &HTWSServer::processTextMessage);
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                &HTWSServer::processBinaryMessage);
        connect(socket, &QWebSocket::disconnected, this, &HTWSServer::socketDisconnected);
        m_clients.insert(socket);
    }
}

// Compares the address only and does not touch the object behind it.
bool HTWSServer::isClient(QWebSocket *socket) const
{
    return socket && m_clients.contains(socket);
}

// Empties the whole queue in order of arrival, including messages added while it runs.
void HTWSServer::drainQueue()
{
    while (!m_queue.isEmpty()) {
        // Removed before its command runs, so an event loop nested inside a command cannot run it
        // again.
        const QueuedMessage entry = m_queue.takeFirst();
        // A socket that went (or was deleted and its address reused) gets nothing.
        if (!isClient(entry.socket.data()))
            continue;
        const QJsonObject reply = processAnyMessage(entry.message, QByteArray());
        // Asked again because the client may have left while its command ran.
        if (isClient(entry.socket.data()) &&
            entry.socket->state() == QAbstractSocket::ConnectedState)
            entry.socket->sendTextMessage(compact(reply));
    }
}

// The reply ends with result and time in each case. A JSON text that does not parse has no command
// either, so it carries both jsonError and the general error.
QJsonObject HTWSServer::processAnyMessage(const QString &message, const QByteArray &body)
{
    QJsonObject result;
    QMap<QString, QString> args;
    QString jsonError;
    QString command = HTWSMessage::parse(message, &args, &jsonError);
    if (!jsonError.isEmpty())
        result.insert(QStringLiteral("jsonError"), jsonError);
    if (!command.isEmpty()) {
        result.insert(QStringLiteral("command"), command);
        const bool ok = processMessage(WebSocketReferrer, command, result, body, args);
        // Set after the command ran, so the returned value replaces a result key the command wrote
        // itself.
        result.insert(kReplyResult, ok);
    } else {
        result.insert(
            kReplyError,
            QStringLiteral("Please specify a command (e.g. '{\"command\":\"listDevices\"}')"));
        result.insert(kReplyResult, false);
    }
    result.insert(QStringLiteral("time"), replyTime());
    return result;
}

// Lower-cases action in place and writes it into the reply, over the spelling the client sent. The
// body is a copy, so a command that changes it leaves the caller's alone.
bool HTWSServer::processMessage(Referrer referrer, QString &action, QJsonObject &result,
                                QByteArray body, QMap<QString, QString> &args)
{
    action = action.toLower();
    result.insert(QStringLiteral("command"), action);
    HTWSCommand *command = m_commandMap.value(action);
    if (command) {
        // An empty body takes the plain route, so a command that overrides processCommandWithBody
        // must still handle a call without one.
        if (!body.isEmpty())
            return command->processCommandWithBody(referrer, result, args, body);
        return command->processCommand(referrer, result, args);
    }
    result.insert(
        kReplyError,
        QStringLiteral("Unsupported command '") + action +
            QStringLiteral("'. Please use 'help' command to see the list of supported commands"));
    return false;
}

void HTWSServer::onHttpAction(QString action, QMap<QString, QString> &args, QByteArray &body,
                              QJsonObject &result, bool &handled)
{
    // Removes every slash, so /Help becomes help and /a/b becomes ab.
    action.remove(QLatin1Char('/'));
    action = action.toLower();
    // A command that fails counts as unhandled. KHttpServer then looks for a static file and,
    // finding none, sends the result with the command's error as JSON.
    handled = processMessage(HttpReferrer, action, result, body, args);
}
