// The listen address and allow-list texts, and what a server refuses to
// start with.
#include <gtest/gtest.h>

#include "net/config.h"

namespace orvane::net {
namespace {

// One text for ParseEndpoint with its expected outcome; a null endpoint marks a text that must be
// refused.
struct EndpointCase {
    const char* text;
    const char* endpoint; // Text() of the result; nullptr: refused
};

TEST(NetConfigTest, EndpointTexts)
{
    const EndpointCase cases[] = {
        {"5025", "127.0.0.1:5025"},
        {"1", "127.0.0.1:1"},
        {"65535", "127.0.0.1:65535"},
        {"0.0.0.0:5025", "0.0.0.0:5025"},
        {"192.168.1.10:6000", "192.168.1.10:6000"},
        {"[::1]:5025", "[::1]:5025"},
        {"[::]:5025", "[::]:5025"},
        {"[fd00::1:2]:7", "[fd00::1:2]:7"},
        {"", nullptr},
        {"0", nullptr},
        {"65536", nullptr},
        {"99999999", nullptr},
        {"+5025", nullptr},
        {" 5025", nullptr},
        {"5025 ", nullptr},
        {"50x5", nullptr},
        {"127.0.0.1", nullptr},  // no port
        {"127.0.0.1:", nullptr}, // empty port
        {":5025", nullptr},      // empty address
        {"localhost:5025", nullptr},
        {"1.2.3:5025", nullptr},
        {"1.2.3.256:5025", nullptr},
        {"010.0.0.1:5025", nullptr}, // no octal guessing
        {"::1:5025", nullptr},       // IPv6 without brackets
        {"[::1]", nullptr},
        {"[::1]5025", nullptr},
        {"[::1:5025", nullptr},
        {"[127.0.0.1]:5025", nullptr},
        {"[fe80::1%eth0]:5025", nullptr},
    };
    for (const EndpointCase& c : cases) {
        SCOPED_TRACE(c.text);
        Endpoint e;
        // A port that none of the texts contains, so a refused parse that had already written to
        // the endpoint would show.
        e.port = 1234;
        std::string error;
        const bool ok = ParseEndpoint(c.text, e, error);
        if (c.endpoint) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(e.Text(), c.endpoint);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(e.port, 1234) << "a refused text leaves the endpoint as it was";
        }
    }
}

// An empty list can be a valid result, as for " ,, ", so ok is what tells it apart from a refusal.
struct AllowCase {
    const char* text;
    std::vector<std::string> networks; // Text() of each; empty with ok false: refused
    bool ok = true;
};

TEST(NetConfigTest, AllowListTexts)
{
    const AllowCase cases[] = {
        {"", {}},
        {" ,, ", {}},
        {"192.168.1.0/24", {"192.168.1.0/24"}},
        {"10.0.0.7", {"10.0.0.7/32"}},
        {"::1", {"::1/128"}},
        {"fd00::/8, 10.0.0.0/8 127.0.0.1\t::1", {"fd00::/8", "10.0.0.0/8", "127.0.0.1/32", "::1/128"}},
        {"0.0.0.0/0", {"0.0.0.0/0"}},
        {"::/0", {"::/0"}},
        {"192.168.1.5/24", {}, false}, // host bits beyond the prefix
        {"10.0.0.0/33", {}, false},
        {"::/129", {}, false},
        {"10.0.0.0/", {}, false},
        {"10.0.0.0/-1", {}, false},
        {"10.0.0.0/8x", {}, false},
        {"10.0.0.0/810.0.0.0", {}, false}, // a long prefix text is refused before it is added up
        {"example.org", {}, false},
        {"10.0.0.0/8,bogus", {}, false},
        {"[::1]", {}, false},
    };
    for (const AllowCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with one entry so that both outcomes can be seen: a refusal must leave it there,
        // and a success must replace it, since the comparison below allows no extra network.
        std::vector<Network> list(1);
        std::string error;
        const bool ok = ParseAllowList(c.text, list, error);
        EXPECT_EQ(ok, c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(list.size(), 1u) << "a refused text leaves the list as it was";
            continue;
        }
        std::vector<std::string> texts;
        for (const Network& n : list)
            texts.push_back(n.Text());
        EXPECT_EQ(texts, c.networks);
    }
}

// Gets a peer address by way of the allow-list parser: a lone address becomes a network of full
// prefix length, whose address is then taken. A text that is refused is recorded as a failure
// without stopping the calling test, and a default Address comes back.
Address Parse(const char* text)
{
    std::vector<Network> list;
    std::string error;
    EXPECT_TRUE(ParseAllowList(text, list, error)) << error;
    return list.empty() ? Address{} : list[0].address;
}

TEST(NetConfigTest, NetworksContainTheirPeers)
{
    std::vector<Network> list;
    std::string error;
    ASSERT_TRUE(ParseAllowList("192.168.8.0/21, fd00:1::/32, 10.1.2.3", list, error));
    EXPECT_TRUE(Allowed(list, Parse("192.168.8.0")));
    EXPECT_TRUE(Allowed(list, Parse("192.168.15.255")));
    EXPECT_FALSE(Allowed(list, Parse("192.168.16.0")));
    EXPECT_FALSE(Allowed(list, Parse("192.168.7.255")));
    EXPECT_TRUE(Allowed(list, Parse("fd00:1:ffff::9")));
    EXPECT_FALSE(Allowed(list, Parse("fd00:2::1")));
    EXPECT_TRUE(Allowed(list, Parse("10.1.2.3")));
    EXPECT_FALSE(Allowed(list, Parse("10.1.2.4")));
    // A dual-stack listener sees IPv4 clients as IPv4-mapped IPv6 addresses.
    EXPECT_TRUE(Allowed(list, Parse("::ffff:10.1.2.3")));
    EXPECT_FALSE(Allowed(list, Parse("::ffff:10.1.2.4")));
    // An IPv4 network never matches an IPv6 peer that merely shares bytes.
    EXPECT_FALSE(Allowed(list, Parse("a01:203::")));
    // A network written in its IPv4-mapped form holds the IPv4 peers it maps.
    ASSERT_TRUE(ParseAllowList("::ffff:10.0.0.0/104", list, error));
    EXPECT_TRUE(Allowed(list, Parse("10.9.9.9")));
    EXPECT_TRUE(Allowed(list, Parse("::ffff:10.9.9.9")));
    EXPECT_FALSE(Allowed(list, Parse("11.0.0.1")));
}

TEST(NetConfigTest, TheDefaultLetsInLoopbackOnly)
{
    Config config;
    ASSERT_TRUE(config.allow.empty());
    EXPECT_EQ(config.listen.Text(), "127.0.0.1:5025");
    // An empty text from CheckConfig means the server may start; otherwise the text is the reason
    // for refusal. The second argument is the number of boards.
    EXPECT_EQ(CheckConfig(config, 2), "");
    // An empty allow list is turned into the loopback networks here: the whole of 127.x.x.x, but
    // for IPv6 just ::1, which is why ::2 is refused below.
    const std::vector<Network> allowed = AllowedNetworks(config);
    EXPECT_TRUE(Allowed(allowed, Parse("127.0.0.1")));
    EXPECT_TRUE(Allowed(allowed, Parse("127.5.6.7")));
    EXPECT_TRUE(Allowed(allowed, Parse("::1")));
    EXPECT_TRUE(Allowed(allowed, Parse("::ffff:127.0.0.1")));
    EXPECT_FALSE(Allowed(allowed, Parse("192.168.1.2")));
    EXPECT_FALSE(Allowed(allowed, Parse("::2")));
}

TEST(NetConfigTest, ListeningBeyondLoopbackNeedsAnAllowList)
{
    std::string error;
    for (const char* listen : {"0.0.0.0:5025", "192.168.1.10:5025", "[::]:5025", "[fd00::1]:5025"}) {
        SCOPED_TRACE(listen);
        Config config;
        ASSERT_TRUE(ParseEndpoint(listen, config.listen, error));
        // Only the allow list changes between this check and the next, so it alone decides the
        // outcome. An IPv4 network is enough even for the IPv6 listeners.
        EXPECT_NE(CheckConfig(config, 1), "");
        ASSERT_TRUE(ParseAllowList("192.168.1.0/24", config.allow, error));
        EXPECT_EQ(CheckConfig(config, 1), "");
        // The list given is the whole list: loopback is not let in besides.
        EXPECT_FALSE(Allowed(AllowedNetworks(config), Parse("127.0.0.1")));
    }
    // The exemption for loopback holds for IPv6 as well: no allow list is given here.
    Config loopback6;
    ASSERT_TRUE(ParseEndpoint("[::1]:5025", loopback6.listen, error));
    EXPECT_EQ(CheckConfig(loopback6, 1), "");
}

TEST(NetConfigTest, EveryBoardNeedsAPort)
{
    Config config;
    // Boards take consecutive ports from this one: two use 65534 and 65535, while a third would
    // need 65536, which doesn't exist.
    config.listen.port = 65534;
    EXPECT_EQ(CheckConfig(config, 2), "");
    EXPECT_NE(CheckConfig(config, 3), "");
    // Without raw sockets the boards need no ports of their own, so the same three boards pass.
    config.raw_socket = false;
    EXPECT_EQ(CheckConfig(config, 3), "");
}

} // namespace
} // namespace orvane::net
