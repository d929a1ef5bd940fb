// The network instrument's transports together: the raw socket and VXI-11
// over one set of instruments, with one session limit and one allow-list.
// Each transport serves on a thread of its own; Start and Stop belong to the
// thread that owns the Server.
#pragma once

#include <memory>
#include <string>

#include "net/config.h"
#include "net/raw_server.h"
#include "net/sockets.h"
#include "net/vxi11_server.h"
#include "scpi/link.h"

namespace orvane::net {

class Server {
  public:
    Server(const Config& config, scpi::Instruments& instruments);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Checks the configuration and starts the transports it asks for; false
    // with the reason, nothing left running.
    bool Start(std::string& error);
    void Stop();

    RawServer& Raw() { return raw_; }
    Vxi11Server& Vxi11() { return vxi11_; }
    // What a server that runs wants its user to know (an rpcbind
    // registration that failed); empty when nothing.
    std::string Warning() const;
    // One line per listener, for the log: "raw socket DAC000 127.0.0.1:5025", ...
    std::string Describe(scpi::Instruments& instruments) const;

  private:
    const Config config_;
    scpi::Instruments& instruments_;
    SessionCount sessions_;
    RawServer raw_;
    Vxi11Server vxi11_;
    bool running_ = false;
};

} // namespace orvane::net
