/*
 * Answers HTTP requests on the loopback address. action offers a request first to the raw
 * handlers, which write the response themselves, then to the JSON handlers, then to the onAction
 * signal. The latter two fill one shared result object, and its keys decide whether JSON or a
 * download goes out. What nobody handled is looked up as a file under m_folder, with the JSON
 * result as the last resort.
 */
#include "khttpserver.h"

#include "actionhandler.h"
#include "httplistener.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "khttprequesthandler.h"
#include "rawactionhandler.h"
#include "serverutils.h"
#include "staticpathresolver.h"

#include <QFile>
#include <QJsonDocument>
#include <QMimeDatabase>

namespace {

// Files go out in pieces of this size, so a file of any size is streamed.
constexpr qint64 kFileChunk = 256 * 1024;

// Compares only the start of the path: api matches /API and /api/x, but also /apiary. Where names
// share a beginning, the handler added first gets the request.
bool matches(const QString &name, const QString &path)
{
    return path.startsWith(QLatin1Char('/') + name, Qt::CaseInsensitive);
}

// Quotes would end the quoted name early and CR or LF would end the header.
QString safeFileName(QString name)
{
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    return name;
}

// Describes the whole content as one range; the end is inclusive, so 10 bytes give bytes 0-9/10.
QByteArray contentRange(qint64 size)
{
    return "bytes 0-" + QByteArray::number(size - 1) + '/' + QByteArray::number(size);
}

} // namespace

KHttpServer::KHttpServer(unsigned port, const QString &folder, QObject *parent)
    : QObject(parent), m_port(port)
{
    // A plain value, not a QSettings: Qt has no memory-only QSettings, and one without a file
    // name still locks "<working folder>/.lock" on every flush, on this thread. Processes
    // sharing a working folder then wait on each other, and one killed while holding the
    // lock leaves the others blocked for half a minute.
    m_listenerSettings.hostText = QStringLiteral("127.0.0.1");
    m_listenerSettings.host = QHostAddress(QHostAddress::LocalHost);
    m_listenerSettings.maxRequestSize = 50000000;
    ServerUtils::createIfNotExists(folder);
    m_folder = ServerUtils::folderSlash(folder);
    m_requestHandler = new KHttpRequestHandler(this);
    if (port < 1 || port > 65535) {
        // Port 0 would make the listener take any free port, which no host asked for.
        qWarning("HttpListener: Cannot bind on port %u: %s", port,
                 "the port must be between 1 and 65535");
        // Leaves m_listener null, which isListening reports as false and the destructor can delete
        // without harm.
        return;
    }
    m_listenerSettings.port = int(port);
    m_listener = new HttpListener(m_listenerSettings, m_requestHandler, this);
}

KHttpServer::~KHttpServer()
{
    // The listener goes first because it still calls the request handler until it has ended.
    delete m_listener;
    m_listener = nullptr;
    delete m_requestHandler;
}

bool KHttpServer::isListening() const
{
    return m_listener && m_listener->isListening();
}

// Only the pointer is kept and the destructor deletes no handler, so it must stay alive as long as
// requests can arrive. Null is ignored.
void KHttpServer::addAction(ActionHandler *handler)
{
    if (handler)
        m_handlers.append(handler);
}

void KHttpServer::addAction(RawActionHandler *handler)
{
    if (handler)
        m_rawHandlers.append(handler);
}

void KHttpServer::setFolder(const QString &folder)
{
    m_folder = ServerUtils::folderSlash(folder);
}

bool KHttpServer::action(QString path, HttpRequest &request, HttpResponse &response)
{
    QMap<QString, QString> args = ServerUtils::parseUrl(request.getTarget());
    QByteArray body = request.getBody();
    // Starts as a failure, so a request nobody handles reports false without further work.
    QJsonObject result { { QStringLiteral("result"), false } };
    bool handled = false;
    const bool pretty = args.contains(QStringLiteral("pretty"));

    emit preaction(path);

    // Only the first match is asked. If it returns false, the search moves on to the JSON
    // handlers, not to the next raw one, so it must not have written a response by then.
    for (RawActionHandler *handler : qAsConst(m_rawHandlers)) {
        if (matches(handler->name(), path)) {
            handled = handler->action(args, body, response);
            break;
        }
    }
    if (handled)
        return true;
    for (ActionHandler *handler : qAsConst(m_handlers)) {
        if (matches(handler->name(), path)) {
            handled = handler->action(args, body, result);
            break;
        }
    }
    if (!handled) {
        // Directly connected slots have run when this returns. A result of true in the object
        // counts as handled even if the slot left the flag false.
        emit onAction(path, args, body, result, handled);
        if (result.value(QStringLiteral("result")) == QJsonValue(true))
            handled = true;
    }
    // The asfile key overrides the JSON answer, even for a handled request.
    const bool download = result.contains(QStringLiteral("asfile"));
    if (handled && !download) {
        sendJson(response, result, handled, pretty);
    } else if (path == QLatin1String("/hello")) {
        // A built-in answer for checking that the server is up, given only when no handler took
        // the path.
        result.insert(QStringLiteral("hello"), QStringLiteral("there"));
        sendJson(response, result, true, pretty);
    } else {
        // Downloads and unhandled requests arrive here. A failed command does too: with the path
        // /help and no such file, sendFile replies with the error already in result.
        if (path == QLatin1String("/") || path.isEmpty())
            path = QStringLiteral("/index.html");
        if (download)
            sendDownload(response, result);
        else
            sendFile(response, path, result, handled, pretty);
    }
    return true;
}

void KHttpServer::sendJson(HttpResponse &response, QJsonObject &result, bool handled, bool pretty)
{
    // A result of true is kept; anything else is replaced by handled. The false set at the start
    // thus becomes true once a handler returned true.
    if (result.value(QStringLiteral("result")) != QJsonValue(true))
        result.insert(QStringLiteral("result"), handled);
    result.insert(QStringLiteral("time"), ServerUtils::dateTimeFileString());
    response.setHeader("Content-Type", "text/json; charset=UTF-8");
    response.write(
        QJsonDocument(result).toJson(pretty ? QJsonDocument::Indented : QJsonDocument::Compact),
        true);
}

void KHttpServer::sendFile(HttpResponse &response, QString path, QJsonObject &result, bool handled,
                           bool pretty)
{
    const QString fileName = StaticPathResolver::resolve(m_folder, path);
    QFile file(fileName);
    // An empty name means the path did not resolve to a file; that and a failed open both fall
    // back to JSON.
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        sendJson(response, result, handled, pretty);
        return;
    }
    static const QMimeDatabase mimeDatabase;
    QString mime = mimeDatabase.mimeTypeForFile(fileName, QMimeDatabase::MatchDefault).name();
    if (mime.contains(QLatin1String("html")) || mime.contains(QLatin1String("javascript")))
        mime += QLatin1String("; charset=UTF-8");
    const qint64 size = file.size();
    response.setHeader("Content-Type", mime.toUtf8());
    response.setHeader("Content-Length", size);
    response.setHeader("Accept-Ranges", "bytes");
    response.setHeader("Connection", "keep-alive");
    response.setHeader("Keep-Alive", "timeout=30, max=1000");
    if (mime.endsWith(QLatin1String("mp4"), Qt::CaseInsensitive) ||
        mime.endsWith(QLatin1String("webm"), Qt::CaseInsensitive))
        response.setHeader("Content-Range", contentRange(size));
    // A HEAD request starts as if everything had been sent, so the loop is skipped and no content
    // goes out.
    qint64 sent = response.isHeadRequest() ? size : 0;
    while (sent < size) {
        // A file of 600 KiB goes out as 256, 256 and 88 KiB, the last marked as final. The limit
        // also keeps a file that grows meanwhile from exceeding the announced length.
        const QByteArray piece = file.read(qMin(kFileChunk, size - sent));
        if (piece.isEmpty() || !response.write(piece, sent + piece.size() >= size))
            break;
        sent += piece.size();
    }
    // Fewer bytes went out than Content-Length promised. On a connection kept open the client
    // would take the next reply for the missing rest.
    if (sent < size)
        response.setHeader("Connection", "close");
    // Ends the response where the loop did not: for HEAD, an empty file or an early stop.
    if (!response.hasSentLastPart())
        response.write(QByteArray(), true);
    file.close();
}

void KHttpServer::sendDownload(HttpResponse &response, const QJsonObject &result)
{
    // asfile holds the content as base64; the length sent below counts the decoded bytes.
    const QByteArray bytes =
        ServerUtils::base64DecodeAsBytes(result.value(QStringLiteral("asfile")).toString());
    const QString name = safeFileName(result.value(QStringLiteral("filename")).toString());
    response.setHeader("Content-Type", "text/plain");
    response.setHeader("Content-Length", qint64(bytes.size()));
    response.setHeader("Accept-Ranges", "bytes");
    response.setHeader("Content-Disposition", "attachment; filename=\"" + name.toUtf8() + '"');
    response.setHeader("Content-Range", contentRange(bytes.size()));
    response.write(bytes, true);
}
