#pragma once

#include "httpexport.h"

#include <QObject>

class HttpRequest;
class HttpResponse;

// The application's entry for each complete request.
//
// Threading: service is called on the listener's connection threads, several at once when
// several connections are served; an implementation guards whatever state it shares. The
// handler must outlive every listener that uses it.
class SORVEX_HTTP_EXPORT HttpRequestHandler : public QObject
{
    Q_OBJECT
public:
    explicit HttpRequestHandler(QObject *parent = nullptr);
    ~HttpRequestHandler() override;

    // The base answers 501: a listener without a real handler says so.
    virtual void service(HttpRequest &request, HttpResponse &response);
};
