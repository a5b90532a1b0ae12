#pragma once

#include <QString>

// Turns the decoded path of a static-file request into the file to serve.
//
// A path that begins with ":/" names a built-in resource. Any other path must name a regular
// file inside the folder: ".." segments, absolute paths, drive letters and NUL bytes are
// refused, and the file's real location (symbolic links resolved) must lie inside the folder's
// real location, so neither encoding tricks nor links lead out of it.
//
// Threading: stateless; any thread.
class StaticPathResolver
{
public:
    // The file to open, or an empty text when the path is refused or names no readable file.
    static QString resolve(const QString &folder, const QString &path);
    // The purely textual checks, without the file system.
    static bool isSafeRelative(const QString &relative);
};
