// libFuzzer target: the first byte picks the command message parser or the static-path
// resolver; the rest is the message or the decoded request path.

#include "htwsmessage.h"
#include "staticpathresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// A served folder with a file, a sub folder and links that lead out of it.
struct Folder
{
    Folder()
    {
        QDir root(dir.path());
        root.mkpath("www/sub");
        root.mkpath("outside");
        QFile(root.filePath("www/index.html")).open(QIODevice::WriteOnly);
        QFile(root.filePath("www/sub/a.txt")).open(QIODevice::WriteOnly);
        QFile(root.filePath("outside/secret.txt")).open(QIODevice::WriteOnly);
        QFile::link(root.filePath("outside/secret.txt"), root.filePath("www/out.txt"));
        QFile::link(root.filePath("outside"), root.filePath("www/outdir"));
        served = QFileInfo(root.filePath("www")).canonicalFilePath();
    }
    QTemporaryDir dir;
    QString served;
};

void checkResolver(const QString &path)
{
    static Folder folder;
    const QString resolved = StaticPathResolver::resolve(folder.served + '/', path);
    if (resolved.isEmpty() || resolved.startsWith(QLatin1String(":/")))
        return;
    // Whatever the input, a served file lies inside the folder.
    if (!resolved.startsWith(folder.served + '/') ||
        QFileInfo(resolved).canonicalFilePath() != resolved)
        std::abort();
}

void checkMessage(const QString &message)
{
    QMap<QString, QString> args;
    QString jsonError;
    const QString command = HTWSMessage::parse(message, &args, &jsonError);
    if (!jsonError.isEmpty() && (!command.isEmpty() || !args.isEmpty()))
        std::abort();
    if (!message.startsWith('{') && !command.isEmpty() && !message.startsWith(command))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (data[0] & 1)
        checkResolver(text);
    else
        checkMessage(text);
    return 0;
}
