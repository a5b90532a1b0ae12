/*
 * Turns the command line into a mode, an error status and a reply folder, starts the server and
 * runs the event loop. The PORT line comes after a successful listen, so a parent process can wait
 * for it before connecting. A failed listen goes to standard error with exit code 1.
 */
#include "etstubserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

// Usage: sorvex-etstub [--port N] [--hang | --error CODE] [--replies DIR]
// Prints "PORT <n>" once it listens on 127.0.0.1, then "PATH <target>" per request.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption("port", "Port to listen on (0: a free one).", "port", "0");
    const QCommandLineOption hangOption("hang", "Read requests and never answer them.");
    const QCommandLineOption errorOption("error", "Answer every request with this HTTP status.",
                                         "status");
    const QCommandLineOption repliesOption(
        "replies", "Folder whose file <request name> replaces that reply's body.", "folder");
    parser.addOptions({ portOption, hangOption, errorOption, repliesOption });
    parser.process(app);

    EtStubServer::Mode mode = EtStubServer::Mode::Normal;
    // Hang wins when both options are given.
    if (parser.isSet(hangOption))
        mode = EtStubServer::Mode::Hang;
    else if (parser.isSet(errorOption))
        mode = EtStubServer::Mode::Error;
    const int errorCode = parser.value(errorOption).toInt();
    // A missing or non-numeric status parses as 0 and becomes 500, as does anything below 400; 404
    // stays 404.
    EtStubServer server(mode, errorCode >= 400 ? errorCode : 500, parser.value(repliesOption));
    if (!server.listen(QHostAddress::LocalHost, parser.value(portOption).toUShort())) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("PORT %d\n", server.serverPort());
    // Without the flush, the line could sit in the buffer while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
