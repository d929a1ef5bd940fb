// Sub-commands of orvane-cli register themselves here, one source file each.
#pragma once

#include <string>
#include <vector>

namespace orvane::cli {

struct Command {
    const char* name;
    const char* usage;                                // one line: "info SETTINGS.ini"
    const char* summary;                              // one line for the command list
    int order;                                        // position in the command list
    int (*run)(const std::vector<std::string>& args); // args after the command name
    const char* help;                                 // full help text of the command
};

bool RegisterCommand(const Command& command);

// Prints "orvane-cli: <message>" to stderr and answers 2 (bad usage).
int UsageError(const std::string& message);
// Prints "orvane-cli: <what>: <code> <English text of the code>" and answers 1.
int ResultError(const std::string& what, int code);
// ResultError followed by the system's reason, when there is one.
int ResultError(const std::string& what, int code, const std::string& reason);

} // namespace orvane::cli

#define ORVANE_CLI_COMMAND(var, ...)                                                                         \
    static const bool var = ::orvane::cli::RegisterCommand(::orvane::cli::Command{__VA_ARGS__})
