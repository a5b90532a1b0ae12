#pragma once

#include "sorvex_server_export.h"

#include "htwscommand.h"

class HTWSServer;

// The command "help": lists the server's commands that are not secret, in the server's order,
// each with its description and its argument and reply descriptions. With the argument
// "command" only that command is described.
//
// Threading: reads the server's command list, which does not change while serving.
class SORVEX_SERVER_EXPORT Help : public HTWSCommand
{
    Q_OBJECT
public:
    explicit Help(HTWSServer *server, QObject *parent = nullptr,
                  HTWSCommandCategory *category = nullptr);

    bool processCommand(Referrer referrer, QJsonObject &result,
                        QMap<QString, QString> &args) override;
    QString getDescription() const override;
    QMap<QString, QString> getArgumentDescriptions() const override;
    QMap<QString, QString> getReturnsDescriptions() const override;

private:
    HTWSServer *m_server = nullptr;
};
