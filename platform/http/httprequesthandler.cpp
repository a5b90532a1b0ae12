/*
 * Answers a request with a plain-text 501 unless a subclass overrides service; the single write is
 * marked last, so it gets a Content-Length.
 */
#include "httprequesthandler.h"

#include "httprequest.h"
#include "httpresponse.h"

HttpRequestHandler::HttpRequestHandler(QObject *parent) : QObject(parent) { }

HttpRequestHandler::~HttpRequestHandler() = default;

void HttpRequestHandler::service(HttpRequest &request, HttpResponse &response)
{
    Q_UNUSED(request)
    response.setStatus(501);
    response.setHeader("Content-Type", "text/plain; charset=UTF-8");
    response.write("Not implemented\n", true);
}
