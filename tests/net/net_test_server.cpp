// The transports in front of the fake instruments, for the tests with real
// clients (pyvisa, lxi) and for trying a client by hand:
//
//   net_test_server [--listen [ADDRESS:]PORT] [--allow NETWORKS] [--no-vxi11]
//                   [--no-rpcbind] [--vxi11-port PORT] [--boards N]
//
// Prints one line per listener and then "ready", and serves until SIGTERM or
// SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/server.h"
#include "tests/net/fake_instruments.h"

int main(int argc, char** argv)
{
    orvane::net::Config config;
    size_t boards = 2;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--listen" && value) {
            ok = orvane::net::ParseEndpoint(value, config.listen, error);
            ++i;
        } else if (arg == "--allow" && value) {
            ok = orvane::net::ParseAllowList(value, config.allow, error);
            ++i;
        } else if (arg == "--vxi11-port" && value) {
            config.vxi11_port = static_cast<uint16_t>(std::atoi(value));
            ++i;
        } else if (arg == "--boards" && value) {
            boards = static_cast<size_t>(std::atoi(value));
            ++i;
        } else if (arg == "--no-vxi11") {
            config.vxi11 = false;
        } else if (arg == "--no-rpcbind") {
            config.register_rpcbind = false;
        } else {
            ok = false;
            error = "usage: net_test_server [--listen [ADDRESS:]PORT] [--allow NETWORKS] [--no-vxi11] "
                    "[--no-rpcbind] [--vxi11-port PORT] [--boards N]";
        }
        if (!ok) {
            std::fprintf(stderr, "net_test_server: %s\n", error.c_str());
            return 2;
        }
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < boards; ++i) {
        const std::string number = std::to_string(i);
        names.push_back("DAC" + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number);
    }

    // The signals are taken by sigwait below, in this thread only: the
    // servers' threads start with them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    orvane::testing::FakeInstruments instruments(names);
    orvane::net::Server server(config, instruments);
    if (!server.Start(error)) {
        std::fprintf(stderr, "net_test_server: %s\n", error.c_str());
        return 1;
    }
    if (!server.Warning().empty())
        std::fprintf(stderr, "net_test_server: %s\n", server.Warning().c_str());
    std::printf("%sready\n", server.Describe(instruments).c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    server.Stop();
    return 0;
}
