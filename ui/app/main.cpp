/*
 * Answers the help and version switches itself and hands all other command lines unchanged to
 * RunProgram, whose result becomes the exit code.
 */
#include <cstdio>
#include <cstring>

#include "automation/start.h"
#include "orvane_version.h"

namespace {

// Written with fputs, which adds no newline, so the last line has to end with its own.
constexpr const char* kUsage =
    "Usage: orvane [SETTINGS.ini]\n"
    "       orvane --automation | --embedding\n"
    "       orvane [--automation] --scpi [ADDRESS:]PORT [--scpi-allow NETWORKS]\n"
    "       orvane --regserver | --register\n"
    "       orvane --unregserver | --unregister\n"
    "\n"
    "The desktop program of Orvane, a multi-channel function and arbitrary\n"
    "waveform generator, and its automation server on the D-Bus session bus\n"
    "(org.orvane.Orvane).\n"
    "\n"
    "  SETTINGS.ini               open this settings file, as File > Open does\n"
    "  --automation, --embedding  start hidden for automation clients (as the bus\n"
    "                             starts it); end with the last document\n"
    "  --scpi [ADDRESS:]PORT      serve each board as an SCPI network instrument:\n"
    "                             raw socket on PORT (+1, +2 for the next boards)\n"
    "                             and VXI-11; ADDRESS defaults to 127.0.0.1\n"
    "  --scpi-allow NETWORKS      client networks let in (\"192.168.1.0/24, ::1\");\n"
    "                             without it loopback clients only\n"
    "  --regserver, --register    register for D-Bus activation, then exit\n"
    "  --unregserver, --unregister\n"
    "                             remove that registration, then exit\n"
    "  --version                  print the version, then exit\n"
    "  --help                     print this help, then exit\n"
    "\n"
    "Switches may also start with - or /, in any case. See orvane(1).\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        // An exact, case-sensitive match at any position: `orvane --scpi 5025 --help` prints the
        // help and starts nothing. Other spellings, such as /HELP, are left to RunProgram.
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The first match from the left wins: `--version --help` prints the version and not the
        // help.
        if (!std::strcmp(argv[i], "--version")) {
            // ORVANE_VERSION_TEXT has to be a string literal, since it is joined to the prefix at
            // compile time; puts adds the newline.
            std::puts("orvane " ORVANE_VERSION_TEXT);
            return 0;
        }
    }
    return orvane::automation::RunProgram(argc, argv);
}
