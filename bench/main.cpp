/*
 * Runs one bench command: the first argument picks it from the registry, the remaining ones are
 * passed on, and its result becomes the exit status. Without a known command it prints the usage
 * lines and returns 2.
 */
#include "benchregistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstring>
#include <memory>

namespace {

int usage()
{
    QTextStream err(stderr);
    err << "usage: sorvex-bench COMMAND [ARGS...]\n";
    for (const auto &command : BenchRegistry::commands())
        err << "  " << QString::fromStdString(command.second.first) << "\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // The commands that build widgets need a GUI application; they run headless.
    const bool widgets = argc > 1 &&
        (qstrcmp(argv[1], "panel") == 0 || qstrcmp(argv[1], "open") == 0 ||
         qstrcmp(argv[1], "camera") == 0 || qstrcmp(argv[1], "batch") == 0 ||
         qstrcmp(argv[1], "tabs") == 0 || qstrcmp(argv[1], "chooser") == 0);
    // Must come before the application object is built, which chooses its platform plugin then; a
    // value already set is kept.
    if (widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(widgets ? new QApplication(argc, argv)
                                                  : new QCoreApplication(argc, argv));
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const auto &commands = BenchRegistry::commands();
    const auto found = commands.find(args.first().toStdString());
    if (found == commands.end())
        return usage();
    // The command sees only its own arguments: "tabs a b" arrives as a, b.
    args.removeFirst();
    return found->second.second(args);
}
