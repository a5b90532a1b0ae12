#pragma once

#include "htwscommand.h"

// Answers with its arguments (and the size and text of a body).
class Echo : public HTWSCommand
{
    Q_OBJECT
public:
    using HTWSCommand::HTWSCommand;
    bool processCommand(Referrer referrer, QJsonObject &result,
                        QMap<QString, QString> &args) override;
    bool processCommandWithBody(Referrer referrer, QJsonObject &result,
                                QMap<QString, QString> &args, QByteArray &body) override;
    QString getDescription() const override;
    QMap<QString, QString> getArgumentDescriptions() const override;
    QMap<QString, QString> getReturnsDescriptions() const override;
};
