// A host of the command server, started by the tests and the bench as a separate process:
//   sorvex-htws-host [--http PORT] [--ws PORT] --folder DIR [--template FILE]
// A port left out (or 0) is any free port, chosen by the host. Prints
// "listening http=H ws=W" (0 for a side that could not bind) once both sides are up; without
// a folder it serves nothing and ends with exit code 2.

#include "apiactionhandler.h"
#include "echo.h"
#include "fail.h"
#include "folder.h"
#include "help.h"
#include "htwscommandcategory.h"
#include "htwsserver.h"
#include "khttpserver.h"
#include "rawecho.h"
#include "secret.h"
#include "slow.h"
#include "terminationsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTextStream>

#include <memory>

namespace {

// A port that is free now. Another process may take it before the server binds it, so a
// failed bind on a port chosen here is tried again with another one.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

constexpr int kBindAttempts = 50;

// The commands and their categories; they outlive every server made for them.
struct Catalogue
{
    HTWSCommandCategory timing { QStringLiteral("Timing"),
                                 QStringLiteral("Commands that <b>wait</b>") };
    HTWSCommandCategory basics { QStringLiteral("Basics"),
                                 QStringLiteral("Simple commands of version $version"),
                                 { &timing } };
    HTWSCommandCategory files { QStringLiteral("Files"), QString() };
    Echo echo { nullptr, &basics };
    Slow slow { nullptr, &timing };
    Secret secret { nullptr, &basics };
    Folder folder { nullptr, &files };
    Fail fail;
};

// A server with the catalogue, started. Each side binds the port asked for, or, when that is
// 0, a free port, with another try while binding a chosen port fails. A side that cannot bind
// is left closed and reported by the caller.
std::unique_ptr<HTWSServer> serve(int http, int ws, const QString &folder, Catalogue *catalogue)
{
    std::unique_ptr<HTWSServer> server;
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        server = std::make_unique<HTWSServer>(http ? http : freePort(), ws ? ws : freePort(),
                                              folder, QStringLiteral("sorvex-htws-host"));
        if (!http && !server->httpServer->isListening())
            continue;
        // The help command belongs to its server and ends with it.
        auto *help = new Help(server.get(), server.get(), &catalogue->basics);
        server->categories = { &catalogue->basics, &catalogue->files };
        server->commands = { help,
                             &catalogue->echo,
                             &catalogue->slow,
                             &catalogue->secret,
                             &catalogue->folder,
                             &catalogue->fail };
        server->updateCommandReference();
        server->start();
        if (ws || server->listeningWebSocketPort() != 0)
            break;
    }
    return server;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TerminationSignals::install(&app);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    QCommandLineParser parser;
    parser.addOption({ "http", "HTTP port (0: any free port)", "port", "0" });
    parser.addOption({ "ws", "WebSocket port (0: any free port)", "port", "0" });
    parser.addOption({ "folder", "served folder", "folder" });
    parser.addOption({ "template", "reference page template", "file" });
    parser.process(app);
    const QString folder = parser.value("folder");
    // An empty folder would be created as nothing and served as the file system's root.
    if (folder.isEmpty()) {
        QTextStream(stderr) << "sorvex-htws-host: --folder DIR is required" << Qt::endl;
        return 2;
    }

    Catalogue catalogue;
    std::unique_ptr<HTWSServer> server =
        serve(parser.value("http").toInt(), parser.value("ws").toInt(), folder, &catalogue);

    // Made once the ports are known: the reference page shows the HTTP port.
    RawEcho rawEcho;
    APIActionHandler api(parser.value("template"), server.get());
    server->httpServer->addAction(&rawEcho);
    server->httpServer->addAction(&api);

    QTextStream(stdout) << "listening http="
                        << (server->httpServer->isListening() ? server->portHTTP() : 0)
                        << " ws=" << server->listeningWebSocketPort() << Qt::endl;
    const int code = app.exec();
    // The server ends its HTTP connection threads before the handlers go.
    server.reset();
    return code;
}
