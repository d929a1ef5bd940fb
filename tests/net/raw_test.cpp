// The raw socket transport against the fake instruments: several clients and
// boards, bytes as they come, blocks with newlines, and the clients that must
// be dropped or refused without holding up the others.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "net/raw_server.h"
#include "tests/net/fake_instruments.h"
#include "tests/net/test_client.h"

namespace orvane::net {
namespace {

using testing::FakeInstruments;
using testing::TestClient;

// The condition is tested before the clock, so it runs at least once even with a limit of zero. It
// suits counts that may settle a little after a client has seen its answer or its close, where a
// plain EXPECT_EQ could look too early.
bool Eventually(const std::function<bool()>& done, double seconds = 5)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Short enough to add little delay to a test, long enough not to spin while the server
        // works.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Nothing is built until a test calls Start, and Port needs the server that Start makes. Members
// are destroyed in reverse order, so the server goes before the session count, the instruments and
// the config it was built from; keep the declarations in this order.
class RawServerTest : public ::testing::Test {
  protected:
    // Listeners on ports the system chooses; VXI-11 plays no part here.
    void Start(std::function<void(Config&)> adjust = {}, size_t max_open = SIZE_MAX)
    {
        // Set before `adjust` runs, so a test can replace any of it. One that replaces the whole
        // endpoint must put port 0 back itself.
        config.listen.port = 0;
        config.vxi11 = false;
        if (adjust)
            adjust(config);
        instruments =
            std::make_unique<FakeInstruments>(std::vector<std::string>{"DAC000", "DAC001"}, max_open);
        // Built after `adjust`, since a test may have lowered max_sessions.
        sessions = std::make_unique<SessionCount>(config.max_sessions);
        server = std::make_unique<RawServer>(config, *instruments, *sessions);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
    }
    uint16_t Port(size_t board = 0) const { return server->Port(board); }

    Config config;
    std::unique_ptr<FakeInstruments> instruments;
    std::unique_ptr<SessionCount> sessions;
    std::unique_ptr<RawServer> server;
};

TEST_F(RawServerTest, EachBoardHasItsPortAndKeepsItsStateAcrossConnections)
{
    Start();
    ASSERT_EQ(server->Boards(), 2u);
    ASSERT_NE(Port(0), Port(1));

    TestClient a(Port(0)), b(Port(0)), c(Port(0)), other(Port(1));
    ASSERT_TRUE(a.Valid() && b.Valid() && c.Valid() && other.Valid());
    // Interleaved: each client gets its own answers, in order.
    ASSERT_TRUE(a.Send("ECHO? a1\n"));
    ASSERT_TRUE(b.Send("ECHO? b1\nECHO? b2\n"));
    ASSERT_TRUE(c.Send("*IDN?\n"));
    ASSERT_TRUE(other.Send("*IDN?\n"));
    ASSERT_TRUE(a.Send("ECHO? a2\n"));
    // The order of reading here need not match the order of sending: each client has its own
    // socket and buffer, so only the order within one client matters, b1 before b2 and a1 before
    // a2.
    EXPECT_EQ(b.Line(), "b1");
    EXPECT_EQ(a.Line(), "a1");
    EXPECT_EQ(a.Line(), "a2");
    EXPECT_EQ(b.Line(), "b2");
    EXPECT_EQ(c.Line(), "ORVANE,FAKE,DAC000,0");
    EXPECT_EQ(other.Line(), "ORVANE,FAKE,DAC001,0");
    EXPECT_TRUE(Eventually([&] { return server->Clients() == 4; }));
    // rfind with position 0 can match only at the start, so this is a prefix test; the client's
    // port after the colon differs from run to run.
    EXPECT_EQ(instruments->LastPeer().rfind("127.0.0.1:", 0), 0u) << instruments->LastPeer();

    // A set-up outlives the connection that made it; boards are apart.
    ASSERT_TRUE(a.Send("VAL 42\n"));
    ASSERT_TRUE(other.Send("VAL 7\n"));
    // The connections that set the values are closed before the values are asked for, so 42 and 7
    // can only come from state held by the boards.
    a.Close();
    other.Close();
    TestClient next(Port(0)), next_other(Port(1));
    ASSERT_TRUE(next.Send("VAL?\n"));
    ASSERT_TRUE(next_other.Send("VAL?\n"));
    EXPECT_EQ(next.Line(), "42");
    EXPECT_EQ(next_other.Line(), "7");
}

TEST_F(RawServerTest, BytesGoToTheLinkAsTheyArriveBlocksAndAll)
{
    Start();
    TestClient client(Port());
    // A line in pieces, and two messages in one piece.
    for (const char* piece : {"*I", "DN", "?\nECHO? ", "split", "\nECHO? x\nECHO? y\n"}) {
        ASSERT_TRUE(client.Send(piece));
        // The pause makes it likely that each piece arrives on its own; without it TCP could merge
        // them and the split would go untested. The five pieces make four messages, and the third
        // piece ends one and begins the next.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(client.Line(), "ORVANE,FAKE,DAC000,0");
    EXPECT_EQ(client.Line(), "split");
    EXPECT_EQ(client.Line(), "x");
    EXPECT_EQ(client.Line(), "y");

    // A definite-length block holding newlines ends no message early; sent
    // one byte at a time, header and all.
    const std::string block("ab\ncd\n\n\xff\x00z", 10);
    // After '#', the 2 says that two digits of length follow, and those digits are 10. With "DATA
    // " (5), "#2" (2), "10" (2), the block (10) and the newline (1) the message has 20 bytes.
    const std::string message = "DATA #2" + std::to_string(block.size()) + block + "\n";
    ASSERT_EQ(message.size(), 20u);
    for (char byte : message)
        ASSERT_TRUE(client.Send(std::string_view(&byte, 1)));
    ASSERT_TRUE(client.Send("DATA?\n"));
    uint32_t sum = 0;
    // Unsigned, so that 0xff adds 255 and not -1 where char is signed. The ten bytes add up to
    // 801, and the answer expected is "10,801".
    for (unsigned char c : block)
        sum += c;
    EXPECT_EQ(client.Line(), "10," + std::to_string(sum));
    EXPECT_EQ(server->Dropped(), 0u);
}

TEST_F(RawServerTest, AFloodingClientIsDroppedWhileAnotherIsServed)
{
    Start([](Config& c) { c.max_unread_bytes = 256 * 1024; });
    // A small receive window, so that the answers pile up on the server soon.
    TestClient flooder;
    ASSERT_TRUE(flooder.Connect(Port(), false, 4096));
    TestClient steady(Port());

    // One burst is 1200 bytes of requests for 100 answers of 20000, about 2,000,000 bytes against
    // the 262144 that may wait unread.
    std::string burst;
    for (int i = 0; i < 100; ++i)
        burst += "FILL? 20000\n";
    int answered = 0;
    for (int round = 0; round < 40 && server->Dropped() == 0; ++round) {
        // The result is ignored on purpose, and the limit of one second keeps a blocked flooder
        // from holding up the steady client's turn.
        flooder.Send(burst, 1); // fails once the server has dropped it
        ASSERT_TRUE(steady.Send("ECHO? " + std::to_string(round) + "\n"));
        // Waiting for the answer in every round shows that the other client is served while the
        // flood is going on, not just after it.
        ASSERT_EQ(steady.Line(), std::to_string(round));
        ++answered;
    }
    EXPECT_TRUE(Eventually([&] { return server->Dropped() == 1; }));
    EXPECT_TRUE(flooder.Closed());
    EXPECT_GT(answered, 0);
    ASSERT_TRUE(steady.Send("ECHO? still here\n"));
    EXPECT_EQ(steady.Line(), "still here");
    // Both counts must come back to the steady client alone: a dropped client also gives up its
    // session.
    EXPECT_TRUE(Eventually([&] { return server->Clients() == 1 && sessions->Open() == 1; }));
}

TEST_F(RawServerTest, AClientThatNeverReadsIsDroppedAfterTheStallLimit)
{
    Start([](Config& c) { c.stall_seconds = 1; });
    TestClient sleeper;
    ASSERT_TRUE(sleeper.Connect(Port(), false, 4096));
    TestClient steady(Port());
    // One answer larger than the socket buffers, never read.
    ASSERT_TRUE(sleeper.Send("FILL? 3000000\n"));
    const auto start = std::chrono::steady_clock::now();
    while (server->Dropped() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        ASSERT_TRUE(steady.Send("ECHO? ping\n"));
        // A limit of one second instead of the usual five: a server stuck writing to the sleeper
        // would show up here as "<timeout>".
        ASSERT_EQ(steady.Line(1), "ping");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(server->Dropped(), 1u);
    EXPECT_TRUE(Eventually([&] { return server->Clients() == 1; }));
}

TEST_F(RawServerTest, AClientBreakingABoundIsDropped)
{
    Start();
    TestClient endless(Port()), steady(Port());
    // A line longer than any program message may be.
    const std::string line(scpi::kMaxLineBytes + 10, 'a');
    // May fail halfway, as the server can drop the client before the whole line is sent, so only
    // the close that follows is checked.
    endless.Send(line, 2);
    EXPECT_TRUE(endless.Closed());
    EXPECT_EQ(server->Dropped(), 1u);
    ASSERT_TRUE(steady.Send("*IDN?\n"));
    EXPECT_EQ(steady.Line(), "ORVANE,FAKE,DAC000,0");
}

TEST_F(RawServerTest, ClientsBeyondTheSessionLimitAreClosedAtOnce)
{
    Start([](Config& c) { c.max_sessions = 2; });
    TestClient a(Port(0)), b(Port(1));
    ASSERT_TRUE(a.Send("*IDN?\n") && b.Send("*IDN?\n"));
    // A connect can succeed before the server has accepted the client. Waiting for both answers
    // makes sure the two sessions are taken before the third client comes.
    ASSERT_EQ(a.Line(), "ORVANE,FAKE,DAC000,0");
    ASSERT_EQ(b.Line(), "ORVANE,FAKE,DAC001,0");
    // The limit counts both boards' clients together.
    TestClient third(Port(0));
    third.Send("*IDN?\n");
    EXPECT_TRUE(third.Closed());
    EXPECT_EQ(server->Refused(), 1u);
    a.Close();
    // Without this wait the fourth client could arrive before the first one's session is free and
    // be refused too.
    EXPECT_TRUE(Eventually([&] { return server->Clients() == 1; }));
    TestClient fourth(Port(0));
    ASSERT_TRUE(fourth.Send("*IDN?\n"));
    EXPECT_EQ(fourth.Line(), "ORVANE,FAKE,DAC000,0");
}

TEST_F(RawServerTest, AnInstrumentThatRefusesALinkRefusesTheClient)
{
    // At most one link may be open, while the default session limit is higher, so the refusal
    // comes from the instruments and not from the session count.
    Start({}, 1);
    TestClient a(Port());
    ASSERT_TRUE(a.Send("*IDN?\n"));
    ASSERT_EQ(a.Line(), "ORVANE,FAKE,DAC000,0");
    TestClient b(Port());
    EXPECT_TRUE(b.Closed());
    EXPECT_EQ(server->Refused(), 1u);
    EXPECT_TRUE(Eventually([&] { return sessions->Open() == 1; }))
        << "the refused client's session is given back";
}

TEST_F(RawServerTest, ClientsOutsideTheAllowListAreClosedAtOnce)
{
    Start([](Config& c) {
        std::string error;
        ASSERT_TRUE(ParseAllowList("10.0.0.0/8, ::1", c.allow, error));
    });
    TestClient outsider(Port());
    outsider.Send("VAL 99\n");
    EXPECT_TRUE(outsider.Closed());
    EXPECT_EQ(server->Refused(), 1u);
    EXPECT_EQ(instruments->OpenLinks(), 0u) << "no conversation was opened for it";
}

TEST_F(RawServerTest, AClientThatShutsItsSideGetsItsAnswersFirst)
{
    Start();
    TestClient client(Port());
    ASSERT_TRUE(client.Send("ECHO? last words\n"));
    // Closes the sending direction only. The server reads an end of stream but can still write, so
    // it must send the pending answer before it closes.
    client.ShutdownWrite();
    EXPECT_EQ(client.Line(), "last words");
    EXPECT_EQ(client.Line(), "<closed>");
}

TEST_F(RawServerTest, IdleClientsAreClosedWhenAsked)
{
    Start([](Config& c) { c.idle_seconds = 1; });
    TestClient idle(Port()), busy(Port());
    // Eight rounds of 200 ms take at least 1.6 s, past the idle limit of 1 s, while the busy
    // client is never quiet for much longer than 0.2 s.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(busy.Send("ECHO? b\n"));
        ASSERT_EQ(busy.Line(), "b");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(idle.Closed(2));
    ASSERT_TRUE(busy.Send("ECHO? b\n"));
    EXPECT_EQ(busy.Line(), "b");
}

TEST_F(RawServerTest, ListensOnIpv6Loopback)
{
    Start([](Config& c) {
        std::string error;
        ASSERT_TRUE(ParseEndpoint("[::1]:1", c.listen, error));
        // Parsing stored port 1, which is there only to complete the text; 0 lets the system
        // choose again.
        c.listen.port = 0;
    });
    TestClient client;
    if (!client.Connect(Port(), true))
        GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_TRUE(client.Send("*IDN?\n"));
    EXPECT_EQ(client.Line(), "ORVANE,FAKE,DAC000,0");
    EXPECT_EQ(instruments->LastPeer().rfind("[::1]:", 0), 0u) << instruments->LastPeer();
}

TEST_F(RawServerTest, StopEndsEveryConversation)
{
    Start();
    TestClient a(Port(0)), b(Port(1));
    // The answers prove that both links are open before Stop, so the zero counts below mean
    // something.
    ASSERT_TRUE(a.Send("*IDN?\n") && b.Send("*IDN?\n"));
    ASSERT_EQ(a.Line(), "ORVANE,FAKE,DAC000,0");
    ASSERT_EQ(b.Line(), "ORVANE,FAKE,DAC001,0");
    server->Stop();
    // Checked without Eventually: the links and sessions must be gone by the time Stop returns.
    EXPECT_EQ(instruments->OpenLinks(), 0u);
    EXPECT_EQ(sessions->Open(), 0u);
    EXPECT_TRUE(a.Closed());
    TestClient late;
    // The listener must be gone as well, not just the conversations.
    EXPECT_FALSE(late.Connect(Port(0)));
}

} // namespace
} // namespace orvane::net
