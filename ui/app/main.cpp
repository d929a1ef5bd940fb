#include <cstdio>
#include <cstring>

#include "automation/start.h"
#include "orvane_version.h"

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that it needs no display.
    if (argc == 2 && !std::strcmp(argv[1], "--version")) {
        std::puts("orvane " ORVANE_VERSION_TEXT);
        return 0;
    }
    return orvane::automation::RunProgram(argc, argv);
}
