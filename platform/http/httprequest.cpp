/*
 * Holds the pieces of a request and decodes its path and parameters for lookup. setTarget and
 * setBody each reset the parsed flag, so the next parameter lookup rebuilds the map from the
 * current query and body. Headers and parameters both live in multimaps, where repeated names keep
 * their values and the single-value getters return the earliest.
 */
#include "httprequest.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray HttpRequest::getHeader(const QByteArray &name) const
{
    const QList<QByteArray> values = getHeaders(name);
    // QMultiMap lists the latest insertion first; the first header sent is the last one.
    return values.isEmpty() ? QByteArray() : values.last();
}

QList<QByteArray> HttpRequest::getHeaders(const QByteArray &name) const
{
    return m_headers.values(name.toLower());
}

QByteArray HttpRequest::getParameter(const QByteArray &name) const
{
    parseParameters();
    const QList<QByteArray> values = m_parameters.values(name);
    // The query is parsed before the body, so with a name in both the query's value wins.
    return values.isEmpty() ? QByteArray() : values.last();
}

QMultiMap<QByteArray, QByteArray> HttpRequest::getParameterMap() const
{
    parseParameters();
    return m_parameters;
}

QByteArray HttpRequest::urlDecode(const QByteArray &text)
{
    QByteArray decoded;
    decoded.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '+') {
            decoded.append(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text.at(i + 1)) >= 0 &&
                   hexValue(text.at(i + 2)) >= 0) {
            // For "%2F" this gives 2 * 16 + 15 = 47, a slash. A "%" without two hexadecimal digits
            // after it is copied as it stands.
            decoded.append(char(hexValue(text.at(i + 1)) * 16 + hexValue(text.at(i + 2))));
            i += 2;
        } else {
            decoded.append(c);
        }
    }
    return decoded;
}

void HttpRequest::setTarget(const QByteArray &target)
{
    m_target = target;
    const int question = target.indexOf('?');
    // Split before decoding, so an encoded "%3F" stays in the path instead of starting the query.
    m_path = urlDecode(question < 0 ? target : target.left(question));
    m_query = question < 0 ? QByteArray() : target.mid(question + 1);
    m_parametersParsed = false;
}

void HttpRequest::addHeader(const QByteArray &name, const QByteArray &value)
{
    m_headers.insert(name.toLower(), value);
}

void HttpRequest::setBody(const QByteArray &body)
{
    m_body = body;
    m_parametersParsed = false;
}

void HttpRequest::parseParameters() const
{
    // A content type or parameter limit set after the first lookup has no effect until setTarget
    // or setBody resets the flag.
    if (m_parametersParsed)
        return;
    m_parametersParsed = true;
    m_parameters.clear();
    addParameters(m_query);
    if (getHeader("content-type").toLower().startsWith("application/x-www-form-urlencoded"))
        addParameters(m_body);
}

// Walks the text in place: splitting it first would make one array per piece, however many.
void HttpRequest::addParameters(const QByteArray &encoded) const
{
    int start = 0;
    // The limit counts the whole map, so query and form share it. "a=1&&b" stores a as 1 and b as
    // empty; the empty piece between them is skipped and does not count.
    while (start <= encoded.size() && m_parameters.size() < m_parameterLimit) {
        int end = encoded.indexOf('&', start);
        if (end < 0)
            end = encoded.size();
        if (end > start) {
            const QByteArray piece = encoded.mid(start, end - start);
            const int equals = piece.indexOf('=');
            const QByteArray name = equals < 0 ? piece : piece.left(equals);
            const QByteArray value = equals < 0 ? QByteArray() : piece.mid(equals + 1);
            m_parameters.insert(urlDecode(name), urlDecode(value));
        }
        start = end + 1;
    }
}
