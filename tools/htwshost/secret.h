#pragma once

#include "htwscommand.h"

// Runs like any command but stays out of the reference page.
class Secret : public HTWSCommand
{
    Q_OBJECT
public:
    using HTWSCommand::HTWSCommand;
    bool isSecret() const override { return true; }
    bool processCommand(Referrer referrer, QJsonObject &result,
                        QMap<QString, QString> &args) override;
    QString getDescription() const override { return QStringLiteral("hidden"); }
};
