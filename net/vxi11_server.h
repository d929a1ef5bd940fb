// The VXI-11 transport: the core channel (program 0x0607AF) and the abort
// channel (0x0607B0) over TCP, announced to the system's rpcbind, served on
// one thread of their own that polls every connection.
//
// Connections are non-blocking and each assembles its RPC records in its own
// buffer, so a client that stops in the middle of a record holds up nobody;
// it is closed after stall_seconds. A record longer than max_write_bytes
// plus its headers closes its connection. A connection whose replies are not
// read stops being read itself until they are, and is closed when it takes
// none for stall_seconds. Core connections count against the session limit
// shared with the raw socket; links against max_links.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/config.h"
#include "net/sockets.h"
#include "net/vxi11_service.h"
#include "scpi/link.h"

namespace orvane::net {

class Vxi11Server {
  public:
    Vxi11Server(const Config& config, scpi::Instruments& instruments, SessionCount& sessions);
    ~Vxi11Server();
    Vxi11Server(const Vxi11Server&) = delete;
    Vxi11Server& operator=(const Vxi11Server&) = delete;

    // Listens, registers the core channel with rpcbind when configured, and
    // starts serving; false with the reason. A registration that rpcbind
    // refuses or that finds no rpcbind is no failure: the server runs, and
    // Warning() says why clients cannot look it up.
    bool Start(std::string& error);
    // Unregisters (only what this server registered), closes every
    // connection (their links go) and the listeners.
    void Stop();

    uint16_t CorePort() const { return core_port_; }
    uint16_t AbortPort() const { return abort_port_; }
    bool Registered() const { return registered_; }
    const std::string& Warning() const { return warning_; }

    size_t Connections() const { return connections_open_.load(); }
    uint64_t Refused() const { return refused_.load(); }
    uint64_t Dropped() const { return dropped_.load(); }

  private:
    struct Connection;
    void Run();
    void Accept(bool abort_channel);
    void Read(Connection& c, char* buffer, size_t size);
    void Records(Connection& c);
    void Flush(Connection& c);
    void Drop(Connection& c);
    void Close(Connection& c);
    bool Register();
    void Unregister();

    const Config config_;
    const std::vector<Network> allowed_;
    SessionCount& sessions_;
    Vxi11Service service_;
    Fd core_listener_;
    Fd abort_listener_;
    uint16_t core_port_ = 0;
    uint16_t abort_port_ = 0;
    bool registered_ = false;
    std::vector<const char*> registered_netids_;
    std::string warning_;
    std::vector<std::unique_ptr<Connection>> connections_;
    size_t abort_connections_ = 0;
    uint64_t next_connection_ = 1;
    Wakeup wakeup_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::atomic<size_t> connections_open_{0};
    std::atomic<uint64_t> refused_{0};
    std::atomic<uint64_t> dropped_{0};
};

} // namespace orvane::net
