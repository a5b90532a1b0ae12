#include "benchregistry.h"

#include <QCoreApplication>
#include <QTextStream>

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
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const auto &commands = BenchRegistry::commands();
    const auto found = commands.find(args.first().toStdString());
    if (found == commands.end())
        return usage();
    args.removeFirst();
    return found->second.second(args);
}
