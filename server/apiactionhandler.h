#pragma once

#include "sorvex_server_export.h"

#include "rawactionhandler.h"

class HTWSServer;

// The raw handler "api": serves the command reference page, built once at construction.
//
// Threading: construct it after the server's commands are complete, before serving; action
// only reads the stored page and may run on several connection threads at once.
class SORVEX_SERVER_EXPORT APIActionHandler : public RawActionHandler
{
    Q_OBJECT
public:
    APIActionHandler(const QString &templateFile, HTWSServer *server);
    bool action(QMap<QString, QString> &args, QByteArray &body, HttpResponse &response) override;

private:
    HTWSServer *m_server = nullptr;
    QByteArray m_page;
};
