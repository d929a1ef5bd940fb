/* Preloaded into the server by the tests: records the board calls that start
 * and end an output (DacStartAo, DacStopAo, DacExit), one line each, in the
 * file ORVANE_BOARD_CALLS names, and passes every call on to the board. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef int32_t (*BoardCall)(int16_t);

static void Note(const char* name, int16_t id)
{
    const char* path = getenv("ORVANE_BOARD_CALLS");
    if (!path)
        return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char line[64];
    const int n = snprintf(line, sizeof line, "%s %d\n", name, id);
    if (n > 0)
        (void)!write(fd, line, (size_t)n);
    close(fd);
}

#define PASS_ON(name)                                                                                        \
    int32_t name(int16_t id)                                                                                 \
    {                                                                                                        \
        static BoardCall next;                                                                               \
        if (!next)                                                                                           \
            next = (BoardCall)dlsym(RTLD_NEXT, #name);                                                       \
        Note(#name, id);                                                                                     \
        return next ? next(id) : -1;                                                                         \
    }

PASS_ON(DacStartAo)
PASS_ON(DacStopAo)
PASS_ON(DacExit)
