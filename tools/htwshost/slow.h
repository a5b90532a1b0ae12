#pragma once

#include "htwscommand.h"

// Sleeps "ms" milliseconds (200 unless given, at most 5000), then succeeds.
class Slow : public HTWSCommand
{
    Q_OBJECT
public:
    using HTWSCommand::HTWSCommand;
    bool processCommand(Referrer referrer, QJsonObject &result,
                        QMap<QString, QString> &args) override;
    QString getDescription() const override;
    QMap<QString, QString> getArgumentDescriptions() const override;
};
