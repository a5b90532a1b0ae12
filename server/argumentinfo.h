#pragma once

#include "sorvex_server_export.h"

#include <QString>

// A name and its description, for the description maps of a command.
class SORVEX_SERVER_EXPORT ArgumentInfo
{
public:
    ArgumentInfo(const QString &name, const QString &description);
    ArgumentInfo(const ArgumentInfo &) = default;
    ArgumentInfo(ArgumentInfo &&) = default;
    ArgumentInfo &operator=(const ArgumentInfo &) = default;
    ArgumentInfo &operator=(ArgumentInfo &&) = default;

    QString name;
    QString description;
};
