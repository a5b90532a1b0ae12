#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files and folders.
//
// Threading: every function is safe from any thread (no shared state).
class FileUtilities
{
public:
    // The folder path with "/" separators and exactly one trailing "/". An empty path stays
    // empty, so that appending a name to it never turns into a path from the root.
    static QString FolderSlash(const QString &folder);
    // Creates the folder and its missing parents. True when it exists afterwards.
    static bool createIfNotExists(const QString &folder);
    // The files under folder whose suffix (after the last dot) is one of types, compared
    // without regard to case ("mp4", ".mp4" and "*.mp4" all name the same type). With
    // recursive, subfolders are searched too (symbolic links to folders are not followed);
    // with fullPaths the paths are absolute, otherwise relative to folder. Sorted.
    static QStringList getFilesOfTypes(const QString &folder, const QStringList &types,
                                       bool recursive = true, bool fullPaths = true);
    // Deletes everything inside folder and keeps the folder. Refuses (false, nothing
    // deleted) an empty path, the root, the home folder, a path ending in "." or "..", and
    // a symbolic link; symbolic links inside are removed, never followed. True when the
    // folder is empty or missing afterwards.
    static bool clearFolder(const QString &folder);
    // The same for the folder called name inside parent. An empty name, or one with a
    // separator, "." or "..", is refused: it would name parent itself or something else.
    static bool clearFolder(const QString &parent, const QString &name);
    // Deletes the folder called name inside parent with everything in it, with the guards
    // of clearFolder (parent, name).
    static bool removeFolder(const QString &parent, const QString &name);
    // Bytes of base64 text; also takes a data URL ("data:image/png;base64,...") and text
    // broken into lines.
    static QByteArray base64_decode_as_bytes(const QString &text);

    // The user's writable documents and movies folders (QStandardPaths), the home folder's
    // "Documents" and "Videos" when the platform names none. Without a trailing "/".
    static QString documentsFolder();
    static QString moviesFolder();

    // True when name names one entry of a folder: not empty, not "." or "..", without "/"
    // or "\", and without spaces at either end.
    static bool isPlainName(const QString &name);
    // The path of name inside parent, or empty when name is not a single plain name.
    static QString childPath(const QString &parent, const QString &name);
};
