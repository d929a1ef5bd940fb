/*
 * Drives whole output runs on a simulated board: programming, starting, handling driver messages,
 * changing the frequency and stopping. A Board built from configuration text comes first in each
 * test, then a host that opens device 0 on it. ProgramOutput must answer 1 before StartOutput is
 * called, and doc.running then tells whether a run is on. Messages from the board take effect only
 * when the host pumps them or a test hands them to HandleDriverMessage. Results are read back from
 * the host: warnings are what a user sees, while doc.run_result is the code left for an automation
 * client.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/result_codes.h"
#include "model/texts.h"
#include "tests/device/device_fixture.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

constexpr int kFailCode = 7001; // any driver error code the board is told to answer

// Expected warning when exactly one step fails: the entry, then text 53000 on the next line.
// Several failures give another layout with the heading first, so this helper does not fit them.
std::string OneFailure(const std::string& entry)
{
    return entry + "\n" + LoadText(53000);
}

// A host with the board's first device open and the quick set-up loaded.
struct OpenHost : RecordingHost {
    // The open comes before QuickSetup because opening writes device data into the same settings.
    // EXPECT is used since ASSERT cannot be used in a constructor. With 2 repeats a run ends by
    // itself; tests that need it to last until they stop it pass 0.
    explicit OpenHost(int channels = 1, int repeat_times = 2)
    {
        EXPECT_TRUE(dac.OpenByIndex(0, doc.settings));
        QuickSetup(doc.settings, channels, repeat_times);
    }
    // True as soon as doc.running is 1, which includes a run that is still waiting for its start
    // trigger.
    bool ProgramAndStart()
    {
        if (ProgramOutput(*this) != 1)
            return false;
        StartOutput(*this);
        return doc.running == 1;
    }
};

class OutputRun : public ::testing::Test {
  protected:
    // The language is global state. Resetting it here also covers a test that leaves early through
    // a failed ASSERT, so later tests still compare against English texts.
    void TearDown() override { SetLanguage(kLcidEnglish); }
};

} // namespace

TEST_F(OutputRun, ProgramsStartsAndStopsWhenTheRepeatsAreDone)
{
    // Declared before the host, so the configuration is in place when device 0 is opened and the
    // board outlives the host.
    Board board(kQuickBoard);
    OpenHost host(2, 2);
    ASSERT_EQ(ProgramOutput(host), 1);
    EXPECT_EQ(host.doc.run_result, 0);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_TRUE(host.warnings.empty());

    StartOutput(host);
    EXPECT_EQ(host.doc.running, 1);
    EXPECT_EQ(host.running_calls, std::vector<int>{1});
    EXPECT_EQ(host.LastStatus(), "Running");

    // StopOutput is not called here: the run goes to 0 through a message handled while pumping.
    // That path writes "Stopped", unlike a stop by hand.
    ASSERT_TRUE(host.PumpUntil([&] { return host.doc.running == 0; })); // 0x1022
    EXPECT_EQ(host.LastStatus(), "Stopped");
    EXPECT_EQ(host.running_calls, (std::vector<int>{1, 0}));
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(OutputRun, StoppingByHandLeavesTheStatusText)
{
    Board board(kQuickBoard);
    OpenHost host(1, 0);
    ASSERT_TRUE(host.ProgramAndStart());
    // A copy taken before the stop, so the comparison below proves that StopOutput adds no status
    // text of its own.
    const auto statuses = host.statuses;
    StopOutput(host);
    EXPECT_EQ(host.doc.running, 0);
    EXPECT_EQ(host.statuses, statuses);
    EXPECT_EQ(host.running_calls.back(), 0);
    EXPECT_EQ(host.doc.run_result, 0);

    // Messages that arrive after the stop only stop again.
    EXPECT_TRUE(HandleDriverMessage(host, DAC_MSG_REPEAT_END));
    EXPECT_TRUE(HandleDriverMessage(host, DAC_MSG_STOP_TRIGGER));
    // The return value tells whether the code was recognised. A known message is answered true
    // even when no run is left to stop.
    EXPECT_FALSE(HandleDriverMessage(host, 0x1234));
    // The condition is never met, so this pumps for the whole 50 ms and gives late messages the
    // chance to do harm.
    host.PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(host.doc.running, 0);
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(OutputRun, StartTriggerWaitsUntilTheBoardRuns)
{
    // The 100 ms delay leaves time to see the waiting text before the board begins to run.
    Board board("[DAC000]\ntrigger_delay_ms = 100\n");
    OpenHost host(1, 0);
    host.doc.settings.start_trigger = 1;
    SetLanguage(kLcidJapanese);
    ASSERT_TRUE(host.ProgramAndStart());
    EXPECT_EQ(host.LastStatus(), "開始トリガ待ち");
    // The wait is on the status text because doc.running cannot show the change: it is 1 both
    // while waiting for the trigger and afterwards.
    ASSERT_TRUE(host.PumpUntil([&] { return host.LastStatus() == "動作中"; })); // 0x1020
    EXPECT_EQ(host.doc.running, 1);
    StopOutput(host);
}

TEST_F(OutputRun, EachFailedStepIsReportedInBothForms)
{
    // One row per driver call that ProgramOutput depends on. Only the channel count and the
    // sampling data have codes of their own; the other steps share kProgramFailed. The entry does
    // not always identify the call either, as "Memory type" stands for both DacSetAoMemoryType and
    // DacResetAoMemory.
    const struct {
        const char* function;
        std::string entry;
        int code; // left for the automation
    } cases[] = {
        {"DacSetAoChannels", "Number of channels", result::kChannels},
        {"DacSetAoTransferMode", "Transfer mode", result::kProgramFailed},
        {"DacSetAoMemoryType", "Memory type", result::kProgramFailed},
        {"DacSetAoRangeAll", "Range for analog output", result::kProgramFailed},
        {"DacSetAoClockType", "Clock type", result::kProgramFailed},
        {"DacSetAoStartTrigger", "Start trigger", result::kProgramFailed},
        {"DacSetAoStopTrigger", "Stop Trigger", result::kProgramFailed},
        {"DacResetAoMemory", "Memory type", result::kProgramFailed},
        {"DacSetAoSamplingDataEx", "Scan clock", result::kBuildFailed},
        {"DacSetAoSamplingClock", "Period for generating clock", result::kProgramFailed},
        {"DacSetAoRepeatTimes", "Number of repeats(max:65535) ", result::kProgramFailed},
        {"DacSetAoEvent", "Event out of configurable range", result::kProgramFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        Board board(std::string("[DAC000]\nfail.") + c.function + " = " + std::to_string(kFailCode) + "\n");
        {
            // Each host has its own scope, so the first is destroyed before the second opens the
            // same device.
            OpenHost host;
            EXPECT_EQ(ProgramOutput(host), 0);
            EXPECT_EQ(host.warnings, std::vector<std::string>{OneFailure(c.entry)});
            EXPECT_EQ(host.refreshes, 1);
        }
        {
            OpenHost host;
            // Entered before programming, so the failure goes to run_result alone and no warning
            // is raised.
            host.EnterAutomationRequest();
            EXPECT_EQ(ProgramOutput(host), 0);
            EXPECT_TRUE(host.warnings.empty());
            EXPECT_EQ(host.doc.run_result, c.code);
        }
    }
}

TEST_F(OutputRun, SeveralFailuresMakeOneListInStepOrder)
{
    // The board has 4 channels and repeats at most 100 times.
    Board board("[DAC000]\nchannels = 4\nmax_repeat = 100\nfail.DacSetAoSamplingDataEx = 7001\n");
    const std::string english = "The following contents are out of the configurable range\n"
                                "Number of channels\nScan clock\nNumber of repeats(max:100) \n";
    const std::string japanese =
        "以下内容が設定可能範囲外です\nチャネル数\nスキャンクロック\nリピート回数(max:100) \n";
    for (int lcid : {kLcidEnglish, kLcidJapanese}) {
        SetLanguage(lcid);
        OpenHost host(8, 1000);
        EXPECT_EQ(ProgramOutput(host), 0);
        EXPECT_EQ(host.warnings, std::vector<std::string>{lcid == kLcidEnglish ? english : japanese});
    }
    // The same three failures under automation would give kChannels, kBuildFailed and
    // kProgramFailed, but run_result has room for one.
    OpenHost host(8, 1000);
    host.EnterAutomationRequest();
    EXPECT_EQ(ProgramOutput(host), 0);
    EXPECT_EQ(host.doc.run_result, result::kChannels); // the first code collected wins
}

TEST_F(OutputRun, RefusedRepeatCountFallsBackToOneWithAStartTrigger)
{
    // 1000 repeats exceed the maximum of 100. Without a start trigger that is a reported failure;
    // with one, the count 1 is tried instead and no warning appears.
    Board board("[DAC000]\nmax_repeat = 100\ntrigger_delay_ms = 0\n");
    const auto capture_dir = board.CaptureDir();
    OpenHost host(1, 1000);
    host.doc.settings.start_trigger = 1;
    ASSERT_TRUE(host.ProgramAndStart());
    EXPECT_TRUE(host.warnings.empty());
    // Nothing has been pumped since the start, so the waiting text still stands even with a
    // trigger delay of 0.
    EXPECT_EQ(host.LastStatus(), "Waiting for start trigger");
    EXPECT_EQ(ReadCapture(capture_dir / "DAC000.capture").Number("repeat_times"), 1.0);
    // Only the board gets the count 1; the user's setting is left alone.
    EXPECT_EQ(host.doc.settings.repeat_times, 1000);
    StopOutput(host);
}

TEST_F(OutputRun, RepeatEntryWithoutAKnownMaximumPrintsNoDigits)
{
    // The maximum in the entry comes from the device info. With that query failing too, the number
    // between "max:" and the bracket is left empty. The open itself survives the failed query.
    Board board("[DAC000]\nfail.DacSetAoRepeatTimes = 7001\nfail.DacGetDeviceInfo = 7002\n");
    OpenHost host;
    host.doc.settings.start_trigger = 2; // the retry with 1 fails as well
    EXPECT_EQ(ProgramOutput(host), 0);
    EXPECT_EQ(host.warnings, std::vector<std::string>{OneFailure("Number of repeats(max:) ")});
}

TEST_F(OutputRun, AnUnbuildableBufferSaysWhatToReduce)
{
    Board board(kQuickBoard);
    for (bool automation : {false, true}) {
        OpenHost host;
        GenerationSettings& s = host.doc.settings;
        // The list is resized together with the channel count, so that each of the 16 channels has
        // a record. The total is 16 channels x 1000 samples x (10 + 10) waves = 320000.
        ResizeChannelList(s, 16);
        s.channels = 16;
        s.flag_data_num = 1;
        s.data_num = 1000;
        s.oscillation_type = kAutoBurst;
        s.oscillation_wave_num = 10;
        s.oscillation_stop_wave_num = 10; // 320000 samples
        if (automation)
            host.EnterAutomationRequest();
        EXPECT_EQ(ProgramOutput(host), 0);
        EXPECT_EQ(host.doc.run_result, result::kBuildFailed);
        EXPECT_FALSE(host.doc.output.built);
        // The user is told (a waiting client gets the code only), and the
        // graph is drawn for the refused set-up.
        if (automation)
            EXPECT_TRUE(host.warnings.empty());
        else
            EXPECT_EQ(host.warnings,
                      std::vector<std::string>{"Failed to set output data. Please reduce number "
                                               "of channels or reduce oscillation."});
        EXPECT_EQ(host.refreshes, 1);
        // The refused set-up is never started, so no status text is written.
        EXPECT_TRUE(host.statuses.empty());
    }
}

TEST_F(OutputRun, StartFailures)
{
    const std::string no_data = "No output data set";
    const struct {
        std::string entry;
        int run_result; // -1: as ProgramOutput left it
        bool warns;
        int running;
        std::vector<std::string> statuses;
    } cases[] = {
        {"fail.DacEnableAo = 7001 after 1", result::kEnableFailed, true, 0, {}},
        {"fail.DacEnableAo = 20001", 0, false, 1, {"Running"}},
        {"fail.DacResetAoStatus = 7001", 0, false, 1, {"Running"}},
        {"fail.DacStartAo = 7001", result::kStartFailed, true, 0, {"Stopped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Board board("[DAC000]\n" + c.entry + "\n");
        for (bool automation : {false, true}) {
            OpenHost host(2, 0);
            if (automation)
                host.EnterAutomationRequest();
            ASSERT_EQ(ProgramOutput(host), 1);
            StartOutput(host);
            EXPECT_EQ(host.doc.run_result, c.run_result);
            EXPECT_EQ(host.doc.running, c.running);
            EXPECT_EQ(host.statuses, c.statuses);
            // The box needs both a failure worth a warning and a user to read it. Under automation
            // the code in run_result has to be enough.
            const bool box = c.warns && !automation;
            EXPECT_EQ(host.warnings, box ? std::vector<std::string>{no_data} : std::vector<std::string>{});
            // Called in every case, also where the start failed and nothing is running.
            StopOutput(host);
        }
    }
}

TEST_F(OutputRun, StopFailuresAreLeftForTheAutomationOnly)
{
    const struct {
        std::string entries;
        int run_result;
    } cases[] = {
        {"fail.DacStopAo = 7001", result::kStopFailed},
        {"fail.DacDisableAo = 7001", result::kEnableFailed},
        {"fail.DacDisableAo = 20001", 0},
        {"fail.DacStopAo = 7001\nfail.DacDisableAo = 7001", result::kStopFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        Board board("[DAC000]\n" + c.entries + "\n");
        for (bool automation : {false, true}) {
            OpenHost host(2, 0);
            ASSERT_TRUE(host.ProgramAndStart());
            // Entered after the start, so only the stop belongs to the request. The code is stored
            // in both modes, and neither mode shows a box or keeps the run alive.
            if (automation)
                host.EnterAutomationRequest();
            StopOutput(host);
            EXPECT_EQ(host.doc.run_result, c.run_result);
            EXPECT_EQ(host.doc.running, 0);
            EXPECT_EQ(host.running_calls.back(), 0);
            EXPECT_TRUE(host.warnings.empty());
        }
    }
}

TEST_F(OutputRun, ClockErrorWarnsAndStops)
{
    // With 0 repeats the run would not end by its count, so the clock error after 30 ms is what
    // brings doc.running to 0.
    Board board("[DAC000]\nclock_error_after_ms = 30\n");
    for (bool automation : {false, true}) {
        OpenHost host(1, 0);
        ASSERT_TRUE(host.ProgramAndStart());
        if (automation)
            host.EnterAutomationRequest();
        ASSERT_TRUE(host.PumpUntil([&] { return host.doc.running == 0; }));
        EXPECT_EQ(host.LastStatus(), "Stopped");
        if (automation)
            EXPECT_TRUE(host.warnings.empty());
        else
            EXPECT_EQ(host.warnings, std::vector<std::string>{"Stop logging due to generating clock error "
                                                              "occurred.\n Please arrange the frequency."});
    }
}

TEST_F(OutputRun, FrequencyChangeWhileRunning)
{
    // Four clock calls pass and the fifth fails. They are the start, 150 Hz, 200 Hz without the
    // capacity check, 200 Hz with 51 samples of memory, and finally 120 Hz. Requests refused for
    // other reasons must not reach the driver, or this count would shift.
    Board board("[DAC000]\nfail.DacSetAoSamplingClock = 7001 after 4\n");
    OpenHost host(1, 0);
    GenerationSettings& s = host.doc.settings;
    // Answered before any clock is sent, as there is no run to change.
    EXPECT_EQ(ApplyRunningFrequency(host, 150.0f, 0, 0, true), RunningFrequency::kNotRunning);
    ASSERT_TRUE(host.ProgramAndStart()); // the first clock call

    // 150 Hz keeps 100 samples per period: only the clock changes.
    EXPECT_EQ(ApplyRunningFrequency(host, 150.0f, 0, 0, true), RunningFrequency::kApplied);
    EXPECT_EQ(s.data_num, 100);
    EXPECT_FLOAT_EQ(s.frequency, 150.0f);
    EXPECT_FLOAT_EQ(s.frequency_hz, 150.0f);
    EXPECT_NEAR(s.sampling_clock, 1e6 / (100 * 150.0), 1e-3);

    // 250 Hz would need 50 samples per period.
    RunningRefusal why = RunningRefusal::kNone;
    // The buffer already in the board holds 100 samples per period, so a frequency that needs
    // another number cannot be applied during the run.
    EXPECT_EQ(ApplyRunningFrequency(host, 250.0f, 0, 0, true, &why), RunningFrequency::kRefused);
    EXPECT_EQ(why, RunningRefusal::kDataNum);
    EXPECT_FLOAT_EQ(s.frequency, 150.0f);

    // With a fixed data count, the clock limit decides; the capacity check is the panels'.
    s.flag_data_num = 1;
    EXPECT_EQ(ApplyRunningFrequency(host, 5000.0f, 0, 0, true, &why), RunningFrequency::kRefused); // 2 µs
    EXPECT_EQ(why, RunningRefusal::kClock);
    // One period of 100 samples no longer fits into 50. The last flag decides whether that
    // matters: true refuses the request, false applies the same 200 Hz.
    s.max_samples = 50.0f;
    EXPECT_EQ(ApplyRunningFrequency(host, 200.0f, 0, 0, true, &why), RunningFrequency::kRefused);
    EXPECT_EQ(why, RunningRefusal::kCapacity);
    EXPECT_EQ(ApplyRunningFrequency(host, 200.0f, 0, 0, false), RunningFrequency::kApplied);
    EXPECT_FLOAT_EQ(s.frequency_hz, 200.0f);
    // The memory holds whole samples: 50.2 of them do not fit into 50.5.
    s.oscillation_type = kTriggerBurstRising;
    s.oscillation_wave_num = 0;
    // 0.00251 s x 200 Hz = 0.502 periods, and x 100 samples = 50.2. A memory of 50.5 has room for
    // 50 whole samples only, while 51 is enough.
    s.oscillation_stop_time = 0.00251f;
    s.max_samples = 50.5f;
    EXPECT_EQ(ApplyRunningFrequency(host, 200.0f, 0, 0, true), RunningFrequency::kRefused);
    s.max_samples = 51.0f;
    EXPECT_EQ(ApplyRunningFrequency(host, 200.0f, 0, 0, true), RunningFrequency::kApplied);
    s.oscillation_type = kNoBurst;

    // The board refuses the fifth clock: the previous values stay.
    EXPECT_EQ(ApplyRunningFrequency(host, 120.0f, 0, 0, false, &why), RunningFrequency::kRefused);
    EXPECT_EQ(why, RunningRefusal::kDriver);
    EXPECT_FLOAT_EQ(s.frequency, 200.0f);
    // Each reason has its own text for the status bar.
    for (RunningRefusal r : {RunningRefusal::kDataNum, RunningRefusal::kCapacity, RunningRefusal::kClock,
                             RunningRefusal::kDriver})
        EXPECT_FALSE(LoadText(RunningRefusalText(r)).empty());
    EXPECT_EQ(RunningRefusalText(RunningRefusal::kNone), 0);
    // Still the clock of 200 Hz, 1e6 / (100 x 200) = 50 µs. The refused 120 Hz would have needed
    // about 83.3 µs.
    EXPECT_NEAR(s.sampling_clock, 50.0, 1e-3);
    StopOutput(host);
}

TEST_F(OutputRun, ThousandCycles)
{
    Board board(kQuickBoard);
    // A plain RecordingHost, since opening the device is part of the cycle here. The set-up is
    // made once and has to survive every reopening.
    RecordingHost host;
    QuickSetup(host.doc.settings, 2, 0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(host.dac.OpenByIndex(0, host.doc.settings)) << i;
        ASSERT_EQ(ProgramOutput(host), 1) << i;
        StartOutput(host);
        ASSERT_EQ(host.doc.running, 1) << i;
        StopOutput(host);
        host.dac.Close();
        // Emptied after Close, so messages left by one cycle are handled while nothing runs and
        // cannot stop the next run.
        while (auto message = host.queue.TryPop())
            HandleDriverMessage(host, *message); // late messages of a closed device
    }
    EXPECT_TRUE(host.warnings.empty());
}
