/*
 * Runs the raw socket and VXI-11 transports as one unit. Both are built over the same instruments
 * and draw on one session count, so the limit holds for them together. Start checks the
 * configuration, then starts the enabled transports in turn; Stop and the destructor take both
 * down.
 */
#include "net/server.h"

namespace orvane::net {

Server::Server(const Config& config, scpi::Instruments& instruments)
    : config_(config), instruments_(instruments), sessions_(config.max_sessions),
      raw_(config, instruments, sessions_), vxi11_(config, instruments, sessions_)
{
}

Server::~Server()
{
    Stop();
}

bool Server::Start(std::string& error)
{
    if (running_) {
        error = "the network server is running";
        return false;
    }
    error = CheckConfig(config_, instruments_.Count());
    if (!error.empty())
        return false;
    if (config_.raw_socket && !raw_.Start(error))
        return false;
    // The raw socket may already be serving here, so it is stopped again before the failure is
    // reported.
    if (config_.vxi11 && !vxi11_.Start(error)) {
        raw_.Stop();
        return false;
    }
    running_ = true;
    return true;
}

void Server::Stop()
{
    vxi11_.Stop();
    raw_.Stop();
    running_ = false;
}

std::string Server::Warning() const
{
    return vxi11_.Warning();
}

std::string Server::Describe(scpi::Instruments& instruments) const
{
    std::string text;
    // The address stays the configured one; each line only swaps in its listener's port.
    Endpoint at = config_.listen;
    if (config_.raw_socket) {
        for (size_t i = 0; i < raw_.Boards(); ++i) {
            at.port = raw_.Port(i);
            text += "raw socket " + instruments.Name(i) + " " + at.Text() + "\n";
        }
    }
    if (config_.vxi11 && vxi11_.CorePort() != 0) {
        at.port = vxi11_.CorePort();
        text += "VXI-11 core channel " + at.Text() +
                (vxi11_.Registered() ? " (registered with rpcbind)" : "") + "\n";
        at.port = vxi11_.AbortPort();
        text += "VXI-11 abort channel " + at.Text() + "\n";
    }
    return text;
}

} // namespace orvane::net
