#pragma once

#include "htwscommand.h"

// Takes "path" or "folder"; with "download" (over HTTP) sends the value back as a file named
// after it.
class Folder : public HTWSCommand
{
    Q_OBJECT
public:
    using HTWSCommand::HTWSCommand;
    bool processCommand(Referrer referrer, QJsonObject &result,
                        QMap<QString, QString> &args) override;
    QString getDescription() const override;
    QMap<QString, QString> getArgumentDescriptions() const override;
    QMap<QString, QString> getReturnsDescriptions() const override;
};
