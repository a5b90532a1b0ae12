#pragma once

#include "rawactionhandler.h"

// The raw handler "rawecho": writes the body (or "raw") as plain text; "decline" makes it
// leave the request to the later stages.
class RawEcho : public RawActionHandler
{
    Q_OBJECT
public:
    RawEcho();
    bool action(QMap<QString, QString> &args, QByteArray &body, HttpResponse &response) override;
};
