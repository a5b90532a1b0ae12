#pragma once

#include "sorvex_server_export.h"

#include "httplistenersettings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class ActionHandler;
class HttpListener;
class HttpRequest;
class HttpResponse;
class KHttpRequestHandler;
class RawActionHandler;

// A small HTTP server on a port and a static-file folder. Each request goes to the first raw
// handler whose name matches the path, else to the first JSON handler that matches, else to
// the receivers of onAction; unclaimed requests get "/hello" or a file of the folder. Every
// JSON reply carries "result" and "time". The server listens on the loopback address from the
// end of its constructor until it is destroyed.
//
// Threading: construct it on a thread with an event loop (which accepts connections). action,
// the handlers and both signals run on the listener's connection threads, several at once:
// receivers that change the signals' reference arguments must be connected directly. Add
// handlers and set the folder before requests arrive. Destroying the server ends the listener
// and its connection threads first. Handlers are not owned and must outlive the server.
class SORVEX_SERVER_EXPORT KHttpServer : public QObject
{
    Q_OBJECT
public:
    KHttpServer(unsigned port, const QString &folder, QObject *parent = nullptr);
    ~KHttpServer() override;

    bool action(QString path, HttpRequest &request, HttpResponse &response);
    void addAction(ActionHandler *handler);
    void addAction(RawActionHandler *handler);
    QString currentFolder() const { return m_folder; }
    void setFolder(const QString &folder);
    unsigned port() const { return m_port; }
    // Whether the listener could bind its port.
    bool isListening() const;

signals:
    void preaction(QString &action);
    void onAction(QString action, QMap<QString, QString> &args, QByteArray &body,
                  QJsonObject &result, bool &handled);

private:
    void sendJson(HttpResponse &response, QJsonObject &result, bool handled, bool pretty);
    void sendFile(HttpResponse &response, QString path, QJsonObject &result, bool handled,
                  bool pretty);
    void sendDownload(HttpResponse &response, const QJsonObject &result);

    unsigned m_port = 0;
    QList<ActionHandler *> m_handlers;
    QList<RawActionHandler *> m_rawHandlers;
    QString m_folder;
    HttpListenerSettings m_listenerSettings;
    KHttpRequestHandler *m_requestHandler = nullptr;
    HttpListener *m_listener = nullptr;
};
