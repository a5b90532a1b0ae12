#include "benchregistry.h"

BenchRegistry::Entry::Entry(const char *name, const char *usage, Command command)
{
    table()[name] = { usage, std::move(command) };
}

const std::map<std::string, std::pair<std::string, BenchRegistry::Command>> &
BenchRegistry::commands()
{
    return table();
}

std::map<std::string, std::pair<std::string, BenchRegistry::Command>> &BenchRegistry::table()
{
    // Function-local so that entries defined in other files can register during static
    // initialisation in any order.
    static std::map<std::string, std::pair<std::string, Command>> entries;
    return entries;
}
