/*
 * Answers each HTTP request with compact JSON that the feed produces for the request path.
 */
#include "requesthandler.h"

#include "afeexchange.h"
#include "httprequest.h"
#include "httpresponse.h"

#include <QDebug>

RequestHandler::RequestHandler(AfeExchange *feed, QObject *parent)
    : HttpRequestHandler(parent), m_feed(feed)
{
    qDebug("RequestHandler: created");
}

RequestHandler::~RequestHandler()
{
    qDebug("RequestHandler: deleted");
}

void RequestHandler::service(HttpRequest &request, HttpResponse &response)
{
    const QString path = QString::fromUtf8(request.getPath());
    qDebug("Conroller: path=%s", qUtf8Printable(path));
    // The fallback is looked up at each request, so the process-wide feed need not exist when the
    // handler is built. With no feed at all the client gets a negative result.
    AfeExchange *feed = m_feed ? m_feed : AfeExchange::instance();
    const QByteArray body = feed ? feed->processRequest(path).toJson(QJsonDocument::Compact)
                                 : QByteArray("{\"result\":false}");
    // Lets scripts on web pages of any origin read the answer.
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.setHeader("Content-Type", "text/json; charset=UTF-8");
    response.write(body, true);
    qDebug("RequestHandler: finished request");
}
