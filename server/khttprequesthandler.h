#pragma once

#include "sorvex_server_export.h"

#include "httprequesthandler.h"

class KHttpServer;

// Hands every request of the listener to its KHttpServer.
//
// Threading: service runs on the HTTP connection threads; the server must outlive it.
class SORVEX_SERVER_EXPORT KHttpRequestHandler : public HttpRequestHandler
{
    Q_OBJECT
public:
    explicit KHttpRequestHandler(KHttpServer *server);
    void service(HttpRequest &request, HttpResponse &response) override;

private:
    KHttpServer *m_server = nullptr;
};
