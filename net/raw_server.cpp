/*
 * Serves one listening socket per board from a single thread that polls the listeners, the clients
 * and a wake-up descriptor. Received bytes go to the client's link, whose answers are collected
 * into out and sent as far as the socket takes them. Methods called during a round only set gone,
 * and Run erases such clients at its end, so positions in clients_ keep matching the poll array.
 * The session slot a client holds is given back once, by Run or by Stop, which joins the thread
 * before touching the clients.
 */
#include "net/raw_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace orvane::net {

namespace {
// One read per client and round: a client sending without pause gets its
// turn like the others.
constexpr size_t kReadBytes = 64 * 1024;
// Connections taken from one listener per round.
constexpr int kAcceptsPerRound = 16;
} // namespace

struct RawServer::Client {
    Fd fd;
    std::unique_ptr<scpi::Link> link;
    std::string out;
    size_t sent = 0;
    Clock::time_point last_input;
    Clock::time_point last_output; // when the socket last took answers, or when they began to wait
    bool input_closed = false;     // the client shut its side: answer what is left, then close
    bool gone = false;

    size_t Unsent() const { return out.size() - sent; }
};

RawServer::RawServer(const Config& config, scpi::Instruments& instruments, SessionCount& sessions)
    : config_(config), allowed_(AllowedNetworks(config)), instruments_(instruments), sessions_(sessions)
{
}

RawServer::~RawServer()
{
    Stop();
}

bool RawServer::Start(std::string& error)
{
    if (thread_.joinable()) {
        error = "the raw socket server is running";
        return false;
    }
    if (!wakeup_.Valid()) {
        error = "cannot make the raw socket server's wake-up descriptor";
        return false;
    }
    const size_t boards = instruments_.Count();
    // Listeners gather in locals, so a failure on a later board leaves listeners_ and ports_ as
    // they were.
    std::vector<Fd> listeners;
    std::vector<uint16_t> ports;
    for (size_t i = 0; i < boards; ++i) {
        // Port 0 is not counted up: each board gets its own system-chosen port, and LocalPort
        // reads back which.
        const uint16_t port = config_.listen.port == 0 ? 0 : static_cast<uint16_t>(config_.listen.port + i);
        Fd fd = Listen(config_.listen.address, port, error);
        if (!fd.Valid())
            return false;
        ports.push_back(LocalPort(fd.Get()));
        listeners.push_back(std::move(fd));
    }
    listeners_ = std::move(listeners);
    ports_ = std::move(ports);
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void RawServer::Stop()
{
    if (!thread_.joinable())
        return;
    // The flag goes up before the signal. Woken first, Run could drain the descriptor, see no stop
    // and go back to waiting.
    stopping_ = true;
    wakeup_.Signal();
    thread_.join();
    for (auto& client : clients_) {
        client->link.reset();
        sessions_.Release();
    }
    clients_.clear();
    clients_open_ = 0;
    listeners_.clear();
}

void RawServer::Run()
{
    std::vector<pollfd> fds;
    std::vector<char> buffer(kReadBytes);
    while (!stopping_) {
        fds.clear();
        fds.push_back({wakeup_.Get(), POLLIN, 0});
        for (const Fd& listener : listeners_)
            fds.push_back({listener.Get(), POLLIN, 0});
        // Client i sits at first_client + i: entry 0 is the wake-up, followed by one entry per
        // listener.
        const size_t first_client = fds.size();
        auto deadline = Clock::time_point::max();
        for (const auto& client : clients_) {
            // A socket whose peer has shut its side stays readable, so asking for input again
            // would make poll return at once.
            short events = client->input_closed ? 0 : POLLIN;
            if (client->Unsent() > 0) {
                events |= POLLOUT;
                deadline =
                    std::min(deadline, client->last_output + std::chrono::seconds(config_.stall_seconds));
            }
            if (config_.idle_seconds > 0)
                deadline =
                    std::min(deadline, client->last_input + std::chrono::seconds(config_.idle_seconds));
            fds.push_back({client->fd.Get(), events, 0});
        }
        // With no deadline the poll waits without limit, until a descriptor or Stop wakes it.
        const int timeout = deadline == Clock::time_point::max() ? -1 : MillisUntil(deadline, 60000);
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            wakeup_.Drain();
        if (stopping_)
            break;

        // Accept appends to clients_, and those new clients have no entry in fds, so only the
        // clients polled this round are visited.
        const size_t known = clients_.size();
        for (size_t i = 0; i < known; ++i) {
            Client& client = *clients_[i];
            const short revents = fds[first_client + i].revents;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                Read(client, buffer.data(), buffer.size());
            if (!client.gone && (revents & POLLOUT))
                Flush(client);
        }
        for (size_t b = 0; b < listeners_.size(); ++b) {
            if (fds[1 + b].revents & POLLIN)
                Accept(b);
        }

        const auto now = Clock::now();
        for (auto& client : clients_) {
            if (client->gone)
                continue;
            const bool stalled = client->Unsent() > 0 &&
                                 now - client->last_output >= std::chrono::seconds(config_.stall_seconds);
            const bool idle = config_.idle_seconds > 0 &&
                              now - client->last_input >= std::chrono::seconds(config_.idle_seconds);
            if (stalled || idle)
                Drop(*client);
        }
        const auto gone = std::remove_if(clients_.begin(), clients_.end(), [this](const auto& client) {
            if (!client->gone)
                return false;
            // remove_if applies its predicate exactly once per element, so each slot is released
            // once.
            sessions_.Release();
            return true;
        });
        clients_.erase(gone, clients_.end());
        clients_open_ = clients_.size();
    }
}

void RawServer::Accept(size_t board)
{
    for (int n = 0; n < kAcceptsPerRound; ++n) {
        Peer peer;
        Fd fd = AcceptOne(listeners_[board].Get(), peer);
        if (!fd.Valid())
            return;
        // Refused ones are closed here, before a byte of theirs is read.
        if (!Allowed(allowed_, peer.address) || !sessions_.TryAcquire()) {
            // The network test comes before TryAcquire, so a peer outside the allowed networks
            // takes no session slot.
            ++refused_;
            continue;
        }
        std::unique_ptr<scpi::Link> link = instruments_.Open(board, peer.Text());
        if (!link) {
            sessions_.Release();
            ++refused_;
            continue;
        }
        NoDelay(fd.Get());
        auto client = std::make_unique<Client>();
        client->fd = std::move(fd);
        client->link = std::move(link);
        client->last_input = client->last_output = Clock::now();
        clients_.push_back(std::move(client));
    }
}

void RawServer::Read(Client& client, char* buffer, size_t size)
{
    const ssize_t n = ::recv(client.fd.Get(), buffer, size, MSG_DONTWAIT);
    if (n < 0) {
        // A wake-up with nothing to read is no error; a later round tries again.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            client.gone = true;
        return;
    }
    if (n == 0) {
        client.input_closed = true;
        if (client.Unsent() == 0)
            client.gone = true;
        return;
    }
    client.last_input = Clock::now();
    if (!client.link->Feed(std::string_view(buffer, static_cast<size_t>(n)), false)) {
        Drop(client);
        return;
    }
    Collect(client);
}

void RawServer::Collect(Client& client)
{
    const size_t pending = client.link->Pending();
    if (pending == 0)
        return;
    // With a limit of 4194304, 4000000 bytes unsent and 200000 pending make 4200000, and the
    // client is dropped. Checking before Take keeps the unsent part within the limit.
    if (client.Unsent() + pending > config_.max_unread_bytes) {
        Drop(client);
        return;
    }
    // The stall clock starts when answers begin to wait. Otherwise a client that had been quiet
    // for longer than stall_seconds would count as stalled at its first unsent answer.
    if (client.Unsent() == 0)
        client.last_output = Clock::now();
    client.out += client.link->Take(pending);
    Flush(client);
}

void RawServer::Flush(Client& client)
{
    bool progressed = false;
    if (!SendSome(client.fd.Get(), client.out, client.sent, progressed)) {
        client.gone = true;
        return;
    }
    // Only progress moves the clock, so a client that takes nothing runs into stall_seconds.
    if (progressed)
        client.last_output = Clock::now();
    if (client.input_closed && client.Unsent() == 0)
        client.gone = true;
}

void RawServer::Drop(Client& client)
{
    // dropped_ counts the clients the server gives up on, once each; those that left or whose
    // socket failed set gone without passing here.
    if (!client.gone)
        ++dropped_;
    client.gone = true;
}

} // namespace orvane::net
