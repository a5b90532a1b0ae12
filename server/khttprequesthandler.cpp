/*
 * Passes each request, with its path read as UTF-8, to KHttpServer::action; without a server it
 * does nothing.
 */
#include "khttprequesthandler.h"

#include "httprequest.h"
#include "khttpserver.h"

KHttpRequestHandler::KHttpRequestHandler(KHttpServer *server) : m_server(server) { }

void KHttpRequestHandler::service(HttpRequest &request, HttpResponse &response)
{
    if (m_server)
        m_server->action(QString::fromUtf8(request.getPath()), request, response);
}
