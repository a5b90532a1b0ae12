#pragma once

#include "httplistenersettings.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class HttpRequestHandler;
class QTcpSocket;
struct HttpRequestParser;

// One client connection at a time: reads bytes from the socket into Boost.Beast's request
// parser, hands every complete request to the request handler and writes the replies in the
// order the requests came (keep-alive and pipelining). Broken requests get 400, requests over
// the size limits 413, and both close the connection; silence past the read timeout closes it,
// and so does a request header still incomplete at the header deadline.
//
// Threading: lives and runs entirely on its connection thread (HttpConnectionHandler); the
// socket is created there from the descriptor that the listener accepted.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(const HttpListenerSettings &settings, const QSslConfiguration &ssl,
                   HttpRequestHandler *requestHandler, std::function<void()> onIdle);
    ~HttpConnection() override;

    void handleConnection(qintptr descriptor);

private:
    void onReadyRead();
    void processBuffer();
    bool onHeaderDone();
    void serve();
    void replyError(int code, const QByteArray &text);
    void closeConnection();
    void shutdownSending();
    void onDisconnected();
    void resetParser();
    void updateHeaderDeadline();

    HttpListenerSettings m_settings;
    QSslConfiguration m_ssl;
    HttpRequestHandler *m_requestHandler = nullptr;
    std::function<void()> m_onIdle;
    QTcpSocket *m_socket = nullptr;
    QTimer m_readTimer;
    QTimer m_headerTimer;
    std::unique_ptr<HttpRequestParser> m_parser;
    QByteArray m_buffer;
    bool m_headerHandled = false;
    bool m_closing = false;
    bool m_sendingShut = false;
    bool m_processing = false;
};
