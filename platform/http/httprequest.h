#pragma once

#include "httpexport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMultiMap>

// One complete HTTP request as the connection read it.
//
// Threading: made and used on the connection thread that read the request; a handler may copy
// it to hand it elsewhere (the lazy parameter parse makes even const calls unsafe to share).
// Header names are kept in lower case.
class SORVEX_HTTP_EXPORT HttpRequest
{
public:
    HttpRequest() = default;

    QByteArray getMethod() const { return m_method; }
    // The request target exactly as received, query included.
    QByteArray getTarget() const { return m_target; }
    // The target's path without the query, "+" read as a space and "%" with two hexadecimal
    // digits as that byte.
    QByteArray getPath() const { return m_path; }
    QByteArray getQuery() const { return m_query; }
    QByteArray getVersion() const { return m_version; }
    // The first value of a header (name in any letter case), empty when there is none.
    QByteArray getHeader(const QByteArray &name) const;
    QList<QByteArray> getHeaders(const QByteArray &name) const;
    QMultiMap<QByteArray, QByteArray> getHeaderMap() const { return m_headers; }
    // Decoded parameters of the query and of a url-encoded form body, at most the parameter
    // limit of them. They are parsed on the first call only: a body of empty parameters
    // would otherwise cost memory many times its size on every request.
    QByteArray getParameter(const QByteArray &name) const;
    QMultiMap<QByteArray, QByteArray> getParameterMap() const;
    QByteArray getBody() const { return m_body; }
    QHostAddress getPeerAddress() const { return m_peerAddress; }

    static QByteArray urlDecode(const QByteArray &text);

    void setMethod(const QByteArray &method) { m_method = method; }
    void setTarget(const QByteArray &target);
    void setVersion(const QByteArray &version) { m_version = version; }
    void addHeader(const QByteArray &name, const QByteArray &value);
    void setBody(const QByteArray &body);
    void setPeerAddress(const QHostAddress &address) { m_peerAddress = address; }
    void setParameterLimit(int limit) { m_parameterLimit = limit; }

private:
    void parseParameters() const;
    void addParameters(const QByteArray &encoded) const;

    QByteArray m_method;
    QByteArray m_target;
    QByteArray m_path;
    QByteArray m_query;
    QByteArray m_version;
    QMultiMap<QByteArray, QByteArray> m_headers;
    mutable QMultiMap<QByteArray, QByteArray> m_parameters;
    mutable bool m_parametersParsed = false;
    int m_parameterLimit = 1000;
    QByteArray m_body;
    QHostAddress m_peerAddress;
};
