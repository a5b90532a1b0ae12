/*
 * Looks up one of two accepted arguments and reports which one was used and its value. For an HTTP
 * request with "download", the reply also carries that value as file content and file name.
 */
#include "folder.h"

bool Folder::processCommand(Referrer referrer, QJsonObject &result, QMap<QString, QString> &args)
{
    QString found;
    const QVariant value = getAnyArgumentOrErrorIfNeeded(
        { QStringLiteral("path"), QStringLiteral("folder") }, found, result, args);
    // The helper also receives the reply object, so nothing more is added here.
    if (!value.isValid())
        return false;
    result.insert(QStringLiteral("found"), found);
    result.insert(QStringLiteral("value"), value.toString());
    // Only the presence of "download" counts, not its value. The content is the argument's own
    // text, no file is read: "abc" becomes "YWJj".
    if (referrer == HttpReferrer && args.contains(QStringLiteral("download"))) {
        result.insert(QStringLiteral("asfile"),
                      QString::fromLatin1(value.toString().toUtf8().toBase64()));
        result.insert(QStringLiteral("filename"), value.toString());
    }
    return true;
}

QString Folder::getDescription() const
{
    return QStringLiteral("Reports the path or folder it was given");
}

QMap<QString, QString> Folder::getArgumentDescriptions() const
{
    return createArgs({ { QStringLiteral("path"), QStringLiteral("a path") },
                        { QStringLiteral("folder"), QStringLiteral("or a folder") } });
}

QMap<QString, QString> Folder::getReturnsDescriptions() const
{
    return createArgs({ { QStringLiteral("found"), QStringLiteral("which argument was used") },
                        { QStringLiteral("value"), QStringLiteral("its value") } });
}
