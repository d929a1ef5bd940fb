// What the network transports listen on and whom they let in: the listen
// address and base port, the allow-list of client networks, and the bounds on
// sessions, links, buffers and idle clients. Plain values; the parsers take
// the texts of the command line and the settings (`[ADDRESS:]PORT`, a list of
// networks) and say in words what is wrong with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::net {

enum class Family { kIpv4, kIpv6 };

// An IP address, network byte order; an IPv4 address uses the first 4 bytes.
struct Address {
    Family family = Family::kIpv4;
    std::array<uint8_t, 16> bytes{};

    bool IsLoopback() const;  // 127.0.0.0/8 or ::1
    bool IsAny() const;       // 0.0.0.0 or ::
    std::string Text() const; // "127.0.0.1", "::1"
    bool operator==(const Address&) const = default;
};

struct Endpoint {
    Address address{Family::kIpv4, {127, 0, 0, 1}};
    uint16_t port = 5025;

    std::string Text() const; // "127.0.0.1:5025", "[::1]:5025"
    bool operator==(const Endpoint&) const = default;
};

// A client network: an address and a prefix length (a host when it is 32 or 128).
struct Network {
    Address address;
    int prefix = 32;

    bool Contains(const Address& peer) const; // an IPv4-mapped IPv6 peer counts as IPv4
    std::string Text() const;                 // "192.168.1.0/24"
    bool operator==(const Network&) const = default;
};

inline constexpr uint16_t kDefaultPort = 5025;

struct Config {
    // The raw socket of board i listens on listen.port + i; VXI-11 listens on
    // the same address. Port 0 (tests only): every listener on a port the
    // system chooses.
    Endpoint listen;
    // Clients let in, checked on accept. Empty: loopback clients only, and
    // only while listening on a loopback address; any other listen address
    // needs a list (CheckConfig refuses it without one).
    std::vector<Network> allow;

    bool raw_socket = true;
    bool vxi11 = true;
    uint16_t vxi11_port = 0;       // core channel; 0: chosen by the system
    uint16_t vxi11_abort_port = 0; // abort channel; 0: chosen by the system
    bool register_rpcbind = true;  // announce the core channel to the system's rpcbind

    // Client connections open at once, raw socket and VXI-11 core channel together.
    size_t max_sessions = 64;
    // VXI-11 links open at once, over all connections.
    size_t max_links = 64;
    // Largest device_write data VXI-11 takes in one call (told to the client
    // in create_link); an RPC record may be this plus its headers.
    size_t max_write_bytes = 256 * 1024;
    // Answers a client may leave unread; a client beyond it is dropped.
    size_t max_unread_bytes = 4 * 1024 * 1024;
    // A client that sends nothing for this long is closed; 0: never.
    int idle_seconds = 0;
    // A client that leaves a VXI-11 record half sent, or takes none of the
    // answers waiting for it, for this long is closed.
    int stall_seconds = 30;
};

// "[ADDRESS:]PORT": PORT alone listens on 127.0.0.1; ADDRESS is a numeric
// IPv4 address or an IPv6 address in brackets ("[::1]:5025"). Ports 1-65535.
// False with the reason in `error`.
bool ParseEndpoint(std::string_view text, Endpoint& out, std::string& error);

// Client networks separated by commas or white space: "192.168.1.0/24,
// 10.0.0.7 ::1 fd00::/8". An address without a prefix is one host. An empty
// text is an empty list.
bool ParseAllowList(std::string_view text, std::vector<Network>& out, std::string& error);

// What a server with `boards` boards refuses to start with, in words; empty
// when the configuration is usable.
std::string CheckConfig(const Config& config, size_t boards);

// The networks checked on accept: the configured list, or loopback only when
// it is empty.
std::vector<Network> AllowedNetworks(const Config& config);

bool Allowed(const std::vector<Network>& networks, const Address& peer);

} // namespace orvane::net
