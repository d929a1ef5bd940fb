// Small pieces the transports share: owned descriptors, listeners, accepting
// with the allow-list and the session limit, the wake-up descriptor of a
// poll loop, and the session count both transports draw from.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "net/config.h"

namespace orvane::net {

using Clock = std::chrono::steady_clock;

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset();

  private:
    int fd_ = -1;
};

// Sessions open at once, shared by the raw socket and VXI-11.
class SessionCount {
  public:
    explicit SessionCount(size_t max) : max_(max) {}
    bool TryAcquire();
    void Release() { open_.fetch_sub(1); }
    size_t Open() const { return open_.load(); }

  private:
    const size_t max_;
    std::atomic<size_t> open_{0};
};

// A non-blocking TCP listener on `address`:`port` (0: the system chooses).
// Invalid with the reason in `error`.
Fd Listen(const Address& address, uint16_t port, std::string& error);
uint16_t LocalPort(int fd);

struct Peer {
    Address address;
    uint16_t port = 0;
    std::string Text() const; // "127.0.0.1:40000", "[::1]:40000"
};

// Accepts one waiting connection, non-blocking and close-on-exec. Invalid
// when none waits (or accepting failed).
Fd AcceptOne(int listener, Peer& peer);

// Sets TCP_NODELAY: answers go out as soon as they are written.
void NoDelay(int fd);

// An eventfd that makes a poll loop look at its stop flag.
class Wakeup {
  public:
    Wakeup();
    bool Valid() const { return fd_.Valid(); }
    int Get() const { return fd_.Get(); }
    void Signal();
    void Drain();

  private:
    Fd fd_;
};

// Writes as much of `out` (from `offset`) as the socket takes now; false when
// the connection is broken. `offset` moves on; `out` is compacted when it
// has been sent.
bool SendSome(int fd, std::string& out, size_t& offset, bool& progressed);

// Milliseconds from now to `deadline`, at least 0, at most `cap`.
int MillisUntil(Clock::time_point deadline, int cap);

} // namespace orvane::net
