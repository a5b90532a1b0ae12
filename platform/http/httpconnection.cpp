#include "httpconnection.h"

#include "httprequest.h"
#include "httprequesthandler.h"
#include "httpresponse.h"

#include <QDebug>
#include <QSslSocket>
#include <QTcpSocket>

// GCC 12 with the sanitizers reads the parser's empty optional Content-Length (boost::none,
// whose storage is never set, nor read) as maybe uninitialised, in Beast's own code inlined
// here. The false warning is silenced for Beast's parser headers alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#pragma GCC diagnostic pop

#include <exception>

#include <sys/socket.h>

namespace http = boost::beast::http;

struct HttpRequestParser
{
    http::request_parser<http::string_body> parser;
};

namespace {

constexpr qint64 kMaxHeaderLimit = 0xffffffffLL;
// Bytes read ahead of the parser at most while a request is being served.
constexpr int kPendingLimit = 1 << 20;
// The longest wait for a closing peer.
constexpr int kLingerMs = 2000;

bool isMultipart(const http::request<http::string_body> &message)
{
    const auto type = message[http::field::content_type];
    const QByteArray text = QByteArray(type.data(), int(type.size())).toLower();
    return text.startsWith("multipart/");
}

} // namespace

HttpConnection::HttpConnection(const HttpListenerSettings &settings, const QSslConfiguration &ssl,
                               HttpRequestHandler *requestHandler, std::function<void()> onIdle)
    : m_settings(settings), m_ssl(ssl), m_requestHandler(requestHandler),
      m_onIdle(std::move(onIdle))
{
    m_readTimer.setSingleShot(true);
    m_readTimer.setInterval(m_settings.readTimeout);
    connect(&m_readTimer, &QTimer::timeout, this, &HttpConnection::closeConnection);
    m_headerTimer.setSingleShot(true);
    m_headerTimer.setInterval(m_settings.headerTimeout);
    connect(&m_headerTimer, &QTimer::timeout, this, &HttpConnection::closeConnection);
}

HttpConnection::~HttpConnection()
{
    if (m_socket) {
        m_socket->abort();
        delete m_socket;
    }
}

void HttpConnection::handleConnection(qintptr descriptor)
{
    m_closing = false;
    m_sendingShut = false;
    m_buffer.clear();
    resetParser();
    if (m_settings.sslWanted()) {
        auto *socket = new QSslSocket(this);
        socket->setSslConfiguration(m_ssl);
        m_socket = socket;
    } else {
        m_socket = new QTcpSocket(this);
    }
    if (!m_socket->setSocketDescriptor(descriptor)) {
        delete m_socket;
        m_socket = nullptr;
        m_onIdle();
        return;
    }
    m_socket->setReadBufferSize(kPendingLimit);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    // Queued: the socket may report the end from inside one of our own calls on it.
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected,
            Qt::QueuedConnection);
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket))
        ssl->startServerEncryption();
    m_readTimer.start();
}

void HttpConnection::resetParser()
{
    m_parser = std::make_unique<HttpRequestParser>();
    m_parser->parser.header_limit(std::uint32_t(qMin(m_settings.maxRequestSize, kMaxHeaderLimit)));
    // The larger of both limits until the header tells which one applies.
    m_parser->parser.body_limit(
        std::uint64_t(qMax(m_settings.maxRequestSize, m_settings.maxMultiPartSize)));
    m_headerHandled = false;
}

void HttpConnection::onReadyRead()
{
    if (!m_socket)
        return;
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    m_readTimer.start();
    // While a request is served, later bytes wait in the socket: a client that floods a busy
    // connection meets TCP's back pressure instead of growing our memory.
    if (m_processing && m_buffer.size() >= kPendingLimit)
        return;
    m_buffer += m_socket->readAll();
    if (!m_processing)
        processBuffer();
}

void HttpConnection::processBuffer()
{
    m_processing = true;
    // The parser takes one step at a time (one chunk of a chunked body, say); removing the
    // used bytes from the front after each step would cost time quadratic in the buffer.
    int offset = 0;
    while (offset < m_buffer.size() && m_socket && !m_closing) {
        boost::system::error_code error;
        std::size_t used = 0;
        try {
            used = m_parser->parser.put(
                boost::asio::const_buffer(m_buffer.constData() + offset,
                                          std::size_t(m_buffer.size() - offset)),
                error);
        } catch (const std::exception &) {
            error = http::error::bad_alloc;
        }
        offset += int(used);
        if (error == http::error::need_more)
            break;
        if (error == http::error::body_limit || error == http::error::header_limit) {
            replyError(413, "Request too large\n");
            break;
        }
        if (error) {
            replyError(400, "Bad request\n");
            break;
        }
        bool progressed = used > 0;
        if (m_parser->parser.is_header_done() && !m_headerHandled) {
            if (!onHeaderDone())
                break;
            progressed = true;
        }
        if (m_parser->parser.is_done()) {
            serve();
            if (!m_closing)
                resetParser();
            // Bytes that came while the request ran are handled by this loop. The used front
            // goes first once it is the larger part, so a long run of pipelined requests
            // neither keeps every byte nor moves the rest after each request.
            if (m_socket && !m_closing) {
                if (offset >= m_buffer.size() / 2) {
                    m_buffer.remove(0, offset);
                    offset = 0;
                }
                m_buffer += m_socket->readAll();
            }
            continue;
        }
        if (!progressed)
            break;
    }
    m_buffer.remove(0, qMin(offset, m_buffer.size()));
    m_processing = false;
    updateHeaderDeadline();
}

// The parser keeps no part of a header: while one is incomplete its bytes wait in the buffer.
void HttpConnection::updateHeaderDeadline()
{
    if (m_closing || m_headerHandled || m_buffer.isEmpty())
        m_headerTimer.stop();
    else if (!m_headerTimer.isActive())
        m_headerTimer.start();
}

bool HttpConnection::onHeaderDone()
{
    m_headerHandled = true;
    auto &parser = m_parser->parser;
    const qint64 limit =
        isMultipart(parser.get()) ? m_settings.maxMultiPartSize : m_settings.maxRequestSize;
    const auto length = parser.content_length();
    if (length && *length > std::uint64_t(limit)) {
        replyError(413, "Request too large\n");
        return false;
    }
    parser.body_limit(std::uint64_t(limit));
    const auto expect = parser.get()[http::field::expect];
    const bool wantsContinue = QByteArray(expect.data(), int(expect.size()))
                                   .trimmed()
                                   .compare("100-continue", Qt::CaseInsensitive) == 0;
    if (wantsContinue && parser.get().version() >= 11 && !parser.is_done())
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return true;
}

void HttpConnection::serve()
{
    m_readTimer.stop();
    const auto &message = m_parser->parser.get();
    HttpRequest request;
    request.setMethod(
        QByteArray(message.method_string().data(), int(message.method_string().size())));
    request.setVersion(message.version() >= 11 ? "HTTP/1.1" : "HTTP/1.0");
    for (const auto &field : message) {
        request.addHeader(QByteArray(field.name_string().data(), int(field.name_string().size())),
                          QByteArray(field.value().data(), int(field.value().size())));
    }
    request.setTarget(QByteArray(message.target().data(), int(message.target().size())));
    // Text made from the path ends at a NUL, so "/a.html%00.txt" would be read as "/a.html"
    // after any check on the name.
    if (request.getPath().contains('\0')) {
        replyError(400, "Bad request\n");
        return;
    }
    request.setBody(QByteArray(message.body().data(), int(message.body().size())));
    request.setPeerAddress(m_socket->peerAddress());
    request.setParameterLimit(m_settings.maxParameters);
    const bool keepAlive = message.keep_alive();

    HttpResponse response(m_socket, request.getMethod() == "HEAD", message.version() >= 11,
                          m_settings.readTimeout);
    if (!keepAlive)
        response.setHeader("Connection", "close");
    else if (message.version() < 11)
        response.setHeader("Connection", "keep-alive");
    try {
        m_requestHandler->service(request, response);
    } catch (...) {
        qWarning("HttpConnection: the request handler failed");
        if (!response.headersSent()) {
            response.setStatus(500);
            response.setHeader("Content-Type", "text/plain; charset=UTF-8");
        }
    }
    if (!response.hasSentLastPart())
        response.write(QByteArray(), true);
    const bool closeWanted =
        response.getHeader("Connection").toLower().contains("close") || !keepAlive;
    if (!response.isConnected() || response.closeAfterReply() || closeWanted)
        closeConnection();
    else
        m_readTimer.start();
}

void HttpConnection::replyError(int code, const QByteArray &text)
{
    const QByteArray reply = "HTTP/1.1 " + QByteArray::number(code) + ' ' +
        HttpResponse::reasonPhrase(code) +
        "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: " +
        QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    m_socket->write(reply);
    closeConnection();
}

void HttpConnection::closeConnection()
{
    m_readTimer.stop();
    m_headerTimer.stop();
    if (!m_socket || m_closing)
        return;
    m_closing = true;
    // A peer that never reads the last reply, or never stops sending, does not keep the
    // connection thread.
    QTimer::singleShot(qMin(m_settings.readTimeout, kLingerMs), m_socket,
                       [socket = m_socket] { socket->abort(); });
    if (qobject_cast<QSslSocket *>(m_socket)) {
        m_socket->disconnectFromHost();
        return;
    }
    // Closing while the peer still sends (the rest of a refused body, pipelined requests)
    // would reset the connection and could destroy the reply before the peer reads it. So
    // the sending side is shut once the reply is out and what still comes is read away until
    // the peer closes.
    if (m_socket->bytesToWrite() == 0) {
        shutdownSending();
        return;
    }
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket && m_socket->bytesToWrite() == 0)
            shutdownSending();
    });
}

void HttpConnection::shutdownSending()
{
    if (!m_socket || m_sendingShut)
        return;
    m_sendingShut = true;
    m_socket->flush();
    if (::shutdown(int(m_socket->socketDescriptor()), SHUT_WR) != 0)
        m_socket->disconnectFromHost();
}

void HttpConnection::onDisconnected()
{
    m_readTimer.stop();
    m_headerTimer.stop();
    if (!m_socket)
        return;
    m_socket->deleteLater();
    m_socket = nullptr;
    m_buffer.clear();
    m_buffer.squeeze();
    m_closing = false;
    m_sendingShut = false;
    resetParser();
    m_onIdle();
}
