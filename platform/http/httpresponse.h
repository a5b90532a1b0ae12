#pragma once

#include "httpexport.h"

#include <QByteArray>
#include <QList>
#include <QPair>

class QTcpSocket;

// The reply to one request. The status starts as 200 "OK"; headers may change until the first
// write, which sends them. A write with lastPart true ends the reply: when it is the only write
// the body gets a Content-Length, otherwise an HTTP/1.1 reply without a Content-Length is sent
// in chunks, so a body of any size can be streamed in pieces.
//
// Threading: used only on the connection thread that serves the request (the thread of the
// socket); not to be kept after the request handler's service returns.
class SORVEX_HTTP_EXPORT HttpResponse
{
public:
    // The socket may be null (a response that writes nowhere, for tests of handlers).
    HttpResponse(QTcpSocket *socket, bool headRequest, bool http11, int writeTimeoutMs);
    HttpResponse(const HttpResponse &) = delete;
    HttpResponse &operator=(const HttpResponse &) = delete;

    void setStatus(int code, const QByteArray &description = QByteArray());
    int getStatusCode() const { return m_statusCode; }
    // Refused (and logged) when the name is not a plain token or the value holds CR or LF, so a
    // value taken from outside input can never start another header or the body.
    bool setHeader(const QByteArray &name, const QByteArray &value);
    bool setHeader(const QByteArray &name, int value);
    bool setHeader(const QByteArray &name, qint64 value);
    QByteArray getHeader(const QByteArray &name) const;
    QList<QPair<QByteArray, QByteArray>> getHeaders() const { return m_headers; }

    // False when the connection is gone; the rest of the reply is then dropped.
    bool write(const QByteArray &data, bool lastPart = false);
    bool hasSentLastPart() const { return m_sentLastPart; }
    // A reply to HEAD sends its headers only; a handler may skip producing the body.
    bool isHeadRequest() const { return m_headRequest; }
    bool headersSent() const { return m_headersSent; }
    bool isConnected() const;
    // Whether the connection must close once this reply is out (no length and no chunking).
    bool closeAfterReply() const { return m_closeAfterReply; }
    // The bytes written so far when there is no socket (for tests of handlers).
    QByteArray captured() const { return m_captured; }

    static QByteArray reasonPhrase(int code);

private:
    void removeHeader(const QByteArray &name);
    bool sendHeaders();
    bool sendRaw(const QByteArray &bytes);
    bool bodyAllowed() const;

    QTcpSocket *m_socket = nullptr;
    bool m_headRequest = false;
    bool m_http11 = true;
    int m_writeTimeoutMs = 10000;
    int m_statusCode = 200;
    QByteArray m_statusText = "OK";
    QList<QPair<QByteArray, QByteArray>> m_headers;
    bool m_headersSent = false;
    bool m_sentLastPart = false;
    bool m_chunked = false;
    bool m_closeAfterReply = false;
    bool m_failed = false;
    QByteArray m_captured;
};
