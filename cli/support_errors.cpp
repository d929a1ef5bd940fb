// The error lines every command prints.
#include <iostream>

#include "cli/command.h"
#include "model/texts.h"

namespace orvane::cli {

int UsageError(const std::string& message)
{
    std::cerr << "orvane-cli: " << message << "\nTry 'orvane-cli --help'.\n";
    return 2;
}

int ResultError(const std::string& what, int code)
{
    // The empty reason makes the longer form leave out the brackets.
    return ResultError(what, code, std::string());
}

int ResultError(const std::string& what, int code, const std::string& reason)
{
    // The code's text is asked for in English whatever the user's language, and the number stands
    // before it.
    std::cerr << "orvane-cli: " << what << ": " << code << " " << ResultText(code, kLcidEnglish);
    if (!reason.empty())
        std::cerr << " (" << reason << ")";
    std::cerr << "\n";
    return 1;
}

} // namespace orvane::cli
