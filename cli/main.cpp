/*
 * Finds the command named by the first argument and runs it, answering help and version itself.
 * Commands enter the registry through RegisterCommand while static variables are initialised,
 * before main starts. main then searches it by name, passes on the arguments after the name and
 * returns the command's answer as the exit code.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "cli/command.h"
#include "orvane_version.h"

namespace orvane::cli {
namespace {
std::vector<Command>& Registry()
{
    // Made on the first call, so it is ready for a registration whatever order the source files
    // are initialised in.
    static std::vector<Command> commands;
    return commands;
}

void PrintHelp()
{
    // Sorted as a copy by each command's order number, since registration order is not fixed
    // across source files.
    std::vector<Command> commands = Registry();
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return a.order < b.order; });
    std::cout << "Usage: orvane-cli COMMAND [OPTIONS] ARGS...\n"
                 "       orvane-cli --version | --help\n\n"
                 "Headless front end of Orvane: loads set-ups, computes their output, writes files\n"
                 "and drives the device. Exit code 0 on success, 1 on failure, 2 on bad usage.\n\n"
                 "Commands:\n";
    for (const Command& c : commands)
        std::printf("  %-9s %s\n", c.name, c.summary);
    std::cout << "\nRun 'orvane-cli COMMAND --help' for the options of a command.\n";
}
} // namespace

bool RegisterCommand(const Command& command)
{
    Registry().push_back(command);
    return true;
}

} // namespace orvane::cli

int main(int argc, char** argv)
{
    using namespace orvane::cli;
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        PrintHelp();
        // Running with no arguments prints the same help but counts as bad usage.
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::cout << "orvane-cli " ORVANE_VERSION_TEXT "\n";
        return 0;
    }
    const std::string name = argv[1];
    for (const Command& c : Registry()) {
        if (name != c.name)
            continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        // Looked for before the command runs, so "png --help" needs no operands.
        if (std::find_if(args.begin(), args.end(),
                         [](const std::string& a) { return a == "--help" || a == "-h"; }) != args.end()) {
            std::cout << "Usage: orvane-cli " << c.usage << "\n\n" << c.help;
            return 0;
        }
        return c.run(args);
    }
    return UsageError("unknown command '" + name + "'");
}
