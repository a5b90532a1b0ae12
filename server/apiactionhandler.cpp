/*
 * Builds the API reference page once, in the constructor, and answers every request with those
 * same bytes.
 */
#include "apiactionhandler.h"

#include "apireferencebuilder.h"
#include "httpresponse.h"

APIActionHandler::APIActionHandler(const QString &templateFile, HTWSServer *server)
    : RawActionHandler(QStringLiteral("api")), m_server(server)
{
    APIReferenceBuilder builder(templateFile, server);
    m_page = builder.build().toUtf8();
}

bool APIActionHandler::action(QMap<QString, QString> &args, QByteArray &body,
                              HttpResponse &response)
{
    Q_UNUSED(args)
    Q_UNUSED(body)
    response.setHeader("Content-Type", "text/html; charset=UTF-8");
    // m_page is already UTF-8, so size() counts bytes, as Content-Length requires, not characters.
    response.setHeader("Content-Length", qint64(m_page.size()));
    response.write(m_page, true);
    return true;
}
