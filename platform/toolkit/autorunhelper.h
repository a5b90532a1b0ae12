#pragma once

#include <QString>
#include <QStringList>

// Start with the system: an XDG autostart entry, ~/.config/autostart/<application>.desktop
// (the generic config location of QStandardPaths), whose Exec line starts this executable.
//
// Threading: GUI thread (it reads the application object's name and path).
class AutorunHelper
{
public:
    // True when the entry exists, is not hidden or disabled, and starts this executable.
    static bool isThisAppInAutorun();
    // Writes (true) or removes (false) the entry for this executable. True on success.
    static bool setThisAppInAutorunUsingExe(bool enabled);

    // The same for an explicit executable and entry file.
    static bool isInAutorun(const QString &entryPath, const QString &executable);
    static bool writeEntry(const QString &entryPath, const QString &executable,
                           const QString &name);
    static bool removeEntry(const QString &entryPath);

    static QString entryPath();

    // The Exec value for a program and its arguments, quoted as the Desktop Entry
    // format asks (argument quoting, "%%" for "%", then the string escapes of the
    // key file), ready to follow "Exec=".
    static QString execLine(const QStringList &arguments);
    // The reverse: the arguments an Exec value stands for (field codes other than "%%"
    // are kept as written). Empty for a malformed value (an open quote).
    static QStringList parseExecLine(const QString &value);
};
