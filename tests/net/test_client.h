// A plain TCP client for the transport tests: connect to loopback, send,
// read lines or bytes with a time limit, and see whether the server closed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

namespace orvane::testing {

class TestClient {
  public:
    TestClient() = default;
    explicit TestClient(uint16_t port, bool ipv6 = false) { Connect(port, ipv6); }
    TestClient(TestClient&& other) noexcept : fd_(other.fd_), in_(std::move(other.in_)) { other.fd_ = -1; }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    ~TestClient() { Close(); }

    // `receive_buffer` > 0: a receive buffer that small, set before connecting.
    bool Connect(uint16_t port, bool ipv6 = false, int receive_buffer = 0)
    {
        Close();
        const auto sized = [receive_buffer](int fd) {
            if (fd >= 0 && receive_buffer > 0)
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
            return fd;
        };
        if (ipv6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(port);
            a.sin6_addr = in6addr_loopback;
            fd_ = sized(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                return true;
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            fd_ = sized(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                return true;
        }
        Close();
        return false;
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        in_.clear();
    }
    int Fd() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

    // Sends everything, waiting at most `seconds` in all; false when the
    // connection broke or the server took too little in time.
    bool Send(std::string_view bytes, double seconds = 5)
    {
        const auto until = Deadline(seconds);
        while (!bytes.empty()) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, Left(until)) != 1)
                return false;
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    // One line without its "\n"; "<timeout>" or "<closed>" when none came.
    std::string Line(double seconds = 5)
    {
        const auto until = Deadline(seconds);
        for (;;) {
            const size_t newline = in_.find('\n');
            if (newline != std::string::npos) {
                std::string line = in_.substr(0, newline);
                in_.erase(0, newline + 1);
                return line;
            }
            const int got = Fill(until);
            if (got == 0)
                return "<closed>";
            if (got < 0)
                return "<timeout>";
        }
    }
    // Exactly `count` bytes, or fewer when the connection ended or time ran out.
    std::string Bytes(size_t count, double seconds = 5)
    {
        const auto until = Deadline(seconds);
        while (in_.size() < count && Fill(until) > 0) {
        }
        std::string bytes = in_.substr(0, count);
        in_.erase(0, bytes.size());
        return bytes;
    }
    // Whether the server closes (or resets) the connection within `seconds`;
    // what it still sends is read and dropped.
    bool Closed(double seconds = 5)
    {
        const auto until = Deadline(seconds);
        for (;;) {
            in_.clear();
            const int got = Fill(until);
            if (got == 0)
                return true;
            if (got < 0)
                return false;
        }
    }

  private:
    using Clock = std::chrono::steady_clock;
    static Clock::time_point Deadline(double seconds)
    {
        return Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    }
    static int Left(Clock::time_point until)
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        return ms < 0 ? 0 : static_cast<int>(ms);
    }
    // Reads what is there: > 0 bytes read, 0 closed or reset, < 0 time ran out.
    int Fill(Clock::time_point until)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, Left(until)) != 1)
            return -1;
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            return 0;
        in_.append(buffer, static_cast<size_t>(n));
        return 1;
    }

    int fd_ = -1;
    std::string in_;
};

} // namespace orvane::testing
