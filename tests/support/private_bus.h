// A private D-Bus session bus for tests and benchmarks: its own dbus-daemon
// with a service directory in the build tree, so that Orvane is reached by
// activation as a client reaches it, and the machine's session bus is never
// touched. Plain C++ (no Qt): usable from GoogleTest, Qt Test and benchmarks.
//
//   orvane::testing::PrivateBus bus;     // starts the daemon
//   ASSERT_TRUE(bus.Ok()) << bus.Error();
//   bus.Export();                        // DBUS_SESSION_BUS_ADDRESS for this process
//   ... connect, call org.orvane.Orvane, which D-Bus starts on first use ...
//
// An activated server gets the daemon's environment, not the caller's: the
// daemon is started with the variables of Options (by default the offscreen
// platform, a private XDG_RUNTIME_DIR, XDG_CONFIG_HOME and XDG_DATA_HOME in the
// bus's own folder) plus whatever this process has (DACDRV_CONFIG ...).
// Destroying the bus ends the daemon and every server it started.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace orvane::testing {

class PrivateBus {
  public:
    struct Options {
        // The daemon's configuration; by default the one generated in the
        // build tree, whose service directory holds Orvane's service file.
        std::string config;
        // Variables set for the daemon and so for every server it starts.
        std::vector<std::pair<std::string, std::string>> env;
        // Offscreen Qt without a display; false keeps DISPLAY (an Xvfb run).
        bool headless = true;
        // Daemon limits beside those of `config` (name, value), for example
        // {"max_message_size", "134217728"}.
        std::vector<std::pair<std::string, std::string>> limits;
    };

    PrivateBus();
    explicit PrivateBus(Options options);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Ok() const { return !address_.empty(); }
    const std::string& Error() const { return error_; }
    // The bus address (unix:path=...), empty when the daemon did not start.
    const std::string& Address() const { return address_; }
    // Sets DBUS_SESSION_BUS_ADDRESS of this process to the bus (and
    // DBUS_SYSTEM_BUS_ADDRESS to nothing usable).
    void Export() const;
    // The bus's own folder (config and runtime dirs live below it).
    const std::string& Folder() const { return folder_; }
    // XDG_CONFIG_HOME of the servers: write Orvane's settings here
    // (KORVEL/Orvane.conf) before the first activation.
    std::string ConfigHome() const { return folder_ + "/config"; }
    pid_t DaemonPid() const { return pid_; }

  private:
    void Start(Options options);

    std::string folder_;
    std::string address_;
    std::string error_;
    pid_t pid_ = -1;
};

} // namespace orvane::testing
