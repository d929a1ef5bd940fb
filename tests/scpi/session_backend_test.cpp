// The SCPI suites over the real document session on the simulated board, and
// what only a board's document shows: its records, files and the board
// shared with other documents.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "model/result_codes.h"
#include "scpi/session_backend.h"
#include "tests/scpi/scpi_fixture.h"

namespace orvane::scpi::test {
namespace {

// Two boards of the simulated driver's default kind, described in a file of
// their own so that no configuration of the machine's leaks in.
void DescribeBoards()
{
    static TempDir dir;
    static const std::string path = dir / "boards.ini";
    std::ofstream(path) << "[DAC000]\n[DAC001]\n";
    ::setenv("DACDRV_CONFIG", path.c_str(), 1);
}

std::shared_ptr<SessionBackend> BoardBackend(const std::string& board)
{
    return std::make_shared<SessionBackend>(std::make_shared<DocumentSession>(), board);
}

BackendKind Session()
{
    BackendKind kind;
    kind.name = "Session";
    kind.make = [] {
        DescribeBoards();
        return std::vector<std::shared_ptr<Backend>>{BoardBackend("DAC000"), BoardBackend("DAC001")};
    };
    kind.points = [](Backend& be, int16_t channel) {
        return static_cast<SessionBackend&>(be).Session().UploadedPoints(channel);
    };
    return kind;
}

} // namespace

ORVANE_SCPI_SUITES(Session, Session());

namespace {

// Instruments on both boards, a files folder, and the board's documents.
class ScpiSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { DescribeBoards(); }
    Instruments& Set()
    {
        if (!instruments_) {
            backends_ = {BoardBackend("DAC000"), BoardBackend("DAC001")};
            Config config;
            config.files_folder = files.path();
            instruments_ = MakeInstruments({backends_.begin(), backends_.end()}, config);
        }
        return *instruments_;
    }
    DocumentSession& Document(size_t index) { return backends_.at(index)->Session(); }

    TempDir files;
    std::vector<std::shared_ptr<SessionBackend>> backends_;
    std::unique_ptr<Instruments> instruments_;
};

TEST_F(ScpiSessionTest, TheInstrumentIsAClientsDocumentOnItsBoard)
{
    Set();
    EXPECT_EQ(backends_[0]->OpenResult(), 0);
    const DocumentRecords r = Document(1).Records();
    EXPECT_EQ(r.automation_open, 1);
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.settings.devname_name, "DAC001");
    EXPECT_EQ(Document(1).DeviceName(), "DAC001");

    // The server's set: one per board of the list, in its order.
    const auto made = MakeSessionBackends();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->BoardName(), "DAC001");
    EXPECT_EQ(made[1]->BoardType(), "AO-1616-SIM");
    EXPECT_EQ(static_cast<SessionBackend&>(*made[1]).OpenResult(), 0);
}

TEST_F(ScpiSessionTest, TheBlockBoundIsTheBoardsMemory)
{
    // Boards of one type answer alike: the second is of another.
    std::ofstream(std::getenv("DACDRV_CONFIG")) << "[DAC000]\nmemory = 65536\n[DAC001]\ntype = AO-1616-L\n";
    Set();
    EXPECT_EQ(backends_[0]->MaxSamples(), static_cast<int>(MaxSamplesOfMemory(65536)));
    EXPECT_EQ(backends_[1]->MaxSamples(), static_cast<int>(MaxSamplesOfMemory(kBufferSamples)));
    EXPECT_EQ(backends_[1]->BoardType(), "AO-1616-L");
}

TEST_F(ScpiSessionTest, ResetLeavesWhatANewInstrumentHas)
{
    auto link = Set().Open(0, "x");
    const std::string fresh = files / "fresh.ini";
    ASSERT_EQ(Document(0).ExportSettingFile(fresh), 0);
    Talk(*link, "SYST:CHAN 3;:FREQ 250;SOUR2:VOLT 3;:SOUR3:FUNC SQU;:BURS:MODE AUTO;:TRIG:SOUR EXT;"
                ":OUTP:REP 4;:DATA:ARB 0,1;:FUNC ARB;:MMEM:STOR:STAT 'changed';:OUTP ON\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    Talk(*link, "*RST\n");
    EXPECT_EQ(Talk(*link, "OUTP?;:STAT:OPER:COND?;:SYST:MODE?\n"), "0;0;ADV\n");
    EXPECT_EQ(Document(0).DeviceStatus(), 0);
    EXPECT_EQ(Document(0).Path(), "");
    EXPECT_TRUE(Document(0).UploadedPoints(0).empty());
    const std::string reset = files / "reset.ini";
    ASSERT_EQ(Document(0).ExportSettingFile(reset), 0);
    std::ifstream a(fresh), b(reset);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(ScpiSessionTest, UploadedDataLivesOnInASavedState)
{
    auto link = Set().Open(0, "x");
    const std::vector<float> points = {0.0f, 0.25f, -7.5f, 3.0f, 1e-6f};
    Talk(*link,
         "SYST:CHAN 2;:SOUR2:DATA:ARB " + FloatBlock(points) + ";:SOUR2:FUNC ARB;:MMEM:STOR:STAT 'arb'\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    EXPECT_TRUE(std::filesystem::is_regular_file(files / "arb-ch2.csv"));
    const auto played = Document(0).Records().settings.channel_list.at(1).arbitrary;
    ASSERT_TRUE(played);

    // The other board's instrument loads it and plays the same data.
    auto other = Set().Open(1, "y");
    Talk(*other, "MMEM:LOAD:STAT 'arb'\n");
    EXPECT_EQ(Errors(*other), std::vector<int>{});
    EXPECT_EQ(Talk(*other, "SYST:CHAN?;:SOUR2:FUNC?\n"), "2;ARB\n");
    const auto loaded = Document(1).Records().settings.channel_list.at(1).arbitrary;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, *played);
}

TEST_F(ScpiSessionTest, ABoardAnotherDocumentPlaysIsRefusedEitherWay)
{
    auto link = Set().Open(0, "x");
    DocumentSession client; // a D-Bus client's document on the same board
    ASSERT_EQ(client.OpenApplication(1, "DAC000"), 0);
    ASSERT_EQ(client.StartOperation(), 0);

    EXPECT_EQ(Talk(*link, "OUTP ON;OUTP?\n"), "0\n");
    const std::string e = NextError(*link);
    EXPECT_EQ(
        e.rfind("-221,\"Settings conflict;10006 Cannot start: the board DAC000 is playing the set-up of "
                "another document",
                0),
        0u)
        << e;
    // The instrument's own set-up may still change; the other board is free.
    EXPECT_EQ(Talk(*link, "FREQ 20;FREQ?\n"), "20\n");
    auto other = Set().Open(1, "y");
    EXPECT_EQ(Talk(*other, "OUTP ON;OUTP?\n"), "1\n");

    ASSERT_EQ(client.StopOperation(), 0);
    EXPECT_EQ(Talk(*link, "OUTP ON;OUTP?\n"), "1\n");
    std::string why;
    EXPECT_EQ(client.StartOperation(&why), result::kDeviceBusy);
    EXPECT_NE(why.find("DAC000"), std::string::npos);
    EXPECT_EQ(Errors(*link), std::vector<int>{});
}

TEST_F(ScpiSessionTest, AnOutputThatEndsByItselfLetsTheBoardGo)
{
    auto link = Set().Open(0, "x");
    // 1000 Hz, one repeat: over at once; the instrument's own thread hands
    // the driver's message to the document.
    Talk(*link, "FREQ 1000;:OUTP:REP 1;:OUTP ON\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Document(0).Running() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Document(0).Running());
    EXPECT_EQ(Talk(*link, "OUTP?\n"), "0\n");
    DocumentSession client;
    ASSERT_EQ(client.OpenApplication(1, "DAC000"), 0);
    EXPECT_EQ(client.StartOperation(), 0);
}

} // namespace
} // namespace orvane::scpi::test
