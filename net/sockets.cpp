/*
 * Wraps the Linux socket calls the poll loops are built from. Listen makes a non-blocking
 * listener, AcceptOne takes clients from it, SendSome empties a client's output buffer, and Wakeup
 * interrupts a poll from another thread. Descriptors travel as Fd, whose destructor closes them,
 * so an early return gives back what was opened.
 */
#include "net/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane::net {

Fd& Fd::operator=(Fd&& other) noexcept
{
    // Moving onto itself must do nothing: Reset would close the descriptor that is to be kept.
    if (this != &other) {
        Reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Fd::Reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool SessionCount::TryAcquire()
{
    size_t open = open_.load();
    // A failed exchange reloads open, so the limit is checked again against the current count.
    // With max_ 2 and one open, two threads racing cannot both get in: the loser sees 2 and gets
    // false.
    while (open < max_) {
        if (open_.compare_exchange_weak(open, open + 1))
            return true;
    }
    return false;
}

Fd Listen(const Address& address, uint16_t port, std::string& error)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    int domain = AF_INET;
    if (address.family == Family::kIpv4) {
        auto* sin = reinterpret_cast<sockaddr_in*>(&storage);
        sin->sin_family = AF_INET;
        sin->sin_port = htons(port);
        std::memcpy(&sin->sin_addr, address.bytes.data(), 4);
        length = sizeof *sin;
    } else {
        auto* sin6 = reinterpret_cast<sockaddr_in6*>(&storage);
        sin6->sin6_family = AF_INET6;
        sin6->sin6_port = htons(port);
        std::memcpy(&sin6->sin6_addr, address.bytes.data(), 16);
        length = sizeof *sin6;
        domain = AF_INET6;
    }
    Fd fd(::socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        error = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    // SO_REUSEADDR lets a restarted server bind its port while connections of the previous run
    // linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (domain == AF_INET6) {
        // "[::]" takes IPv4 clients too, whatever the system's default is.
        int v6only = address.IsAny() ? 0 : 1;
        ::setsockopt(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    const std::string where =
        (address.family == Family::kIpv6 ? "[" + address.Text() + "]" : address.Text()) + ":" +
        std::to_string(port);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        error = "cannot listen on " + where + ": " + std::strerror(errno);
        return {};
    }
    if (::listen(fd.Get(), 64) != 0) {
        error = "cannot listen on " + where + ": " + std::strerror(errno);
        return {};
    }
    return fd;
}

// Tells which port the system chose when Listen was given 0; a result of 0 means the lookup
// failed.
uint16_t LocalPort(int fd)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return 0;
    if (storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

std::string Peer::Text() const
{
    Endpoint e{address, port};
    return e.Text();
}

Fd AcceptOne(int listener, Peer& peer)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    Fd fd(::accept4(listener, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.Valid())
        return {};
    peer = Peer{};
    if (storage.ss_family == AF_INET) {
        const auto* sin = reinterpret_cast<sockaddr_in*>(&storage);
        peer.address.family = Family::kIpv4;
        std::memcpy(peer.address.bytes.data(), &sin->sin_addr, 4);
        peer.port = ntohs(sin->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto* sin6 = reinterpret_cast<sockaddr_in6*>(&storage);
        peer.address.family = Family::kIpv6;
        std::memcpy(peer.address.bytes.data(), &sin6->sin6_addr, 16);
        peer.port = ntohs(sin6->sin6_port);
    } else {
        return {};
    }
    return fd;
}

void NoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void Wakeup::Signal()
{
    // The eventfd adds this to its counter, which stays readable until Drain, so a signal sent
    // before the loop reaches poll is not lost.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_.Get(), &one, sizeof one);
}

void Wakeup::Drain()
{
    uint64_t value = 0;
    // One read resets the counter to zero, however many signals came.
    [[maybe_unused]] ssize_t n = ::read(fd_.Get(), &value, sizeof value);
}

bool SendSome(int fd, std::string& out, size_t& offset, bool& progressed)
{
    progressed = false;
    while (offset < out.size()) {
        const ssize_t n = ::send(fd, out.data() + offset, out.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            offset += static_cast<size_t>(n);
            progressed = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false;
    }
    // A partly sent buffer is compacted only when over 1 MiB, and more than half of it, has gone,
    // since erasing moves the unsent tail: 2 MiB sent of 3 moves 1 MiB, while 1.2 MiB sent of 3
    // stays as it is.
    if (offset == out.size()) {
        out.clear();
        offset = 0;
    } else if (offset > (1u << 20) && offset > out.size() / 2) {
        out.erase(0, offset);
        offset = 0;
    }
    return true;
}

int MillisUntil(Clock::time_point deadline, int cap)
{
    // The cast cuts fractions off, so 1 is added: with 0.4 ms left, poll would otherwise get 0 and
    // spin until the deadline. 2.7 ms gives 3; a deadline 5 ms past gives -4, clamped to 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 0, cap));
}

} // namespace orvane::net
