/*
 * Turns endpoint and allow-list texts into binary addresses, checks a configuration before a
 * server starts, and decides which peers match. The parsers build into a local and assign the
 * output at the end, so a refused text leaves the caller's value as it was. IPv4 peers may arrive
 * in mapped IPv6 form; Unmapped and Contains bring both sides to one family before comparing
 * bytes. The list to match against comes from AllowedNetworks, since Allowed with an empty list
 * lets nobody in.
 */
#include "net/config.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace orvane::net {

namespace {

constexpr std::array<uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool ParseAddress(std::string_view text, Address& out)
{
    // inet_pton takes only the strict forms: four decimal parts for IPv4,
    // no zone index for IPv6.
    if (text.empty() || text.size() > INET6_ADDRSTRLEN)
        return false;
    // inet_pton needs a NUL-terminated string, which a string_view does not promise.
    const std::string s(text);
    Address a;
    if (inet_pton(AF_INET, s.c_str(), a.bytes.data()) == 1) {
        a.family = Family::kIpv4;
    } else if (inet_pton(AF_INET6, s.c_str(), a.bytes.data()) == 1) {
        a.family = Family::kIpv6;
    } else {
        return false;
    }
    out = a;
    return true;
}

bool ParsePort(std::string_view text, uint16_t& out)
{
    // Five digits at most keep value under 100000, so it cannot overflow before the range check.
    // Leading zeros pass: 00080 is port 80.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    out = static_cast<uint16_t>(value);
    return true;
}

// An IPv4-mapped IPv6 address (::ffff:a.b.c.d) as the IPv4 address it carries.
Address Unmapped(const Address& a)
{
    if (a.family != Family::kIpv6 || !std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), a.bytes.begin()))
        return a;
    // The twelve unused bytes stay zero, which the defaulted comparison of Address relies on, as
    // it compares all sixteen.
    Address v4;
    v4.family = Family::kIpv4;
    std::copy(a.bytes.begin() + 12, a.bytes.end(), v4.bytes.begin());
    return v4;
}

size_t Width(Family f)
{
    return f == Family::kIpv4 ? 4 : 16;
}

} // namespace

bool Address::IsLoopback() const
{
    const Address a = Unmapped(*this);
    if (a.family == Family::kIpv4)
        return a.bytes[0] == 127;
    static const std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return a.bytes == kLoopback6;
}

bool Address::IsAny() const
{
    return std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(Width(family)),
                       [](uint8_t b) { return b == 0; });
}

std::string Address::Text() const
{
    char buffer[INET6_ADDRSTRLEN] = {};
    inet_ntop(family == Family::kIpv4 ? AF_INET : AF_INET6, bytes.data(), buffer, sizeof buffer);
    return buffer;
}

std::string Endpoint::Text() const
{
    // Brackets keep the colons of the address apart from the one before the port, the form
    // ParseEndpoint reads.
    const std::string host = address.family == Family::kIpv6 ? "[" + address.Text() + "]" : address.Text();
    return host + ":" + std::to_string(port);
}

bool Network::Contains(const Address& peer) const
{
    // Compared in the network's own family: an IPv4 peer is ::ffff:a.b.c.d to
    // an IPv6 network, an IPv4-mapped peer is a.b.c.d to an IPv4 network.
    Address a = Unmapped(peer);
    if (address.family == Family::kIpv6 && a.family == Family::kIpv4) {
        Address mapped;
        mapped.family = Family::kIpv6;
        std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), mapped.bytes.begin());
        std::copy(a.bytes.begin(), a.bytes.begin() + 4, mapped.bytes.begin() + 12);
        a = mapped;
    }
    if (a.family != address.family)
        return false;
    // Whole bytes are compared until bits drops below 8, then only the top bits of one more byte.
    // Prefix 20 uses the masks ff, ff and f0 and stops with bits at -4. Prefix 0 skips the loop
    // and matches whatever passed the family check.
    int bits = prefix;
    for (size_t i = 0; i < Width(a.family) && bits > 0; ++i, bits -= 8) {
        const uint8_t mask = bits >= 8 ? 0xff : static_cast<uint8_t>(0xff << (8 - bits));
        if ((a.bytes[i] & mask) != (address.bytes[i] & mask))
            return false;
    }
    return true;
}

std::string Network::Text() const
{
    return address.Text() + "/" + std::to_string(prefix);
}

bool ParseEndpoint(std::string_view text, Endpoint& out, std::string& error)
{
    Endpoint e;
    // Without a colon the whole text is the port, and e keeps its default address, 127.0.0.1.
    std::string_view port_text = text;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            error = "'" + std::string(text) + "': the IPv6 address has no closing ']'";
            return false;
        }
        const std::string_view host = text.substr(1, close - 1);
        if (!ParseAddress(host, e.address) || e.address.family != Family::kIpv6) {
            error = "'" + std::string(host) + "' is not a numeric IPv6 address";
            return false;
        }
        if (close + 1 >= text.size() || text[close + 1] != ':') {
            error = "'" + std::string(text) + "': a port must follow the address, as in [::1]:5025";
            return false;
        }
        port_text = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        // The split is at the last colon, so another one in host points to an IPv6 address without
        // brackets. An empty host, as in :5025, is refused by ParseAddress.
        const std::string_view host = text.substr(0, colon);
        if (host.find(':') != std::string_view::npos) {
            error = "'" + std::string(text) + "': an IPv6 address goes in brackets, as in [::1]:5025";
            return false;
        }
        if (!ParseAddress(host, e.address) || e.address.family != Family::kIpv4) {
            error = "'" + std::string(host) + "' is not a numeric IPv4 address";
            return false;
        }
        port_text = text.substr(colon + 1);
    }
    if (!ParsePort(port_text, e.port)) {
        error = "'" + std::string(port_text) + "' is not a port (1-65535)";
        return false;
    }
    out = e;
    return true;
}

bool ParseAllowList(std::string_view text, std::vector<Network>& out, std::string& error)
{
    std::vector<Network> list;
    size_t i = 0;
    while (i < text.size()) {
        const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n'; };
        if (separator(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !separator(text[end]))
            ++end;
        const std::string_view item = text.substr(i, end - i);
        i = end;

        Network n;
        const size_t slash = item.find('/');
        const std::string_view host = item.substr(0, slash);
        if (!ParseAddress(host, n.address)) {
            error = "'" + std::string(item) + "' is not a network (an address, or ADDRESS/PREFIX)";
            return false;
        }
        const int width = static_cast<int>(Width(n.address.family)) * 8;
        n.prefix = width;
        if (slash != std::string_view::npos) {
            const std::string_view bits = item.substr(slash + 1);
            int value = 0;
            // Three digits at most hold value to 999, and a second slash in the item fails the
            // digit test.
            bool ok = !bits.empty() && bits.size() <= 3;
            for (size_t b = 0; ok && b < bits.size(); ++b) {
                ok = bits[b] >= '0' && bits[b] <= '9';
                value = value * 10 + (bits[b] - '0');
            }
            if (!ok || value > width) {
                error = "'" + std::string(item) + "': the prefix length must be 0-" + std::to_string(width);
                return false;
            }
            n.prefix = value;
        }
        // Host bits beyond the prefix make the entry ambiguous (a host or
        // its network?): refused rather than guessed.
        Network masked = n;
        int bits = n.prefix;
        for (size_t b = 0; b < Width(n.address.family); ++b, bits -= 8) {
            const uint8_t mask = bits >= 8 ? 0xff : bits <= 0 ? 0 : static_cast<uint8_t>(0xff << (8 - bits));
            masked.address.bytes[b] &= mask;
        }
        if (masked.address != n.address) {
            error =
                "'" + std::string(item) + "' has bits set beyond its prefix; the network is " + masked.Text();
            return false;
        }
        list.push_back(n);
    }
    out = std::move(list);
    return true;
}

std::string CheckConfig(const Config& config, size_t boards)
{
    // The last board needs the highest port: base 65530 has room for 6 boards (up to 65535) but
    // not for 7. The test boards > 0 comes first because boards - 1 is unsigned and would wrap at
    // zero.
    if (config.raw_socket && config.listen.port != 0 && boards > 0 &&
        config.listen.port + (boards - 1) > 65535) {
        return "the raw socket of board " + std::to_string(boards - 1) + " would need port " +
               std::to_string(config.listen.port + boards - 1) + ", beyond 65535";
    }
    if (!config.listen.address.IsLoopback() && config.allow.empty()) {
        return "listening on " + config.listen.address.Text() +
               " needs an allow-list of the client networks to let in";
    }
    if (config.max_sessions == 0)
        return "the session limit must be at least 1";
    if (config.max_write_bytes < 1024)
        return "the largest VXI-11 write must be at least 1024 bytes";
    return {};
}

std::vector<Network> AllowedNetworks(const Config& config)
{
    if (!config.allow.empty())
        return config.allow;
    std::vector<Network> loopback(2);
    loopback[0].address = Address{Family::kIpv4, {127}};
    loopback[0].prefix = 8;
    loopback[1].address = Address{Family::kIpv6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    loopback[1].prefix = 128;
    return loopback;
}

bool Allowed(const std::vector<Network>& networks, const Address& peer)
{
    // One matching network is enough, so order and overlaps in the list do not matter.
    return std::any_of(networks.begin(), networks.end(), [&](const Network& n) { return n.Contains(peer); });
}

} // namespace orvane::net
