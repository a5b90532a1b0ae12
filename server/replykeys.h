#pragma once

#include <QString>

// The two reply keys that the server, the command base and every command share.
inline const QString kReplyError = QStringLiteral("error");
inline const QString kReplyResult = QStringLiteral("result");
