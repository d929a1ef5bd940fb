// Links as the transports use them: blocks and bounds on input, answers and
// their bound, the status byte, the error queue, locks, persistence across
// links, sessions and threads.
#include <algorithm>
#include <cstring>
#include <thread>

#include "tests/scpi/scpi_fixture.h"

namespace orvane::scpi::test {
namespace {

const std::vector<float> kPoints = {0.0f, 0.5f, -0.5f, 1.25f, -10.0f, 10.0f};

void ExpectPoints(const BackendKind& kind, Backend& be, const std::vector<float>& want)
{
    if (kind.points) {
        EXPECT_EQ(kind.points(be, 0), want);
    }
}

TEST_P(ScpiTest, BlockInEitherByteOrder)
{
    auto link = Open();
    Talk(*link, "DATA:ARB " + FloatBlock(kPoints) + "\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    ExpectPoints(GetParam(), BackendOf(0), kPoints);

    const std::vector<float> other = {1.0f, 2.0f, 3.0f};
    Talk(*link, "FORM:BORD NORM;:DATA:ARB " + FloatBlock(other, true) + ";:FORM:BORD?\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    ExpectPoints(GetParam(), BackendOf(0), other);
}

TEST_P(ScpiTest, BlockSplitAcrossFeedsWaits)
{
    auto link = Open();
    const std::string message = "DATA:ARB " + FloatBlock(kPoints) + ";*OPC?\n";
    for (char c : message) {
        EXPECT_EQ(link->Pending(), 0u);
        ASSERT_TRUE(link->Feed(std::string_view(&c, 1), false));
    }
    EXPECT_EQ(link->Take(SIZE_MAX), "1\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    ExpectPoints(GetParam(), BackendOf(0), kPoints);
}

TEST_P(ScpiTest, BlockDataMayHoldNewlinesAndSemicolons)
{
    auto link = Open();
    // 0x0A and 0x3B bytes inside the floats: only the length ends the block.
    std::vector<float> points = {0.0f, 0.0f};
    const uint32_t tricky = 0x3B0A3B0A; // a small positive float
    std::memcpy(&points[1], &tricky, 4);
    EXPECT_EQ(Talk(*link, "DATA:ARB " + FloatBlock(points) + ";*OPC?\n"), "1\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    ExpectPoints(GetParam(), BackendOf(0), points);
}

TEST_P(ScpiTest, IndefiniteBlockEndsAtNewlineOrEndMark)
{
    auto raw = Open();
    std::string block = FloatBlock({0.25f, 0.75f});
    block = "#0" + block.substr(3); // "#18" + 8 bytes -> "#0" + 8 bytes
    EXPECT_EQ(Talk(*raw, "DATA:ARB " + block + "\n*OPC?\n"), "1\n");
    EXPECT_EQ(Errors(*raw), std::vector<int>{});
    ExpectPoints(GetParam(), BackendOf(0), {0.25f, 0.75f});

    // With end marks, newlines inside are data; the NL before END is not.
    auto marked = Open();
    marked->UseEndMarks();
    std::vector<float> points = {0.0f, 0.0f};
    const uint32_t newline = 0x0A0A0A0A;
    std::memcpy(&points[0], &newline, 4);
    std::string data = FloatBlock(points).substr(3);
    ASSERT_TRUE(marked->Feed("DATA:ARB #0" + data.substr(0, 3), false));
    ASSERT_TRUE(marked->Feed(data.substr(3) + "\n", true));
    EXPECT_EQ(Errors(*marked), std::vector<int>{});
    ExpectPoints(GetParam(), BackendOf(0), points);
}

TEST_P(ScpiTest, BadBlocks)
{
    auto link = Open();
    Talk(*link, "DATA:ARB #3ab\n");      // header digits
    Talk(*link, "DATA:ARB #15abcde\n");  // not whole float32 points
    Talk(*link, "FREQ #14abcd\n");       // a block where none is taken
    Talk(*link, "DATA:ARB #14abcd,1\n"); // more than the block
    EXPECT_EQ(Errors(*link), (std::vector<int>{-161, -161, -168, -108}));
    EXPECT_EQ(Talk(*link, "*OPC?\n"), "1\n");

    // An end mark inside a definite block: truncated, and the next message
    // is read afresh.
    auto marked = Open();
    marked->UseEndMarks();
    ASSERT_TRUE(marked->Feed("DATA:ARB #18abc", true));
    ASSERT_TRUE(marked->Feed("*OPC?\n", true));
    EXPECT_EQ(marked->Take(SIZE_MAX), "1\n");
    EXPECT_EQ(Errors(*marked), std::vector<int>{-161});
}

TEST_P(ScpiTest, BlockBeyondTheBoardsBuffer)
{
    Set();
    const size_t too_many = static_cast<size_t>(BackendOf(0).MaxSamples()) * 4 + 4;
    const std::string header =
        "#9" + std::string(9 - std::to_string(too_many).size(), '0') + std::to_string(too_many);

    // The raw socket cannot find the next message: the client is dropped.
    auto raw = Open();
    EXPECT_FALSE(raw->Feed("DATA:ARB " + header, false));

    // With end marks the rest of the message is skipped.
    auto marked = Open();
    marked->UseEndMarks();
    ASSERT_TRUE(marked->Feed("DATA:ARB " + header, false));
    ASSERT_TRUE(marked->Feed(std::string(100000, 'x'), false));
    ASSERT_TRUE(marked->Feed("\n*IDN?\n", true));
    EXPECT_EQ(marked->Pending(), 0u);
    EXPECT_EQ(Talk(*marked, "*OPC?\n"), "1\n");
    EXPECT_EQ(Errors(*marked), std::vector<int>{-223});

    // An indefinite block ends at a newline, so the raw socket resumes.
    auto flood = Open();
    ASSERT_TRUE(flood->Feed("DATA:ARB #0", false));
    const std::string chunk(1 << 20, 'x');
    for (size_t sent = 0; sent <= too_many; sent += chunk.size())
        ASSERT_TRUE(flood->Feed(chunk, false));
    EXPECT_EQ(Talk(*flood, "\n*OPC?\n"), "1\n");
    EXPECT_EQ(Errors(*flood), std::vector<int>{-223});
}

TEST_P(ScpiTest, ProgramMessageBound)
{
    const std::string longest = "*OPC?;" + std::string(kMaxLineBytes - 7, ' ') + "\n";
    auto link = Open();
    EXPECT_EQ(Talk(*link, longest), "1\n");

    auto raw = Open();
    EXPECT_FALSE(raw->Feed(std::string(kMaxLineBytes + 1, ' '), false));

    // With end marks the rest of the message is skipped; what ran before
    // the bound was broken has answered.
    auto marked = Open();
    marked->UseEndMarks();
    ASSERT_TRUE(marked->Feed("*OPC?;" + std::string(kMaxLineBytes, ' '), false));
    ASSERT_TRUE(marked->Feed(";*IDN?", true));
    EXPECT_EQ(marked->Take(SIZE_MAX), "1\n");
    EXPECT_EQ(Talk(*marked, "*OPC?\n"), "1\n");
    EXPECT_EQ(Errors(*marked), std::vector<int>{-223});
}

TEST_P(ScpiTest, EndMarkEndsAMessage)
{
    auto link = Open();
    link->UseEndMarks();
    ASSERT_TRUE(link->Feed("FREQ 5;FRE", false));
    ASSERT_TRUE(link->Feed("Q?", true));
    bool end = false;
    EXPECT_EQ(link->Take(SIZE_MAX, &end), "5\n");
    EXPECT_TRUE(end);
    // NL then END is one terminator, not an empty message more.
    ASSERT_TRUE(link->Feed("*OPC?\n", true));
    EXPECT_EQ(link->Take(SIZE_MAX), "1\n");
}

TEST_P(ScpiTest, TakeGivesOneMessageWhenAskedForItsEnd)
{
    auto link = Open();
    ASSERT_TRUE(link->Feed("*OPC?\nSYST:VERS?\n", false));
    EXPECT_EQ(link->Pending(), 9u);
    bool end = true;
    EXPECT_EQ(link->Take(1, &end), "1");
    EXPECT_FALSE(end);
    EXPECT_EQ(link->Take(100, &end), "\n");
    EXPECT_TRUE(end);
    EXPECT_EQ(link->Take(100, &end), "1999.0\n");
    EXPECT_TRUE(end);
    EXPECT_EQ(link->Take(100, &end), "");
    EXPECT_FALSE(end);
}

TEST_P(ScpiTest, UnreadAnswersAreBounded)
{
    config.max_output_bytes = 1000;
    auto link = Open();
    Talk(*link, "*CLS\n");
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "*IDN?\n";
    ASSERT_TRUE(link->Feed(many, false));
    EXPECT_LE(link->Pending(), 1000u);
    const std::string kept = link->Take(SIZE_MAX);
    EXPECT_EQ(kept.back(), '\n'); // whole answers only
    const std::vector<int> errors = Errors(*link);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), -430);
    EXPECT_EQ(Talk(*link, "*ESR?\n"), "4\n"); // QYE
}

TEST_P(ScpiTest, ClearDropsInputAndAnswersButKeepsErrors)
{
    auto link = Open();
    ASSERT_TRUE(link->Feed("FOO\n*IDN?\nDATA:ARB #18abc", false));
    EXPECT_GT(link->Pending(), 0u);
    link->Clear();
    EXPECT_EQ(link->Pending(), 0u);
    EXPECT_EQ(Talk(*link, "*OPC?\n"), "1\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{-113});
}

TEST_P(ScpiTest, StatusByteOfTheLink)
{
    auto link = Open();
    EXPECT_EQ(Talk(*link, "*ESR?\n"), "128\n"); // a new link's register: power on
    EXPECT_EQ(link->StatusByte(), 0);
    ASSERT_TRUE(link->Feed("*OPC?\n", false));
    EXPECT_EQ(link->StatusByte(), 0x10); // MAV
    link->Take(SIZE_MAX);
    Talk(*link, "*SRE 4;FOO\n");
    EXPECT_EQ(link->StatusByte(), 0x44); // EAV and RQS
}

TEST_P(ScpiTest, ErrorQueueOverflow)
{
    auto link = Open();
    std::string bad;
    for (int i = 0; i < 40; ++i)
        bad += "FOO\n";
    Talk(*link, bad);
    EXPECT_EQ(Talk(*link, "SYST:ERR:COUN?\n"), "32\n");
    // A full queue takes nothing more, and the -350 stays last.
    Talk(*link, "BAR\nBAZ\n");
    EXPECT_EQ(Talk(*link, "SYST:ERR:COUN?\n"), "32\n");
    EXPECT_EQ(NextError(*link), "-113,\"Undefined header;FOO\"");
    const std::vector<int> errors = Errors(*link);
    ASSERT_EQ(errors.size(), 31u);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), -113), 30);
    EXPECT_EQ(errors.back(), -350);
    Talk(*link, bad);
    Talk(*link, "*CLS\n");
    EXPECT_EQ(NextError(*link), "0,\"No error\"");
}

TEST_P(ScpiTest, LockRefusesOtherLinksChanges)
{
    auto a = Open(0, "10.0.0.1:1");
    auto b = Open(0, "10.0.0.2:2");
    EXPECT_EQ(a->Lock(), Link::LockResult::kLocked);
    EXPECT_EQ(a->Lock(), Link::LockResult::kLocked); // again: still its own
    EXPECT_EQ(b->Lock(), Link::LockResult::kHeldByOther);
    EXPECT_EQ(Talk(*b, "SYST:LOCK:REQ?;OWN?\n"), "0;OTHER\n");

    Talk(*b, "FREQ 5\n*RST\nOUTP ON\n");
    EXPECT_EQ(Talk(*b, "FREQ?;*IDN?;SYST:ERR?\n"), "1;KORVEL,AO-1616-SIM,DAC000,9.9.9;-203,\"Command "
                                                   "protected;locked by another connection (10.0.0.1:1)\"\n");
    EXPECT_EQ(Errors(*b), (std::vector<int>{-203, -203}));
    // Its own registers are its own to change.
    EXPECT_EQ(Talk(*b, "*ESE 4;*ESE?;FORM:BORD NORM\n"), "4\n");

    EXPECT_EQ(Talk(*a, "FREQ 7;FREQ?\n"), "7\n");
    EXPECT_FALSE(b->Unlock());
    EXPECT_TRUE(a->Unlock());
    EXPECT_FALSE(a->Unlock());
    EXPECT_EQ(Talk(*b, "FREQ 8;FREQ?\n"), "8\n");

    // A lock taken by command ends with its holder.
    EXPECT_EQ(Talk(*a, "SYST:LOCK:REQ?\n"), "1\n");
    Talk(*b, "FREQ 9\n");
    EXPECT_EQ(NextError(*b), "-203,\"Command protected;locked by another connection (10.0.0.1:1)\"");
    a.reset();
    EXPECT_EQ(Talk(*b, "FREQ 9;FREQ?\n"), "9\n");
    EXPECT_EQ(b->Lock(), Link::LockResult::kLocked);
}

TEST_P(ScpiTest, InstrumentOutlivesItsLinks)
{
    {
        auto a = Open();
        Talk(*a, "FREQ 250;OUTP ON;FOO\n");
    }
    auto b = Open();
    EXPECT_EQ(Talk(*b, "FREQ?;OUTP?;SYST:ERR:COUN?\n"), "250;1;0\n");
    Talk(*b, "OUTP OFF\n");

    // Two boards are two instruments.
    auto other = Open(1);
    EXPECT_EQ(Talk(*other, "FREQ?;*IDN?;INST?\n"), "1;KORVEL,AO-1616-SIM,DAC001,9.9.9;\"DAC001\"\n");
}

TEST_P(ScpiTest, SessionsAreCountedOverAllInstruments)
{
    config.max_sessions = 3;
    auto a = Open(0), b = Open(1), c = Open(0);
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(Open(1));
    b.reset();
    EXPECT_TRUE(Open(1));
    EXPECT_FALSE(Set().Open(5, "x"));
}

TEST_P(ScpiTest, InstrumentNames)
{
    Instruments& set = Set();
    ASSERT_EQ(set.Count(), 2u);
    EXPECT_EQ(set.Name(0), "DAC000");
    EXPECT_EQ(set.Name(1), "DAC001");
    EXPECT_EQ(set.Name(2), "");
    EXPECT_EQ(set.Find("inst0"), 0);
    EXPECT_EQ(set.Find("INST1"), 1);
    EXPECT_EQ(set.Find("dac001"), 1);
    EXPECT_EQ(set.Find("inst2"), -1);
    EXPECT_EQ(set.Find("inst"), -1);
    EXPECT_EQ(set.Find("inst99999999999999999999"), -1);
    EXPECT_EQ(set.Find("DAC002"), -1);
}

TEST_P(ScpiTest, LinksOnThreads)
{
    // Two links to one instrument (each on a channel of its own) and one to
    // the other, all at once.
    auto a = Open(0), b = Open(0), c = Open(1);
    Talk(*a, "SYST:CHAN 2\n");
    auto work = [](Link* link, int channel, int base) {
        const std::string source = "SOUR" + std::to_string(channel) + ":PHAS ";
        for (int i = 0; i < 200; ++i) {
            const int f = base + i % 50;
            EXPECT_EQ(Talk(*link, source + std::to_string(f) + ";PHAS?;:SYST:ERR?\n"),
                      std::to_string(f) + ";0,\"No error\"\n");
        }
    };
    std::thread ta(work, a.get(), 1, 10), tb(work, b.get(), 2, 100), tc(work, c.get(), 1, 200);
    ta.join();
    tb.join();
    tc.join();
}

} // namespace
} // namespace orvane::scpi::test
