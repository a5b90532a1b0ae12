#include "recstubserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

// Usage: sorvex-recstub [--port N]
// Prints "PORT <n>" once it listens on 127.0.0.1, then "PATH <target>" per request.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption("port", "Port to listen on (0: a free one).", "port", "0");
    parser.addOption(portOption);
    parser.process(app);
    RecStubServer server;
    if (!server.listen(QHostAddress::LocalHost, parser.value(portOption).toUShort())) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("PORT %d\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}
