/*
 * Calls the automation methods in process, with neither bus nor window, and checks both their
 * answers and the state they leave behind. A Document puts together a temporary folder, a board
 * file, a real session and the methods on top of it. The table test feeds the shared cases through
 * DirectClient to RunCase, while the MethodRecords tests call the methods themselves and then read
 * the session's records and settings. The board file is found through an environment variable,
 * which is process-wide, so Documents have to live one after another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <stdlib.h>

#include "automation/methods.h"
#include "method_cases.h"
#include "method_host.h"
#include "model/result_codes.h"

namespace orvane::testing {
namespace {

// The methods themselves as the client.
class DirectClient final : public MethodClient {
  public:
    // Forwards without converting anything, so codes and values are exactly those of Methods,
    // whose object must outlive this one.
    explicit DirectClient(automation::Methods& m) : m_(m) {}
    int32_t OpenApplication(int16_t mode, const std::string& name) override
    {
        return m_.OpenApplication(mode, name);
    }
    int32_t CloseApplication() override { return m_.CloseApplication(); }
    int32_t StartOperation() override { return m_.StartOperation(); }
    int32_t StopOperation() override { return m_.StopOperation(); }
    int32_t GetApplicationStatus(int32_t& status) override { return m_.GetApplicationStatus(status); }
    int32_t ExportSettingFile(const std::string& path) override { return m_.ExportSettingFile(path); }
    int32_t ImportSettingFile(const std::string& path) override { return m_.ImportSettingFile(path); }
    int32_t SaveDataFile(const std::string& path, int16_t p1, int16_t p2) override
    {
        return m_.SaveDataFile(path, p1, p2);
    }
    int32_t SetDeviceName(const std::string& name) override { return m_.SetDeviceName(name); }
    int32_t GetDeviceName(std::string& name) override { return m_.GetDeviceName(name); }
    int32_t SetDeviceSetting(int16_t channels, float frequency, int16_t type, int16_t unit) override
    {
        return m_.SetDeviceSetting(channels, frequency, type, unit);
    }
    int32_t GetDeviceSetting(int16_t& channels, float& frequency, int16_t& type, int16_t& unit) override
    {
        return m_.GetDeviceSetting(channels, frequency, type, unit);
    }
    int32_t SetOscilation(int16_t type, int16_t start, float stop) override
    {
        return m_.SetOscilation(type, start, stop);
    }
    int32_t GetOscilation(int16_t& type, int16_t& start, float& stop) override
    {
        return m_.GetOscilation(type, start, stop);
    }
    int32_t SetChannelSetting(int16_t ch, float a, float o, int16_t type, int16_t unit, float d,
                              float p) override
    {
        return m_.SetChannelSetting(ch, a, o, type, unit, d, p);
    }
    int32_t GetChannelSetting(int16_t ch, float& a, float& o, int16_t& type, int16_t& unit, float& d,
                              float& p) override
    {
        return m_.GetChannelSetting(ch, a, o, type, unit, d, p);
    }
    int32_t SetWaveType(int16_t ch, int16_t wave) override { return m_.SetWaveType(ch, wave); }
    int32_t GetWaveType(int16_t ch, int16_t& wave) override { return m_.GetWaveType(ch, wave); }
    int32_t SetArbitraryDataFile(int16_t ch, const std::string& path) override
    {
        return m_.SetArbitraryDataFile(ch, path);
    }
    int32_t GetArbitraryDataFile(int16_t ch, std::string& path) override
    {
        return m_.GetArbitraryDataFile(ch, path);
    }
    int32_t SetAoSweep(int16_t ch, int16_t type, int16_t times, float start, float stop) override
    {
        return m_.SetAoSweep(ch, type, times, start, stop);
    }
    int32_t GetAoSweep(int16_t ch, int16_t& type, int16_t& times, float& start, float& stop) override
    {
        return m_.GetAoSweep(ch, type, times, start, stop);
    }

  private:
    automation::Methods& m_;
};

class CaseFolder {
  public:
    CaseFolder()
    {
        // mkdtemp overwrites the six X in place, so it needs a writable string, and the template
        // must end in them. path_ is set after success and stays empty otherwise.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-methods.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~CaseFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// One document on the board of the case, in a folder of its own.
struct Document {
    explicit Document(const std::string& board_text) : board(folder.path())
    {
        // The board has to be described before InitialUpdate: Describe writes the file and queries
        // the driver, so that the session initializes on this case's board.
        board.Describe(board_text);
        // A new document's window updates its views once, as the desktop program's does.
        host.InitialUpdate();
    }
    // Declaration order is construction order: board needs the folder's path, methods refers to
    // host, client to methods. Destruction runs backwards, so the session is gone before the
    // variable is unset and the folder deleted.
    CaseFolder folder;
    BoardFile board;
    NoBusHost host;
    automation::Methods methods{host.session, &host};
    DirectClient client{methods};
};

class MethodTable : public ::testing::TestWithParam<size_t> {};

TEST_P(MethodTable, AnswersAndLeavesTheDocumentAsListed)
{
    const MethodCase& c = MethodCases()[GetParam()];
    SCOPED_TRACE(c.name);
    Document d(c.board);
    for (const auto& [name, text] : c.files)
        std::ofstream(d.folder.path() + "/" + name, std::ios::binary) << text;
    // Pump runs ahead of the calls in place of an event loop; without it the driver's messages
    // would stay in the session's queue.
    for (const std::string& fault : RunCase(d.client, c, d.folder.path(), [&d] { d.host.Pump(); }))
        ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Cases, MethodTable, ::testing::Range<size_t>(0, MethodCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // GoogleTest takes only letters, digits and underscores in a name,
                             // and names must differ. Case 3 called "open, twice" becomes
                             // 3_open__twice; the index in front keeps two cases apart even if
                             // their first 60 characters agree.
                             std::string name = MethodCases()[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return std::to_string(info.param) + "_" + name.substr(0, 60);
                         });

// What only the document's records show.
class MethodRecords : public ::testing::Test {
  protected:
    void Open(const std::string& board = kTwoDevices)
    {
        d = std::make_unique<Document>(board);
        ASSERT_EQ(d->methods.OpenApplication(1, ""), 0);
    }
    // Gives a fresh copy at each call, so a value saved before a method call can be compared with
    // S() after it.
    GenerationSettings S() { return d->host.session.Settings(); }
    std::unique_ptr<Document> d;
};

TEST_F(MethodRecords, OpenSwitchesToAdvancedAndShowsTheWindow)
{
    // Built without Open, since the test needs the state before the first successful
    // OpenApplication. The refused mode 3 must leave no trace: no device, no window, no automation
    // flag.
    d = std::make_unique<Document>(kTwoDevices);
    EXPECT_EQ(d->methods.OpenApplication(3, "DAC001"), result::kBadOpenMode);
    EXPECT_FALSE(d->host.session.DeviceOpen());
    EXPECT_EQ(d->host.shown, -1);
    EXPECT_EQ(d->host.Doc().automation_open, 0);
    EXPECT_EQ(d->methods.OpenApplication(2, "DAC001"), 0);
    EXPECT_EQ(d->host.Doc().mode, 1);
    EXPECT_EQ(d->host.shown, 2);
    EXPECT_EQ(S().devname_name, "DAC001");
    EXPECT_EQ(d->host.Doc().automation_open, 1);
}

TEST_F(MethodRecords, CloseReleasesTheDeviceButLeavesTheRunAndTheDocumentOpen)
{
    Open();
    ASSERT_EQ(d->methods.StartOperation(), 0);
    EXPECT_EQ(d->methods.CloseApplication(), 0);
    EXPECT_FALSE(d->host.session.DeviceOpen());
    EXPECT_EQ(d->host.shown, -1);
    // Neither record is reset by closing: a run started before still counts as running, and
    // automation_open stays 1.
    EXPECT_EQ(d->host.Doc().running, 1);
    EXPECT_EQ(d->host.Doc().automation_open, 1);
}

TEST_F(MethodRecords, AFailedProgrammingLeavesTheOutputStopped)
{
    Open("[DAC000]\nfail.DacSetAoClockType = 11000\nfail.DacSetAoRepeatTimes = 11000\n");
    EXPECT_EQ(d->methods.StartOperation(), result::kProgramFailed);
    EXPECT_EQ(d->host.Doc().running, 0);
}

TEST_F(MethodRecords, ARefusedTimingKeepsTheDataCountAndTheClock)
{
    Open("[DAC000]\nmemory = 65536\n");
    ASSERT_EQ(d->methods.SetDeviceName("DAC000"), 0);
    ASSERT_EQ(d->methods.SetOscilation(1, 3, 2), 0);
    ASSERT_EQ(d->methods.SetDeviceSetting(16, 1000.0f, 0, 0), 0);
    // At 1000 Hz a period takes 10 samples, so 16 channels of 5 blocks come to 16 x 10 x 5 = 800.
    // At 1 Hz it is 16 x 1000 x 5 = 80000, more than the 65536 set as memory, and the build fails.
    ASSERT_EQ(S().data_num, 10);
    const float clock = S().sampling_clock;
    // 1 Hz takes 1000 samples per period, and 16 channels of 5 blocks do not fit.
    EXPECT_EQ(d->methods.SetDeviceSetting(16, 1.0f, 0, 0), result::kBuildFailed);
    EXPECT_EQ(S().data_num, 10);
    EXPECT_EQ(S().sampling_clock, clock);
    EXPECT_EQ(S().frequency_hz, 1000.0f);
}

TEST_F(MethodRecords, ARunningClockTheDriverRefusesIsNotKept)
{
    // "after 1" lets the clock call through once, which StartOperation uses up; the change made
    // during the run is then refused.
    Open("[DAC000]\nfail.DacSetAoSamplingClock = 11000 after 1\n");
    ASSERT_EQ(d->methods.SetDeviceSetting(1, 1000.0f, 0, 0), 0);
    ASSERT_EQ(d->methods.StartOperation(), 0);
    const float clock = S().sampling_clock;
    EXPECT_EQ(d->methods.SetDeviceSetting(1, 900.0f, 0, 0), result::kFrequency);
    EXPECT_EQ(S().sampling_clock, clock);
    EXPECT_EQ(S().frequency_hz, 1000.0f);
}

TEST_F(MethodRecords, ARunningFrequencyGoesToTheClockOnly)
{
    Open();
    ASSERT_EQ(d->methods.SetDeviceSetting(1, 1000.0f, 0, 0), 0);
    ASSERT_EQ(d->methods.StartOperation(), 0);
    const int updates = d->host.view_updates;
    EXPECT_EQ(d->methods.SetDeviceSetting(1, 900.0f, 0, 0), 0);
    EXPECT_EQ(S().data_num, 10);
    // The period keeps its 10 samples, so the clock alone carries the change: 1000000 / (10 x 900)
    // = 111.11 microseconds per sample, against 100 at 1000 Hz.
    EXPECT_NEAR(S().sampling_clock, 111.11f, 0.01f);
    EXPECT_EQ(S().frequency_hz, 900.0f);
    EXPECT_EQ(d->host.view_updates, updates + 1);
}

TEST_F(MethodRecords, TheDocumentPathIsTheGivenOneOnExportAndTheCompletedOneOnImport)
{
    Open();
    const std::string base = d->folder.path() + "/set";
    ASSERT_EQ(d->methods.ExportSettingFile(base), 0);
    // Export adds .ini to the file it writes yet keeps the path as passed; import, given the same
    // text, finds set.ini and records the full name.
    EXPECT_EQ(d->host.session.Path(), base);
    EXPECT_TRUE(std::filesystem::exists(base + ".ini"));
    ASSERT_EQ(d->methods.ImportSettingFile(base), 0);
    EXPECT_EQ(d->host.session.Path(), base + ".ini");
}

TEST_F(MethodRecords, AnImportInBasicModeIsCoercedBeforeThePanelSeesIt)
{
    Open();
    const std::string path = d->folder.path() + "/basic.ini";
    // Mode 0, 50 Hz, 3 channels. The import takes effect although it answers with the basic-mode
    // notice: the channels drop from 3 to 1 and the frequency stays at 50.
    std::ofstream(path, std::ios::binary) << SettingsFileText(0, "50.000000", 3);
    EXPECT_EQ(d->methods.ImportSettingFile(path), result::kBasicNotice);
    EXPECT_EQ(d->host.Doc().mode, 0);
    EXPECT_EQ(S().channels, 1);
    EXPECT_EQ(S().frequency_hz, 50.0f);
}

TEST_F(MethodRecords, AWaveformChangeIsToldAsOne)
{
    Open();
    struct Watch : SessionObserver {
        uint32_t changed = 0;
        void SessionChanged(const SessionUpdate& u) override { changed |= u.changed; }
    } watch;
    d->host.session.AddObserver(&watch);
    ASSERT_EQ(d->methods.SetWaveType(0, kSquare), 0);
    // The document outlives this body, and the session must not keep a pointer to a local that is
    // about to go.
    d->host.session.RemoveObserver(&watch);
    EXPECT_NE(watch.changed & change::kWaveform, 0u);
    EXPECT_EQ(S().channel_list[0].waveform, kSquare);
}

TEST_F(MethodRecords, ASweepTakesTheClockOfItsPeriodCount)
{
    Open();
    ASSERT_EQ(d->methods.SetDeviceSetting(1, 10.0f, 0, 0), 0);
    ASSERT_EQ(d->methods.SetAoSweep(0, 1, 4, 100.0f, 200.0f), 0);
    // The 4 given as sweep times turns up as the output's period count.
    EXPECT_EQ(d->host.Doc().output.period_count, 4);
    EXPECT_FLOAT_EQ(S().sampling_clock, 400.0f);
    EXPECT_EQ(S().channel_list[0].sweep_unit, 0);
}

} // namespace
} // namespace orvane::testing
