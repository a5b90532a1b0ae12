// A host of the command server, started by the tests and the bench as a separate process:
//   sorvex-htws-host --http PORT --ws PORT --folder DIR [--template FILE]
// Prints "listening http=H ws=W" (0 for a side that could not bind) once both sides are up.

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

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    QCommandLineParser parser;
    parser.addOption({ "http", "HTTP port", "port" });
    parser.addOption({ "ws", "WebSocket port", "port" });
    parser.addOption({ "folder", "served folder", "folder" });
    parser.addOption({ "template", "reference page template", "file" });
    parser.process(app);

    HTWSServer server(parser.value("http").toInt(), parser.value("ws").toInt(),
                      parser.value("folder"), QStringLiteral("sorvex-htws-host"));

    HTWSCommandCategory timing(QStringLiteral("Timing"),
                               QStringLiteral("Commands that <b>wait</b>"));
    HTWSCommandCategory basics(QStringLiteral("Basics"),
                               QStringLiteral("Simple commands of version $version"), { &timing });
    HTWSCommandCategory files(QStringLiteral("Files"), QString());
    Echo echo(nullptr, &basics);
    Help help(&server, nullptr, &basics);
    Slow slow(nullptr, &timing);
    Secret secret(nullptr, &basics);
    Folder folder(nullptr, &files);
    Fail fail;
    server.categories = { &basics, &files };
    server.commands = { &help, &echo, &slow, &secret, &folder, &fail };
    server.updateCommandReference();

    RawEcho rawEcho;
    APIActionHandler api(parser.value("template"), &server);
    server.httpServer->addAction(&rawEcho);
    server.httpServer->addAction(&api);
    server.start();

    QTextStream(stdout) << "listening http="
                        << (server.httpServer->isListening() ? server.portHTTP() : 0)
                        << " ws=" << server.listeningWebSocketPort() << Qt::endl;
    return app.exec();
}
