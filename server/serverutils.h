#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Small file, text and URL helpers of the command server. The toolkit has like helpers, but
// this shared library links only Qt, so a host does not pull in the toolkit's widgets and
// OpenCV; the reply time form also differs from TextHelper's file-name form.
//
// Threading: pure functions (createIfNotExists touches only the file system); any thread.
namespace ServerUtils {

// The folder with exactly one trailing "/".
QString folderSlash(const QString &folder);
bool createIfNotExists(const QString &folder);
// The query items of a request target ("path?a=1&b=2"), names and values percent-decoded with
// "+" as a space; a later item with the same name replaces an earlier one.
QMap<QString, QString> parseUrl(const QByteArray &target);
QByteArray base64DecodeAsBytes(const QString &text);
// The local time of a reply: "yyyy.MM.dd-hh.mm.ss.zzz".
QString dateTimeFileString();
// Each item between before and after, joined with the separator.
QString join(const QStringList &items, const QString &separator, const QString &before,
             const QString &after);

} // namespace ServerUtils
