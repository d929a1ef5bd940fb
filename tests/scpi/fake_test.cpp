// The SCPI suites over the fake backend, and what only the fake can show.
#include "tests/scpi/fake_backend.h"
#include "tests/scpi/scpi_fixture.h"

namespace orvane::scpi::test {
namespace {

// Builds two fresh in-memory boards for the shared suites each time make is called. The tests
// below use a set of their own with one board, so index 0 is the only one to open. Points casts
// without a check and must get a backend that make built.
BackendKind Fake()
{
    BackendKind kind;
    kind.name = "Fake";
    kind.make = [] {
        const std::vector<std::string> boards = {"DAC000", "DAC001"};
        return std::vector<std::shared_ptr<Backend>>{std::make_shared<FakeBackend>("DAC000", boards),
                                                     std::make_shared<FakeBackend>("DAC001", boards)};
    };
    kind.points = [](Backend& be, int16_t channel) { return static_cast<FakeBackend&>(be).Points(channel); };
    return kind;
}

} // namespace

ORVANE_SCPI_SUITES(Fake, Fake());

namespace {

class ScpiFakeTest : public ::testing::Test {
  protected:
    Instruments& Own()
    {
        if (!instruments_) {
            const std::vector<std::string> boards = {"DAC000", "DAC001"};
            instruments_ = MakeInstruments({std::make_shared<FakeBackend>("DAC000", boards)}, Config{});
        }
        return *instruments_;
    }
    std::unique_ptr<Instruments> instruments_;
};

TEST_F(ScpiFakeTest, WaitingForTheStartTrigger)
{
    auto link = Own().Open(0, "x");
    // 288 is 256 + 32, and 32 is SCPI's waiting-for-trigger bit; the output already counts as on.
    EXPECT_EQ(Talk(*link, "TRIG:SOUR EXT;:OUTP ON;:STAT:OPER:COND?;:OUTP?\n"), "288;1\n");
}

TEST_F(ScpiFakeTest, FrequencyChangesWhileRunning)
{
    auto link = Own().Open(0, "x");
    // The leading colon returns to the root of the command tree before PER.
    EXPECT_EQ(Talk(*link, "OUTP ON;:FREQ 100;FREQ?;:PER 0.5;PER?\n"), "100;0.5\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
}

} // namespace
} // namespace orvane::scpi::test
