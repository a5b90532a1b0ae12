/*
 * Stores a name and its description as given, without checks.
 */
#include "argumentinfo.h"

ArgumentInfo::ArgumentInfo(const QString &name, const QString &description)
    : name(name), description(description)
{ }
