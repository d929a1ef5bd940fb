/*
 * Serves VXI-11 over TCP on one thread that polls a wake-up descriptor, the core and abort
 * listeners and the open connections. Read collects a client's bytes, Records cuts them into RPC
 * records and hands each to service_, and the replies queue in the connection until Flush sends
 * them. A connection is only marked gone while it is being worked on; the end of the round closes
 * and erases it. Start opens the listeners and registers with rpcbind before the thread exists,
 * and Stop joins the thread before it touches the connections.
 */
#include "net/vxi11_server.h"

#include <arpa/inet.h>
#include <netconfig.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/vxi11_protocol.h"

namespace orvane::net {

namespace {

constexpr size_t kReadBytes = 64 * 1024;
// Keeps a burst of connects from holding up the clients already served; the rest wait in the
// listen queue, which poll reports again.
constexpr int kAcceptsPerRound = 16;
// Top bit of the 4-byte mark before each RPC fragment, set on a record's last one. The other 31
// bits are the length.
constexpr uint32_t kLastFragment = 0x80000000u;

// rpcbind's entry for the core channel: its netid and our address as rpcbind
// keeps it.
struct Registration {
    const char* netid;
    sockaddr_storage address;
    socklen_t length;
};

sockaddr_storage SocketAddress(const Address& address, uint16_t port, socklen_t& length)
{
    sockaddr_storage storage{};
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
    }
    return storage;
}

// Whether a server answers on the address a registration names (a
// wildcard address is tried on loopback). Decides whether a registration
// that refuses ours is left over from a server that is gone.
bool Answers(netbuf* registered)
{
    if (!registered || registered->len > sizeof(sockaddr_storage))
        return false;
    sockaddr_storage storage{};
    std::memcpy(&storage, registered->buf, registered->len);
    if (storage.ss_family == AF_INET) {
        auto* sin = reinterpret_cast<sockaddr_in*>(&storage);
        if (sin->sin_addr.s_addr == htonl(INADDR_ANY))
            sin->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else if (storage.ss_family == AF_INET6) {
        auto* sin6 = reinterpret_cast<sockaddr_in6*>(&storage);
        if (IN6_IS_ADDR_UNSPECIFIED(&sin6->sin6_addr))
            sin6->sin6_addr = in6addr_loopback;
    } else {
        return false;
    }
    Fd fd(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return false;
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&storage), registered->len) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd p{fd.Get(), POLLOUT, 0};
    if (::poll(&p, 1, 500) != 1)
        return false;
    // A refused connect makes the socket writable too; only SO_ERROR tells it from a successful
    // one.
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size);
    return error == 0;
}

uint32_t ReadBigEndian(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

// Frames the reply as a single fragment, so a 44-byte record gets the mark 0x8000002C. The size
// must stay below 2^31 to leave the flag bit alone.
void AppendRecord(std::string& out, const std::string& record)
{
    const uint32_t mark = kLastFragment | static_cast<uint32_t>(record.size());
    const char bytes[4] = {static_cast<char>(mark >> 24), static_cast<char>(mark >> 16),
                           static_cast<char>(mark >> 8), static_cast<char>(mark)};
    out.append(bytes, 4);
    out += record;
}

} // namespace

struct Vxi11Server::Connection {
    uint64_t id = 0;
    bool abort_channel = false;
    Fd fd;
    std::string peer;
    std::string in;     // bytes read and not yet taken into a record
    std::string record; // the fragments of the record being assembled
    std::string out;
    size_t sent = 0;
    // Only received bytes move this, so a client that merely reads replies still goes idle.
    Clock::time_point last_input;
    Clock::time_point partial_since; // when the bytes in `in` and `record` began to wait
    Clock::time_point last_output;
    // Set instead of erasing at once: callers up the stack still hold the reference, and Run
    // matches its poll slots to connections by index.
    bool gone = false;

    size_t Unsent() const { return out.size() - sent; }
    bool Partial() const { return !in.empty() || !record.empty(); }
};

Vxi11Server::Vxi11Server(const Config& config, scpi::Instruments& instruments, SessionCount& sessions)
    : config_(config), allowed_(AllowedNetworks(config)), sessions_(sessions),
      service_(instruments, Vxi11Service::Limits{config.max_links, config.max_write_bytes})
{
}

Vxi11Server::~Vxi11Server()
{
    Stop();
}

bool Vxi11Server::Start(std::string& error)
{
    if (thread_.joinable()) {
        error = "the VXI-11 server is running";
        return false;
    }
    if (!wakeup_.Valid()) {
        error = "cannot make the VXI-11 server's wake-up descriptor";
        return false;
    }
    // Both listeners stay in locals until both are open, so when the second fails the first closes
    // by itself and the members are untouched.
    Fd core = Listen(config_.listen.address, config_.vxi11_port, error);
    if (!core.Valid())
        return false;
    Fd abort = Listen(config_.listen.address, config_.vxi11_abort_port, error);
    if (!abort.Valid())
        return false;
    core_listener_ = std::move(core);
    abort_listener_ = std::move(abort);
    // Read back from the sockets, as a configured port of 0 lets the system choose; Register and
    // the service need the real ones.
    core_port_ = LocalPort(core_listener_.Get());
    abort_port_ = LocalPort(abort_listener_.Get());
    service_.SetAbortPort(abort_port_);
    warning_.clear();
    // A failed registration does not fail Start: the server still listens, and warning_ says what
    // went wrong.
    registered_ = config_.register_rpcbind && Register();
    // Still true after an earlier Stop; left so, Run would return at once.
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Vxi11Server::Stop()
{
    if (!thread_.joinable())
        return;
    Unregister();
    // The flag goes first: woken before it is set, the thread could drain the signal and poll
    // again.
    stopping_ = true;
    wakeup_.Signal();
    thread_.join();
    for (auto& c : connections_)
        Close(*c);
    connections_.clear();
    connections_open_ = 0;
    core_listener_.Reset();
    abort_listener_.Reset();
}

bool Vxi11Server::Register()
{
    // A listener on "::" takes IPv4 clients too, and IPv4 clients look the
    // port up as "tcp": it is registered under both.
    std::vector<std::pair<const char*, Address>> entries;
    const Address& a = config_.listen.address;
    if (a.family == Family::kIpv4) {
        entries.push_back({"tcp", a});
    } else {
        entries.push_back({"tcp6", a});
        if (a.IsAny())
            entries.push_back({"tcp", Address{Family::kIpv4, {}}});
    }
    // True only if each entry succeeds, but those that did are kept in registered_netids_ either
    // way. With tcp6 set and tcp refused, this returns false and Unregister still removes tcp6.
    bool all = true;
    for (auto& [netid, address] : entries) {
        netconfig* nc = getnetconfigent(netid);
        if (!nc) {
            warning_ = std::string("no netconfig entry for ") + netid;
            all = false;
            continue;
        }
        socklen_t length = 0;
        sockaddr_storage storage = SocketAddress(address, core_port_, length);
        netbuf nb{length, length, &storage};
        bool ok = rpcb_set(vxi11::kCoreProgram, vxi11::kVersion, nc, &nb);
        if (!ok) {
            // An entry left by a server that is gone is replaced; one of a
            // server that answers is left alone.
            sockaddr_storage found_storage{};
            netbuf found{sizeof found_storage, 0, &found_storage};
            const char* host = address.family == Family::kIpv4 ? "127.0.0.1" : "::1";
            if (rpcb_getaddr(vxi11::kCoreProgram, vxi11::kVersion, nc, &found, host)) {
                if (!Answers(&found) && rpcb_unset(vxi11::kCoreProgram, vxi11::kVersion, nc))
                    ok = rpcb_set(vxi11::kCoreProgram, vxi11::kVersion, nc, &nb);
                else
                    warning_ = "another VXI-11 server is registered with rpcbind; clients looking the core "
                               "channel up reach that one";
            } else {
                warning_ = "rpcbind is not running or refuses the registration: VXI-11 clients cannot "
                           "look the core channel up (it listens on port " +
                           std::to_string(core_port_) + ")";
            }
        }
        // Only our own entries are noted, so Unregister leaves another server's alone. The
        // pointers are string literals and outlive nc.
        if (ok)
            registered_netids_.push_back(netid);
        all = all && ok;
        freenetconfigent(nc);
    }
    return all;
}

void Vxi11Server::Unregister()
{
    for (const char* netid : registered_netids_) {
        if (netconfig* nc = getnetconfigent(netid)) {
            rpcb_unset(vxi11::kCoreProgram, vxi11::kVersion, nc);
            freenetconfigent(nc);
        }
    }
    registered_netids_.clear();
    registered_ = false;
}

void Vxi11Server::Run()
{
    std::vector<pollfd> fds;
    std::vector<char> buffer(kReadBytes);
    const auto stall = std::chrono::seconds(config_.stall_seconds);
    const auto idle = std::chrono::seconds(config_.idle_seconds);
    while (!stopping_) {
        fds.clear();
        fds.push_back({wakeup_.Get(), POLLIN, 0});
        fds.push_back({core_listener_.Get(), POLLIN, 0});
        fds.push_back({abort_listener_.Get(), POLLIN, 0});
        constexpr size_t first = 3;
        auto deadline = Clock::time_point::max();
        for (const auto& c : connections_) {
            short events = 0;
            // Replies waiting beyond the bound: no more calls are taken
            // until the client reads them.
            if (c->Unsent() <= config_.max_unread_bytes)
                events |= POLLIN;
            if (c->Unsent() > 0) {
                events |= POLLOUT;
                deadline = std::min(deadline, c->last_output + stall);
            }
            if (c->Partial())
                deadline = std::min(deadline, c->partial_since + stall);
            if (config_.idle_seconds > 0)
                deadline = std::min(deadline, c->last_input + idle);
            fds.push_back({c->fd.Get(), events, 0});
        }
        // -1 waits without limit when nothing can time out. Otherwise the wait is cut to a minute,
        // and an early wake just goes round again.
        const int timeout = deadline == Clock::time_point::max() ? -1 : MillisUntil(deadline, 60000);
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            wakeup_.Drain();
        if (stopping_)
            break;

        // Nothing is added or erased until this loop is over, so index i still names the
        // connection poll looked at. Accept runs afterwards, as its new connections have no slot
        // in fds.
        const size_t known = connections_.size();
        for (size_t i = 0; i < known; ++i) {
            Connection& c = *connections_[i];
            const short revents = fds[first + i].revents;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                Read(c, buffer.data(), buffer.size());
            // A broken connection that is not being read (its replies are
            // held back) shows as a failed send.
            if (!c.gone && (revents & (POLLOUT | POLLHUP | POLLERR)))
                Flush(c);
        }
        if (fds[1].revents & POLLIN)
            Accept(false);
        if (fds[2].revents & POLLIN)
            Accept(true);

        const auto now = Clock::now();
        for (auto& c : connections_) {
            if (c->gone)
                continue;
            if ((c->Unsent() > 0 && now - c->last_output >= stall) ||
                (c->Partial() && now - c->partial_since >= stall) ||
                (config_.idle_seconds > 0 && now - c->last_input >= idle))
                Drop(*c);
        }
        // remove_if calls its predicate once for each element, so Close gives each session back
        // once. The Connection's destructor alone would close only the socket.
        const auto gone = std::remove_if(connections_.begin(), connections_.end(), [this](const auto& c) {
            if (!c->gone)
                return false;
            Close(*c);
            return true;
        });
        connections_.erase(gone, connections_.end());
        connections_open_ = connections_.size();
    }
}

void Vxi11Server::Accept(bool abort_channel)
{
    const int listener = abort_channel ? abort_listener_.Get() : core_listener_.Get();
    for (int n = 0; n < kAcceptsPerRound; ++n) {
        Peer peer;
        Fd fd = AcceptOne(listener, peer);
        if (!fd.Valid())
            return;
        // Abort connections have a bound of their own, as large as the
        // session limit; they carry no conversation.
        const bool admitted =
            Allowed(allowed_, peer.address) &&
            (abort_channel ? abort_connections_ < config_.max_sessions : sessions_.TryAcquire());
        // TryAcquire is asked last: a peer outside the allow-list must not take a session, as
        // nothing would release it. A refused fd closes as it goes out of scope.
        if (!admitted) {
            ++refused_;
            continue;
        }
        if (abort_channel)
            ++abort_connections_;
        NoDelay(fd.Get());
        auto c = std::make_unique<Connection>();
        c->id = next_connection_++;
        c->abort_channel = abort_channel;
        c->fd = std::move(fd);
        c->peer = peer.Text();
        // A default time_point is the clock's epoch, which could make a new connection look long
        // idle.
        c->last_input = c->last_output = c->partial_since = Clock::now();
        connections_.push_back(std::move(c));
    }
}

void Vxi11Server::Read(Connection& c, char* buffer, size_t size)
{
    // The bytes stay in the kernel's buffer, so TCP slows the client until it reads its replies.
    if (c.Unsent() > config_.max_unread_bytes)
        return;
    const ssize_t n = ::recv(c.fd.Get(), buffer, size, MSG_DONTWAIT);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            c.gone = true;
        return;
    }
    if (n == 0) {
        // RPC clients close when they are done; nothing is owed to them.
        c.gone = true;
        return;
    }
    const auto now = Clock::now();
    c.last_input = now;
    // Bytes added to a waiting part do not restart the clock: a client that sends a byte now and
    // then without finishing a record is still dropped stall_seconds after the first.
    if (!c.Partial())
        c.partial_since = now;
    c.in.append(buffer, static_cast<size_t>(n));
    Records(c);
    if (!c.gone && c.Unsent() > 0)
        Flush(c);
}

// Takes the complete fragments in c.in and handles the records they finish. With 44 bytes there
// and a mark of 0x80000028, the 40 after the mark are one whole record; with 30, the loop stops
// and the mark is read again when more arrives.
void Vxi11Server::Records(Connection& c)
{
    const size_t max_record = service_.MaxRecordBytes();
    const auto channel = c.abort_channel ? Vxi11Service::Channel::kAbort : Vxi11Service::Channel::kCore;
    size_t at = 0;
    bool handled = false;
    while (c.in.size() - at >= 4) {
        const uint32_t mark = ReadBigEndian(c.in.data() + at);
        const size_t length = mark & ~kLastFragment;
        // Checked on the announced length, before the body has come, so an oversized fragment is
        // not waited for.
        if (c.record.size() + length > max_record) {
            Drop(c);
            return;
        }
        if (c.in.size() - at - 4 < length)
            break;
        const std::string_view fragment(c.in.data() + at + 4, length);
        at += 4 + length;
        if (!(mark & kLastFragment)) {
            c.record.append(fragment);
            continue;
        }
        // Nothing is waiting, so the stall clock starts with this reply; the last send may be long
        // past and would get the client dropped.
        if (c.Unsent() == 0)
            c.last_output = Clock::now();
        Vxi11Service::Reply reply;
        // A record in one fragment is handled in place, without a copy; c.in must not change until
        // the erase below, as fragment points into it.
        if (c.record.empty()) {
            reply = service_.Handle(c.id, channel, fragment, c.peer);
        } else {
            c.record.append(fragment);
            reply = service_.Handle(c.id, channel, c.record, c.peer);
            c.record.clear();
        }
        handled = true;
        if (reply.close) {
            Drop(c);
            return;
        }
        if (!reply.record.empty())
            AppendRecord(c.out, reply.record);
        if (c.Unsent() > config_.max_unread_bytes)
            break;
    }
    c.in.erase(0, at);
    if (handled)
        c.partial_since = Clock::now();
}

// Replies made by the Records call here are not sent in the same pass: they leave Unsent above 0,
// so the next round asks for POLLOUT. Records itself does not call Flush, which keeps the two from
// recursing.
void Vxi11Server::Flush(Connection& c)
{
    bool progressed = false;
    if (!SendSome(c.fd.Get(), c.out, c.sent, progressed)) {
        c.gone = true;
        return;
    }
    if (progressed)
        c.last_output = Clock::now();
    // Calls read while replies were held back are taken now.
    if (c.Unsent() <= config_.max_unread_bytes && c.in.size() >= 4)
        Records(c);
}

// Counts, once, a connection the server itself gives up on. A client's own close and socket errors
// set gone directly and are not counted.
void Vxi11Server::Drop(Connection& c)
{
    if (!c.gone)
        ++dropped_;
    c.gone = true;
}

// Must run exactly once for each connection, from Run's sweep or from Stop: a second call would
// return a session or abort slot that is not held.
void Vxi11Server::Close(Connection& c)
{
    service_.Closed(c.id);
    if (c.abort_channel)
        --abort_connections_;
    else
        sessions_.Release();
    c.fd.Reset();
}

} // namespace orvane::net
