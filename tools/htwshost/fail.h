/*
 * Declares a command with one override, whose return value is false on every call.
 */
#pragma once

#include "htwscommand.h"

// Always fails, with a reason.
class Fail : public HTWSCommand
{
    Q_OBJECT
public:
    using HTWSCommand::HTWSCommand;
    bool processCommand(Referrer referrer, QJsonObject &result,
                        QMap<QString, QString> &args) override;
};
