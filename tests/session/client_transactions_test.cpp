// The clients' transactions beyond the automation interface (the network
// instrument's), case by case on the simulated board; uploaded data through
// a settings file; and one board shared by two documents.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/settings_file.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "session/document_session.h"
#include "session/session_steps.h"
#include "tests/device/device_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Board;

// Two sections, two boards. Most tests open DAC000; the shared-board tests also use DAC001 as the
// board that is still free while DAC000 plays.
constexpr const char* kTwoBoards = "[DAC000]\n[DAC001]\n";

// A client's document on DAC000 of `board`.
struct Opened {
    // The board text is handed to the simulated driver before the session opens DAC000. The check
    // is an EXPECT because an ASSERT returns from its function, which a constructor does not
    // allow.
    explicit Opened(const std::string& board = kTwoBoards) : board_(board)
    {
        EXPECT_EQ(session.OpenApplication(1, "DAC000"), result::kOk);
    }
    // Declared before the session, so it is built first and destroyed last: the session closes
    // while its simulated board still exists. Keep this order.
    Board board_;
    DocumentSession session;
};

// Returns a reference into `r`, so `r` must outlive it; a temporary is enough within a single
// expression. An index outside the list throws from at() instead of reading past it.
const ChannelSetting& Ch(const DocumentRecords& r, int k)
{
    return r.settings.channel_list.at(static_cast<size_t>(k));
}

// One row of the table: `before` brings the session into a state, `call` is the transaction under
// test, and `check` looks at the records taken after it.
struct Case {
    const char* name;
    std::function<void(DocumentSession&)> before; // null: none
    std::function<int32_t(DocumentSession&)> call;
    // Expected result of `call` alone. Steps in `before` assert their own results.
    int32_t code;
    std::function<void(DocumentSession&, const DocumentRecords&)> check; // null: none
    // Last member with a default, so only a row that needs a special board has to name one.
    const char* board = kTwoBoards;
};

// A failed ASSERT leaves only this helper, not the test that runs it; the loop over the cases
// looks for the fatal failure itself.
void Start(DocumentSession& s)
{
    ASSERT_EQ(s.StartOperation(), result::kOk);
}
void Basic(DocumentSession& s)
{
    ASSERT_EQ(s.SetModeChecked(0), result::kOk);
}
// Makes channels 0 to 2 valid, so index 2 is the highest a case may use after it.
void ThreeChannels(DocumentSession& s)
{
    ASSERT_EQ(s.SetDeviceSetting(3, 100.0f, 0, 0), result::kOk);
}

// The table is built on first use and then shared. Its lambdas capture nothing, so a row carries
// no state from one run to another.
const std::vector<Case>& Cases()
{
    using R = const DocumentRecords&;
    using S = DocumentSession&;
    static const std::vector<Case> cases = {
        // Frequency magnification.
        {"magnification", ThreeChannels, [](S s) { return s.SetMagnification(2, 3); }, 0,
         [](S, R r) {
             EXPECT_EQ(Ch(r, 2).freqrate, 2);
             EXPECT_EQ(r.last_build, 1);
         }},
        {"magnification of a channel outside the set-up", nullptr,
         [](S s) { return s.SetMagnification(1, 2); }, result::kChannelNumber, nullptr},
        {"magnification outside 1..10", nullptr,
         [](S s) { return s.SetMagnification(0, 11) == result::kBuildFailed ? s.SetMagnification(0, 0) : 0; },
         result::kBuildFailed, [](S, R r) { EXPECT_EQ(Ch(r, 0).freqrate, 0); }},
        {"Basic mode has no magnification", Basic, [](S s) { return s.SetMagnification(0, 2); },
         result::kBasicNotice, [](S, R r) { EXPECT_EQ(Ch(r, 0).freqrate, 0); }},
        {"Basic mode takes magnification 1", Basic, [](S s) { return s.SetMagnification(0, 1); }, 0, nullptr},
        {"magnification while running", Start, [](S s) { return s.SetMagnification(0, 2); },
         result::kDeviceBusy, [](S, R r) { EXPECT_EQ(Ch(r, 0).freqrate, 0); }},

        // The device settings dialog's fields.
        {"trigger fields", nullptr, [](S s) { return s.SetTriggerFields(1, 2, 1, 5); }, 0,
         [](S, R r) {
             // The arguments land in these four fields in this order: clock, start trigger, stop
             // trigger, repeats.
             EXPECT_EQ(r.settings.clock_type, 1);
             EXPECT_EQ(r.settings.start_trigger, 2);
             EXPECT_EQ(r.settings.stop_trigger, 1);
             EXPECT_EQ(r.settings.repeat_times, 5);
         }},
        {"trigger fields outside their choices", nullptr,
         [](S s) {
             // Each call puts just one field out of range and leaves the others at 0, so each
             // limit is tested by itself. All four calls run before the loop looks at the codes,
             // and the first unexpected code is returned so that it shows in the failure message.
             for (auto code : {s.SetTriggerFields(2, 0, 0, 0), s.SetTriggerFields(0, 3, 0, 0),
                               s.SetTriggerFields(0, 0, -1, 0), s.SetTriggerFields(0, 0, 0, -1)})
                 if (code != result::kBuildFailed)
                     return code;
             return result::kBuildFailed;
         },
         result::kBuildFailed,
         [](S, R r) {
             // Four refused calls must leave all four fields at 0; a partly applied call would
             // show here.
             EXPECT_EQ(r.settings.clock_type, 0);
             EXPECT_EQ(r.settings.start_trigger, 0);
             EXPECT_EQ(r.settings.stop_trigger, 0);
             EXPECT_EQ(r.settings.repeat_times, 0);
         }},
        {"Basic mode starts by software", Basic, [](S s) { return s.SetTriggerFields(1, 1, 2, 7); },
         result::kBasicNotice,
         [](S, R r) {
             // The notice is not a refusal of the whole call: of (1, 1, 2, 7) only the start
             // trigger falls back to 0, while clock 1, stop trigger 2 and 7 repeats are stored.
             EXPECT_EQ(r.settings.start_trigger, 0);
             EXPECT_EQ(r.settings.clock_type, 1);
             EXPECT_EQ(r.settings.stop_trigger, 2);
             EXPECT_EQ(r.settings.repeat_times, 7);
         }},
        {"Basic mode takes the other fields", Basic, [](S s) { return s.SetTriggerFields(1, 0, 2, 7); }, 0,
         nullptr},
        {"trigger fields while running", Start, [](S s) { return s.SetTriggerFields(1, 0, 0, 0); },
         result::kDeviceBusy, [](S, R r) { EXPECT_EQ(r.settings.clock_type, 0); }},

        // Uploaded points.
        {"points are kept, the waveform stays", nullptr,
         [](S s) {
             return s.SetArbitraryPoints(0, {0.0f, 1.0f, -1.0f});
         },
         0,
         [](S s, R r) {
             // Uploading does not switch the channel to its points: it goes on as a sine and keeps
             // them for later. The path is empty because the points came from memory, not from a
             // file.
             EXPECT_EQ(Ch(r, 0).waveform, kSine);
             EXPECT_EQ(s.UploadedPoints(0), (std::vector<float>{0.0f, 1.0f, -1.0f}));
             ASSERT_TRUE(Ch(r, 0).arbitrary);
             EXPECT_TRUE(Ch(r, 0).path().empty());
         }},
        {"points of an arbitrary channel are built", [](S s) { ASSERT_EQ(s.SetWaveType(0, kArbitrary), 0); },
         [](S s) {
             return s.SetArbitraryPoints(0, {2.0f, 2.0f});
         },
         0,
         [](S, R r) {
             EXPECT_EQ(r.last_build, 1);
             // Two equal points make a flat period, so the entry halfway through the table is 2.0
             // however the points are joined.
             EXPECT_FLOAT_EQ(r.output.TableEntry(0, kTableLength / 2), 2.0f);
         }},
        {"too few, too many or unusable points", nullptr,
         [](S s) {
             const float inf = std::numeric_limits<float>::infinity();
             // In order: no point, a single point, infinity, not-a-number, just above the range,
             // just below it, and one sample more than kImportSamples. The next case takes the
             // limits themselves, 10.0 and exactly kImportSamples points.
             const std::vector<std::vector<float>> bad = {{},
                                                          {1.0f},
                                                          {0.0f, inf},
                                                          {0.0f, NAN},
                                                          {0.0f, 10.5f},
                                                          {-10.5f, 0.0f},
                                                          std::vector<float>(kImportSamples + 1, 0.0f)};
             // Stops at the first list that is not refused with kFilePath and returns its code, so
             // one wrongly accepted list fails the case.
             for (const auto& points : bad)
                 if (const int32_t code = s.SetArbitraryPoints(0, points); code != result::kFilePath)
                     return code;
             return result::kFilePath;
         },
         result::kFilePath,
         [](S s, R r) {
             EXPECT_FALSE(Ch(r, 0).arbitrary);
             EXPECT_TRUE(s.UploadedPoints(0).empty());
         }},
        {"the range's limits are points", nullptr,
         [](S s) { return s.SetArbitraryPoints(0, std::vector<float>(kImportSamples, 10.0f)); }, 0, nullptr},
        {"points for a channel outside the set-up", nullptr,
         [](S s) {
             // The default set-up has one channel, so index 1 is already outside it.
             return s.SetArbitraryPoints(1, {0.0f, 1.0f});
         },
         result::kChannelNumber, nullptr},
        {"points while running", Start,
         [](S s) {
             return s.SetArbitraryPoints(0, {0.0f, 1.0f});
         },
         result::kDeviceBusy, [](S s, R) { EXPECT_TRUE(s.UploadedPoints(0).empty()); }},

        // The mode.
        {"Basic mode discards channels", ThreeChannels, [](S s) { return s.SetModeChecked(0); },
         result::kBasicNotice,
         [](S, R r) {
             // The mode changes although the code is not kOk: the notice tells that channels were
             // dropped, here from three to one.
             EXPECT_EQ(r.mode, 0);
             EXPECT_EQ(r.settings.channels, 1);
         }},
        {"Basic mode with nothing to discard", nullptr, [](S s) { return s.SetModeChecked(0); }, 0,
         [](S, R r) { EXPECT_EQ(r.mode, 0); }},
        {"Advanced again", Basic, [](S s) { return s.SetModeChecked(1) == 0 ? s.SetModeChecked(1) : -1; }, 0,
         [](S, R r) { EXPECT_EQ(r.mode, 1); }},
        {"no third mode", nullptr, [](S s) { return s.SetModeChecked(2); }, result::kBadOpenMode,
         [](S, R r) { EXPECT_EQ(r.mode, 1); }},
        {"mode while running", Start, [](S s) { return s.SetModeChecked(0); }, result::kDeviceBusy,
         [](S, R r) { EXPECT_EQ(r.mode, 1); }},

        // The default set-up.
        {"reset gives the default set-up in Advanced mode",
         [](S s) {
             // Changes everything the reset has to undo. The order matters: channel 1 exists only
             // after ThreeChannels, and the start trigger has to be set before Basic mode, which
             // holds it at 0. Entering Basic mode then discards channels, hence the notice.
             ThreeChannels(s);
             ASSERT_EQ(s.SetArbitraryPoints(1, {0.0f, 1.0f}), 0);
             ASSERT_EQ(s.SetTriggerFields(1, 1, 1, 3), 0);
             s.SetPath("/somewhere/setup.ini");
             ASSERT_EQ(s.SetModeChecked(0), result::kBasicNotice);
         },
         [](S s) { return s.ResetToDefault(); }, 0,
         [](S s, R r) {
             // Compared with a freshly constructed set-up, so the case follows the model if its
             // default frequency changes.
             const GenerationSettings defaults;
             EXPECT_EQ(r.mode, 1);
             EXPECT_EQ(r.settings.channels, 1);
             EXPECT_EQ(r.settings.frequency, defaults.frequency);
             EXPECT_EQ(r.settings.clock_type, 0);
             EXPECT_EQ(r.settings.start_trigger, 0);
             EXPECT_EQ(r.settings.repeat_times, 0);
             // The reset keeps the device: its name stays in the settings and the board remains
             // open.
             EXPECT_EQ(r.settings.devname_name, "DAC000");
             EXPECT_EQ(r.last_build, 1);
             EXPECT_EQ(s.Path(), "");
             // Channel 1 is no longer part of the set-up here; asking for its upload gives an
             // empty list.
             EXPECT_TRUE(s.UploadedPoints(1).empty());
             EXPECT_TRUE(s.DeviceOpen());
         }},
        {"reset stops the output", Start, [](S s) { return s.ResetToDefault(); }, 0,
         [](S s, R r) {
             EXPECT_EQ(r.running, 0);
             EXPECT_EQ(s.DeviceStatus(), 0);
             EXPECT_EQ(s.StatusTextId(), text::kStopped);
         }},
        {"reset reads what the board reports", nullptr, [](S s) { return s.ResetToDefault(); }, 0,
         [](S, R r) {
             // These values come from this row's own board text, 65536, 20 and 12, so they show
             // that the reset asks the board and does not just restore the defaults.
             EXPECT_EQ(r.settings.max_samples, MaxSamplesOfMemory(65536));
             EXPECT_EQ(r.settings.min_sampling_clock, 20.0f);
             EXPECT_EQ(r.settings.resolution, 12);
         },
         "[DAC000]\nmemory = 65536\nmin_clock_us = 20\nresolution = 12\n"},
        {"a stop the board refuses is told", Start, [](S s) { return s.ResetToDefault(); },
         result::kStopFailed, [](S, R r) { EXPECT_EQ(r.mode, 1); }, "[DAC000]\nfail.DacStopAo = 11000\n"},
    };
    return cases;
}

TEST(ClientTransactions, Cases)
{
    // Each case gets a new board and a new session, so the rows do not depend on their order.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Opened d(c.board);
        // Calling an empty std::function throws, so the rows with null are skipped here and at the
        // check.
        if (c.before)
            c.before(d.session);
        // A failed ASSERT in `before` ended only that function. Without this line the transaction
        // would run on a half-prepared session and report misleading failures. It ends the whole
        // test, including the remaining rows.
        if (::testing::Test::HasFatalFailure())
            return;
        // An EXPECT, so that a wrong code still lets the check show what the records hold.
        EXPECT_EQ(c.call(d.session), c.code);
        // The records are a snapshot taken after the call, without samples. What a check needs
        // beyond them it asks of the session.
        if (c.check)
            c.check(d.session, d.session.Records(false));
    }
}

// Copies of the records hold the samples the set-up uses, into storage that
// fits them; a copy without the samples holds none, not even zeros.
TEST(SessionRecords, CopiesHoldTheUsedExtent)
{
    Opened d;
    const DocumentRecords with = d.session.Records(true);
    // The two numbers differ on purpose: 1000 samples are stored, while Length() still reports the
    // full buffer to its readers.
    EXPECT_EQ(with.output.samples.size(), 1000u);
    EXPECT_EQ(with.output.Length(), static_cast<size_t>(kBufferSamples));
    const DocumentRecords without = d.session.Records(false);
    EXPECT_TRUE(without.output.samples.empty());
    EXPECT_EQ(without.output.Length(), 0u);

    DocumentRecords view;
    // Starts with a full buffer, because assigning a shorter vector normally keeps the old
    // capacity. The capacity check below allows twice the 1000 samples used and so catches a copy
    // that holds on to the large storage.
    view.output.samples.assign(kBufferSamples, 1.0f);
    d.session.CopyRecords(view, true);
    EXPECT_EQ(view.output.samples, with.output.samples);
    EXPECT_LE(view.output.samples.capacity(), 2000u);
    // A view marked as having no samples must become complete again on the next copy that asks for
    // them.
    view.output.samples_copied = false; // a view that dropped them
    d.session.CopyRecords(view, true);
    EXPECT_EQ(view.output.Length(), static_cast<size_t>(kBufferSamples));

    ASSERT_EQ(d.session.SetDeviceSetting(16, 10.0f, 0, 0), result::kOk);
    ASSERT_EQ(d.session.SetOscillation(1, 3, 2.0f), result::kOk);
    const DocumentRecords burst = d.session.Records(true);
    // The product is formed in float and then cut to whole frames. As an example, 1000 data and a
    // wave count of 2.5 would give 2500 frames, or 40000 samples on 16 channels.
    const size_t frames =
        static_cast<size_t>(static_cast<float>(burst.settings.data_num) * burst.output.wave_count);
    // With a wave count of 1 the size below would be the same as without a burst and would prove
    // nothing.
    EXPECT_GT(burst.output.wave_count, 1.0f);
    EXPECT_EQ(burst.output.samples.size(), frames * 16);
}

// ---------------------------------------------------------------------------
// Uploaded data and settings files

class TempFolder {
  public:
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    // The path is kept only if the folder was really created.
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvane-session.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder()
    {
        // The overload with an error code reports a failed removal through it; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Binary mode keeps the \r\n line ends that the tests compare. A file that cannot be opened gives
// an empty string, so the comparison fails, not the reading.
std::string Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Channel 1 of two plays uploaded points; channel 0 holds points but is a sine.
class Uploaded : public ::testing::Test {
  protected:
    // The channel count comes first, since points for channel 1 are refused while there is only
    // one channel. Channel 0 stays a sine, which lets the tests see that its points get no file.
    void SetUp() override
    {
        ASSERT_EQ(d.session.SetDeviceSetting(2, 100.0f, 0, 0), 0);
        ASSERT_EQ(d.session.SetArbitraryPoints(0, {1.0f, 2.0f}), 0);
        ASSERT_EQ(d.session.SetArbitraryPoints(1, points), 0);
        ASSERT_EQ(d.session.SetWaveType(1, kArbitrary), 0);
    }
    // Returns a copy, because the records it is taken from end with this function. A missing table
    // is reported with EXPECT, as ASSERT cannot be used in a function that returns a value, and an
    // empty table stands in for it.
    PeriodTable TableOf(const DocumentSession& s, int k) const
    {
        const DocumentRecords r = s.Records(false);
        EXPECT_TRUE(Ch(r, k).arbitrary);
        return Ch(r, k).arbitrary ? *Ch(r, k).arbitrary : PeriodTable{};
    }

    // Values with many digits, a very small one and the limit 10.0: a data file that rounds them
    // would load as a different table.
    const std::vector<float> points = {0.0f, 0.123456789f, -9.87654321f, 1e-7f, 10.0f, -3.3f, 0.5f};
    // Declared before the document, so the folder is removed only after the session is gone.
    TempFolder folder;
    Opened d;
};

TEST_F(Uploaded, ASavedSettingsFileKeepsThemBesideIt)
{
    // Taken before the export, which ties the channel to a data file, so it is the table as it was
    // uploaded.
    const PeriodTable played = TableOf(d.session, 1);
    ASSERT_EQ(d.session.ExportSettingFile(folder / "setup"), 0);
    // The name is built from the settings file's name without extension, and the channel counts
    // from 1 there: index 1 becomes ch2.
    const std::string data = folder / "setup-ch2.csv";
    ASSERT_TRUE(fs::is_regular_file(data));
    // Only the arbitrary channel: a sine's file would be named nowhere.
    EXPECT_FALSE(fs::exists(folder / "setup-ch1.csv"));
    EXPECT_NE(Text(folder / "setup.ini").find("data_filepath," + data), std::string::npos);
    EXPECT_EQ(Ch(d.session.Records(), 1).path(), data);
    // The 48 characters are the first line with its line end (20), the second with its own (25)
    // and the first three of the third line.
    EXPECT_EQ(Text(data).substr(0, 48), "Generator Waveform\r\nVersion,Channels,Number\r\n144");

    // Another document loading the file plays the same data.
    Opened other;
    ASSERT_EQ(other.session.ImportSettingFile(folder / "setup.ini"), 0);
    // Compared for equality, not closeness: the way through the text file must give back the same
    // table.
    EXPECT_EQ(TableOf(other.session, 1), played);
    EXPECT_EQ(Ch(other.session.Records(), 1).waveform, kArbitrary);
    // Loaded from a file, they are no upload of that document.
    EXPECT_TRUE(other.session.UploadedPoints(1).empty());
}

TEST_F(Uploaded, TheWindowsSaveKeepsThemToo)
{
    ASSERT_EQ(d.session.SaveSettings(folder / "window.ini", true).code, 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "window-ch2.csv"));
    // Each settings file gets its own data file while the channel holds the upload.
    ASSERT_EQ(d.session.ExportSettingFile(folder / "again.ini"), 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "again-ch2.csv"));
    // The first save already gave the channel a data file. The second must still write a new one
    // from the upload, with the same bytes.
    EXPECT_EQ(Text(folder / "again-ch2.csv"), Text(folder / "window-ch2.csv"));
}

TEST_F(Uploaded, DataFromAFileIsNoLongerAnUpload)
{
    const std::string csv = folder / "mine.csv";
    // A file of the user's own. Once it is set, the channel's data belongs to that file, so the
    // export names it and writes no copy beside the settings.
    ASSERT_EQ(WritePointsCsv(csv, {1.0f, -1.0f}), 0);
    ASSERT_EQ(d.session.SetArbitraryDataFile(1, csv), 0);
    EXPECT_TRUE(d.session.UploadedPoints(1).empty());
    ASSERT_EQ(d.session.ExportSettingFile(folder / "setup"), 0);
    EXPECT_FALSE(fs::exists(folder / "setup-ch2.csv"));
    EXPECT_NE(Text(folder / "setup.ini").find("data_filepath," + csv), std::string::npos);
}

TEST_F(Uploaded, ADataFileNameThatLeadsElsewhereIsRefused)
{
    TempFolder outside;
    // The link's target does not exist yet. Simply opening the data file for writing would follow
    // the link and create it in the other folder.
    fs::create_symlink(outside / "target.csv", folder / "setup-ch2.csv");
    EXPECT_EQ(d.session.ExportSettingFile(folder / "setup"), result::kFilePath);
    EXPECT_FALSE(fs::exists(outside / "target.csv"));
    // The refusal has to leave nothing half done: no settings file that names missing data, and no
    // path in the channel.
    EXPECT_FALSE(fs::exists(folder / "setup.ini"));
    EXPECT_TRUE(Ch(d.session.Records(), 1).path().empty());
}

// ---------------------------------------------------------------------------
// One board, two documents: the one that plays it holds it.

TEST(SharedBoard, TheDocumentThatPlaysTheBoardHoldsIt)
{
    // Only this object sets up the simulated board; the other sessions open what it provides. They
    // are declared after it and so are destroyed before it.
    Opened a;
    DocumentSession b; // another client's document on the same board
    ASSERT_EQ(b.OpenApplication(1, "DAC000"), 0);
    ASSERT_EQ(a.session.StartOperation(), 0);

    std::string why;
    EXPECT_EQ(b.StartOperation(&why), result::kDeviceBusy);
    EXPECT_NE(why.find("DAC000"), std::string::npos) << why;
    EXPECT_NE(why.find("another document"), std::string::npos) << why;
    // A refused start must not leave the document marked as running.
    EXPECT_EQ(b.Records().running, 0);
    // Its own set-up is its own: status and edits are not held up.
    int32_t status = -1;
    EXPECT_EQ(b.GetApplicationStatus(status), 0);
    EXPECT_EQ(status, 0);
    // Two channels here and still one in the first document: they share the board, not the set-up.
    EXPECT_EQ(b.SetDeviceSetting(2, 50.0f, 0, 0), 0);
    EXPECT_EQ(a.session.Records().settings.channels, 1);

    // Another board is free.
    DocumentSession c;
    ASSERT_EQ(c.OpenApplication(1, "DAC001"), 0);
    EXPECT_EQ(c.StartOperation(), 0);

    // Stopped, the board goes to whoever starts next; and back.
    ASSERT_EQ(a.session.StopOperation(), 0);
    EXPECT_EQ(b.StartOperation(), 0);
    // The roles are now swapped, so the hold follows whoever plays and does not stay with the
    // document that opened the board first.
    EXPECT_EQ(a.session.StartOperation(), result::kDeviceBusy);
    EXPECT_EQ(a.session.Records().running, 0);
    ASSERT_EQ(b.StopOperation(), 0);
    EXPECT_EQ(a.session.StartOperation(), 0);
}

TEST(SharedBoard, TheBoardIsFreeOnceTheOutputEnds)
{
    Opened a;
    DocumentSession b;
    ASSERT_EQ(b.OpenApplication(1, "DAC000"), 0);
    // 1000 Hz, one repeat: the output ends by itself at once.
    ASSERT_EQ(a.session.SetDeviceSetting(1, 1000.0f, 0, 0), 0);
    ASSERT_EQ(a.session.SetTriggerFields(0, 0, 0, 1), 0);
    ASSERT_EQ(a.session.StartOperation(), 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Driver messages are passed on until the session sees the end of its output. The deadline of
    // ten seconds keeps a lost message from hanging the test.
    while (a.session.Running() && std::chrono::steady_clock::now() < give_up)
        a.session.PumpDriverMessages(100);
    // Nobody called StopOperation. If the output were still running, the start below would fail
    // for another reason than the one tested.
    ASSERT_FALSE(a.session.Running());
    EXPECT_EQ(b.StartOperation(), 0);
}

TEST(SharedBoard, AClosedOrGoneDocumentLetsGo)
{
    Opened a;
    DocumentSession b;
    ASSERT_EQ(b.OpenApplication(1, "DAC000"), 0);
    ASSERT_EQ(a.session.StartOperation(), 0);
    // Closed while playing, without a stop before it: closing alone has to release the board.
    ASSERT_EQ(a.session.CloseApplication(), 0);
    EXPECT_EQ(b.StartOperation(), 0);

    // Held by pointer so that it can be destroyed in the middle of the test, neither stopped nor
    // closed, which leaves the release to its destructor.
    auto gone = std::make_unique<DocumentSession>();
    ASSERT_EQ(gone->OpenApplication(1, "DAC001"), 0);
    ASSERT_EQ(gone->StartOperation(), 0);
    gone.reset();
    DocumentSession c;
    ASSERT_EQ(c.OpenApplication(1, "DAC001"), 0);
    EXPECT_EQ(c.StartOperation(), 0);
}

// Switching to Basic mode: the model's Basic shape, one channel, and the
// automatic number of data with its clock, which must lie in the window.
TEST(ModeSwitch, TheBasicShapeWithTheAutomaticNumberOfData)
{
    // Set up by hand, without a session or a board, with each field moved away from what Basic
    // mode allows; 77 is a number of data the user fixed.
    GenerationSettings d;
    ResizeChannelList(d, 2);
    d.channels = 2;
    d.oscillation_type = kAutoBurst;
    d.start_trigger = 1;
    d.flag_data_num = 1;
    d.data_num = 77;
    d.frequency_hz = 100.0f;
    d.channel_list[0].phase = 90.0f;
    d.channel_list[0].duty = 20.0f;
    // A copy, so that the second part can start again from the same set-up.
    GenerationSettings entered = d;
    EXPECT_TRUE(session::EnterBasicShape(entered));
    EXPECT_TRUE(HasBasicChannelShape(entered.channel_list[0]));
    EXPECT_EQ(entered.channels, 1);
    EXPECT_EQ(entered.oscillation_type, kNoBurst);
    EXPECT_EQ(entered.start_trigger, 0);
    EXPECT_EQ(entered.flag_data_num, 0);
    // At 100 Hz a period lasts 10000 us; 100 data at a clock of 100 us fill it exactly, and the
    // fixed 77 is gone.
    EXPECT_EQ(entered.data_num, 100);
    EXPECT_FLOAT_EQ(entered.sampling_clock, 100.0f);

    entered = d;
    entered.frequency_hz = 10000.0f; // 10 samples: 10 us
    // The needed clock of 10 us lies below this minimum of 20 us, so the shape cannot be entered.
    entered.min_sampling_clock = 20.0f;
    EXPECT_FALSE(session::EnterBasicShape(entered));
}

} // namespace
} // namespace orvane
