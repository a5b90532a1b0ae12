#pragma once

#include "sorvex_server_export.h"

#include "referrer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslError>
#include <QString>

class HTWSCommand;
class HTWSCommandCategory;
class KHttpServer;
class QTimer;
class QWebSocket;
class QWebSocketServer;

// Runs the host's commands for WebSocket text messages and for HTTP requests. Both sides
// listen on the loopback address only: the commands are not authenticated. The HTTP side
// (httpServer) serves from construction on; start opens the WebSocket side and lets HTTP
// requests run commands.
//
// Threading: construct, start and stop it on a thread with an event loop. WebSocket messages
// wait in a queue that a 30 ms timer drains on that thread, each reply sent before the next
// message runs; HTTP commands run on the HTTP connection threads at the same time, and
// processManualMessage on its caller's thread. The host fills categories and commands and calls
// updateCommandReference before start and changes neither while serving. Destroying the
// server stops its timer and its HTTP listener (ending the connection threads) first. Commands
// and categories are not owned and must outlive the server.
class SORVEX_SERVER_EXPORT HTWSServer : public QObject
{
    Q_OBJECT
public:
    HTWSServer(int portHTTP, int portWebSocket, const QString &folder, const QString &serverName,
               QObject *parent = nullptr);
    ~HTWSServer() override;

    void start();
    void stop();
    void updateCommandReference();
    QString processManualMessage(const QString &message);
    int portHTTP() const { return m_portHTTP; }
    int portWebSocket() const { return m_portWebSocket; }
    // The port the WebSocket side listens on, 0 while it does not.
    int listeningWebSocketPort() const;
    // The largest text or binary message, and frame, a client may send (default 32 MiB);
    // a larger one closes that client's connection. Applies to connections made afterwards.
    void setMaxMessageSize(quint64 bytes);

    QList<HTWSCommandCategory *> categories;
    QList<HTWSCommand *> commands;
    KHttpServer *httpServer = nullptr;

protected slots:
    void onSslErrors(const QList<QSslError> &errors);
    void socketDisconnected();
    void processBinaryMessage(const QByteArray &message);
    void processTextMessage(const QString &message);
    void onNewConnection();
    QJsonObject processAnyMessage(const QString &message, const QByteArray &body);
    bool processMessage(Referrer referrer, QString &action, QJsonObject &result, QByteArray body,
                        QMap<QString, QString> &args);

private:
    struct QueuedMessage
    {
        QPointer<QWebSocket> socket;
        QString message;
    };

    void drainQueue();
    void onHttpAction(QString action, QMap<QString, QString> &args, QByteArray &body,
                      QJsonObject &result, bool &handled);
    bool isClient(QWebSocket *socket) const;

    QMap<QString, HTWSCommand *> m_commandMap;
    QWebSocketServer *m_webSocketServer = nullptr;
    QSet<QWebSocket *> m_clients;
    QList<QueuedMessage> m_queue;
    QTimer *m_queueTimer = nullptr;
    int m_portHTTP = 0;
    int m_portWebSocket = 0;
    quint64 m_maxMessageSize = 32 * 1024 * 1024;
    bool m_started = false;
};
