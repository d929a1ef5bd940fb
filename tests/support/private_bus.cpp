/*
 * Runs a dbus-daemon as a child process in a process group and a temporary folder of its own.
 * Start prepares the folder and the configuration, forks, and then reads the bus address that the
 * daemon prints into a pipe; a bus without an address counts as not started. Errors are kept as
 * text instead of being thrown. The group is what the destructor works on: it ends the daemon and
 * the servers in that group together, waits for them with the help of /proc, and then removes the
 * folder.
 */
#include "tests/support/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>

namespace orvane::testing {
namespace {

// Whether a process of group `group` still runs (zombies do not count: an
// orphaned server's zombie waits for whoever reaps orphans here).
bool GroupAlive(pid_t group)
{
    // If /proc cannot be opened, the error code makes the loop empty and the answer is false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and this call; it is then skipped.
        FILE* f = std::fopen((entry.path() / "stat").c_str(), "r");
        if (!f)
            continue;
        char line[1024] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = '\0';
        // pid (comm) state ppid pgrp ...: comm may hold spaces and parentheses.
        const char* close = std::strrchr(line, ')');
        // Reading starts after the last closing parenthesis. For "42 (a) b) S 1 40" that gives
        // state S, parent 1 and group 40, although the name itself holds a parenthesis.
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (close && std::sscanf(close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == group &&
            state != 'Z' && state != 'X')
            return true;
    }
    return false;
}

} // namespace

PrivateBus::PrivateBus() : PrivateBus(Options{}) {}

PrivateBus::PrivateBus(Options options)
{
    Start(std::move(options));
}

// Each early return sets error_ and leaves address_ empty, which is what Ok() tests. The folder
// and the process id are stored as soon as they exist, so the destructor also cleans up after a
// failed start.
void PrivateBus::Start(Options options)
{
    if (options.config.empty())
        options.config = ORVANE_PRIVATE_BUS_CONFIG;
    char folder[] = "/tmp/orvane-bus.XXXXXX";
    if (!::mkdtemp(folder)) {
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    folder_ = folder;
    for (const char* sub : {"/runtime", "/config", "/data"}) {
        const std::string path = folder_ + sub;
        ::mkdir(path.c_str(), 0700);
    }
    if (!options.limits.empty()) {
        // The configuration with the limits on top.
        const std::string path = folder_ + "/bus.conf";
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            error_ = "cannot write " + path;
            return;
        }
        std::fprintf(f,
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n  <include>%s</include>\n",
                     options.config.c_str());
        for (const auto& [name, value] : options.limits)
            std::fprintf(f, "  <limit name=\"%s\">%s</limit>\n", name.c_str(), value.c_str());
        std::fprintf(f, "</busconfig>\n");
        std::fclose(f);
        options.config = path;
    }

    int pipe_fds[2];
    // Close-on-exec keeps the reading end out of the daemon. The child clears the flag on the
    // writing end only, whose number it passes in --print-address.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return;
    }
    // If the daemon cannot be executed, the child leaves through _exit, without running the
    // parent's exit handlers or flushing its copied buffers.
    if (pid == 0) {
        // A process group of its own: the servers it starts belong to it,
        // and go with it.
        ::setpgid(0, 0);
        ::setenv("XDG_RUNTIME_DIR", (folder_ + "/runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("DBUS_STARTER_ADDRESS");
        ::unsetenv("DBUS_STARTER_BUS_TYPE");
        if (options.headless) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        } else {
            ::unsetenv("QT_QPA_PLATFORM");
        }
        // Set last, so a caller's variable wins over the ones above.
        for (const auto& [name, value] : options.env)
            ::setenv(name.c_str(), value.c_str(), 1);
        const std::string config = "--config-file=" + options.config;
        const std::string print = "--print-address=" + std::to_string(pipe_fds[1]);
        ::fcntl(pipe_fds[1], F_SETFD, 0);
        ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", config.c_str(), print.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    // Parent and child both set the group, so it exists whichever of them runs first. The parent
    // then closes its writing end; otherwise a daemon that died would not show as end of file.
    pid_ = pid;
    ::close(pipe_fds[1]);

    // The daemon prints its address once it listens.
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        // Nothing within 100 ms, or an interrupted wait: back to the loop condition, which checks
        // the deadline.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        // End of file means the daemon went away before it printed a whole line, so there is no
        // need to wait out the ten seconds.
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
    const size_t eol = line.find('\n');
    if (eol == std::string::npos || eol == 0) {
        error_ = "dbus-daemon did not start (is dbus-daemon installed? config " + options.config + ")";
        return;
    }
    address_ = line.substr(0, eol);
}

PrivateBus::~PrivateBus()
{
    // Without a fork pid_ is still -1, and negating it would address process 1 instead of a group.
    if (pid_ > 0) {
        // The daemon and the servers it started share its process group.
        ::kill(-pid_, SIGTERM);
        // Reaps the daemon itself. The servers are not children of this process, so they are
        // watched through /proc, 100 times 10 ms or about a second, before SIGKILL.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Servers given a moment to leave on their own, then made to.
        for (int i = 0; i < 100 && GroupAlive(pid_); ++i)
            ::usleep(10000);
        ::kill(-pid_, SIGKILL);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

// Changes the environment of the whole process, so call it after checking Ok() and before
// connecting or starting threads that read the environment.
void PrivateBus::Export() const
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    ::unsetenv("DBUS_STARTER_ADDRESS");
    ::unsetenv("DBUS_STARTER_BUS_TYPE");
}

} // namespace orvane::testing
