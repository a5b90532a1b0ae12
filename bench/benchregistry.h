#pragma once

#include <QStringList>

#include <functional>
#include <map>
#include <string>

// The subcommands of sorvex-bench. Each bench_<name>.cpp defines one static
// BenchRegistry::Entry; main() looks the first argument up here.
class BenchRegistry
{
public:
    using Command = std::function<int(const QStringList &args)>;

    struct Entry
    {
        Entry(const char *name, const char *usage, Command command);
    };

    static const std::map<std::string, std::pair<std::string, Command>> &commands();

private:
    static std::map<std::string, std::pair<std::string, Command>> &table();
};
