#pragma once

#include "httprequesthandler.h"

class AfeExchange;

// The live feed's entry for each HTTP request: asks the feed for the JSON answer and writes it
// with the feed's headers.
//
// Threading: service runs on the listener's connection threads, several at once; the handler
// keeps no state of its own beyond the feed it answers for.
class RequestHandler : public HttpRequestHandler
{
    Q_OBJECT
public:
    // Answers for the given feed, or for the process-wide one when it is null.
    explicit RequestHandler(AfeExchange *feed = nullptr, QObject *parent = nullptr);
    ~RequestHandler() override;

    void service(HttpRequest &request, HttpResponse &response) override;

private:
    AfeExchange *m_feed = nullptr;
};
