// The raw socket transport: newline-terminated SCPI over TCP, one listener
// per board (the base port plus the board's list position), every client on
// one thread that polls them all.
//
// Bytes go to the client's Link as they arrive and its answers go back as
// soon as the socket takes them. A client is dropped, the others going on,
// when its Link refuses its input, when more than max_unread_bytes of
// answers wait for it, or when it takes none of them for stall_seconds;
// clients beyond the session limit or outside the allow-list are closed as
// soon as they are accepted.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/config.h"
#include "net/sockets.h"
#include "scpi/link.h"

namespace orvane::net {

class RawServer {
  public:
    RawServer(const Config& config, scpi::Instruments& instruments, SessionCount& sessions);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    // Listens for every board and starts serving; false with the reason.
    bool Start(std::string& error);
    // Closes every client (their Links go) and the listeners.
    void Stop();

    size_t Boards() const { return listeners_.size(); }
    uint16_t Port(size_t board) const { return board < ports_.size() ? ports_[board] : 0; }

    // Clients served now, and the connections refused or dropped so far.
    size_t Clients() const { return clients_open_.load(); }
    uint64_t Refused() const { return refused_.load(); }
    uint64_t Dropped() const { return dropped_.load(); }

  private:
    struct Client;
    void Run();
    void Accept(size_t board);
    void Read(Client& client, char* buffer, size_t size);
    void Collect(Client& client);
    void Flush(Client& client);
    void Drop(Client& client);

    const Config config_;
    const std::vector<Network> allowed_;
    scpi::Instruments& instruments_;
    SessionCount& sessions_;
    std::vector<Fd> listeners_;
    std::vector<uint16_t> ports_;
    std::vector<std::unique_ptr<Client>> clients_;
    Wakeup wakeup_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::atomic<size_t> clients_open_{0};
    std::atomic<uint64_t> refused_{0};
    std::atomic<uint64_t> dropped_{0};
};

} // namespace orvane::net
