/*
 * Builds a reply and sends it through one path: the first write settles the framing from the
 * headers and status, sendHeaders emits the head, and body bytes follow through sendRaw. The flags
 * m_headersSent, m_sentLastPart and m_failed go from false to true and are not reset, so a
 * finished or broken reply takes no more data. Without a socket the same bytes are collected in
 * m_captured.
 */
#include "httpresponse.h"

#include <QDebug>
#include <QTcpSocket>

namespace {

// Above this many unsent bytes a write waits for the peer, so a streamed file never sits
// whole in memory.
constexpr qint64 kWriteBacklog = 1 << 20;

// An empty name fails as well; space, colon and control characters are outside the set, so a name
// cannot break the header line.
bool isToken(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (c >= '0' && c <= '9') || QByteArray("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

HttpResponse::HttpResponse(QTcpSocket *socket, bool headRequest, bool http11, int writeTimeoutMs)
    : m_socket(socket), m_headRequest(headRequest), m_http11(http11),
      m_writeTimeoutMs(writeTimeoutMs)
{ }

void HttpResponse::setStatus(int code, const QByteArray &description)
{
    // A code outside 100 to 999 leaves the earlier status and text in place.
    if (code < 100 || code > 999)
        return;
    m_statusCode = code;
    // A description with CR or LF could start a new header line, so the phrase from reasonPhrase
    // is used instead.
    const bool plain = !description.contains('\r') && !description.contains('\n');
    m_statusText = plain && !description.isEmpty() ? description : reasonPhrase(code);
}

bool HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    if (!isToken(name) || value.contains('\r') || value.contains('\n')) {
        // Percent-encoding keeps line breaks in the rejected name out of the log.
        qWarning("HttpResponse: refused header %s", name.left(64).toPercentEncoding().constData());
        return false;
    }
    removeHeader(name);
    m_headers.append({ name, value });
    return true;
}

bool HttpResponse::setHeader(const QByteArray &name, int value)
{
    return setHeader(name, QByteArray::number(value));
}

bool HttpResponse::setHeader(const QByteArray &name, qint64 value)
{
    return setHeader(name, QByteArray::number(value));
}

QByteArray HttpResponse::getHeader(const QByteArray &name) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

void HttpResponse::removeHeader(const QByteArray &name)
{
    // Counting down keeps the indexes still to be visited valid after a removal.
    for (int i = m_headers.size() - 1; i >= 0; --i) {
        if (m_headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            m_headers.removeAt(i);
    }
}

bool HttpResponse::isConnected() const
{
    return !m_failed && (!m_socket || m_socket->state() == QAbstractSocket::ConnectedState);
}

bool HttpResponse::bodyAllowed() const
{
    return !m_headRequest && m_statusCode != 204 && m_statusCode != 304 && m_statusCode >= 200;
}

bool HttpResponse::write(const QByteArray &data, bool lastPart)
{
    if (m_sentLastPart || m_failed)
        return false;
    if (!m_headersSent) {
        const bool hasLength = !getHeader("Content-Length").isEmpty();
        // Unlike bodyAllowed this leaves out the HEAD test, so a HEAD reply written in one part
        // still gets its Content-Length.
        const bool statusHasBody =
            m_statusCode >= 200 && m_statusCode != 204 && m_statusCode != 304;
        if (!hasLength && lastPart && statusHasBody) {
            // A HEAD reply tells the length of the body it leaves out.
            setHeader("Content-Length", qint64(data.size()));
        } else if (!hasLength && !lastPart && bodyAllowed()) {
            // The total length is unknown here. HTTP/1.0 has no chunked coding, so closing the
            // connection marks the end of the body instead.
            if (m_http11) {
                setHeader("Transfer-Encoding", "chunked");
                m_chunked = true;
            } else {
                m_closeAfterReply = true;
            }
        }
        if (!sendHeaders())
            return false;
    }
    // Empty data is skipped because a chunk of size zero would end a chunked body early.
    if (bodyAllowed() && !data.isEmpty()) {
        if (m_chunked) {
            // The chunk size is hexadecimal: 26 bytes go out as "1a", CRLF, the data and CRLF.
            if (!sendRaw(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n"))
                return false;
        } else if (!sendRaw(data)) {
            return false;
        }
    }
    if (lastPart) {
        // Set before the closing chunk is sent, so a failure there still counts as ended and no
        // write can follow.
        m_sentLastPart = true;
        if (m_chunked && !sendRaw("0\r\n\r\n"))
            return false;
        if (m_socket)
            m_socket->flush();
    }
    return true;
}

bool HttpResponse::sendHeaders()
{
    m_headersSent = true;
    QByteArray head = (m_http11 ? "HTTP/1.1 " : "HTTP/1.0 ") + QByteArray::number(m_statusCode) +
        ' ' + m_statusText + "\r\n";
    for (const auto &header : m_headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    return sendRaw(head);
}

bool HttpResponse::sendRaw(const QByteArray &bytes)
{
    if (!m_socket) {
        m_captured += bytes;
        return true;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->write(bytes) < 0) {
        m_failed = true;
        return false;
    }
    // Each round waits up to the write timeout for some progress, so a slow peer that keeps
    // reading is still served while a stalled one is cut off.
    while (m_socket->bytesToWrite() > kWriteBacklog) {
        if (!m_socket->waitForBytesWritten(m_writeTimeoutMs)) {
            // A peer that stopped reading gets no more of our memory.
            m_socket->abort();
            m_failed = true;
            return false;
        }
    }
    return true;
}

QByteArray HttpResponse::reasonPhrase(int code)
{
    switch (code) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    // Other codes get a neutral word, so the status line still carries some text.
    default:
        return "Status";
    }
}
