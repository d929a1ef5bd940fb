// The table of method cases and the runner every front end shares.
#include "tests/automation/method_cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane::testing {
namespace {

// Braced values fill a Call by position: method, in, text, code, out, out_text, unchanged. With
// out and out_text empty and unchanged false, RunCase compares the code alone. A non-zero code
// given here does not say that the document stayed as it was: the Basic case sets {4, 2, 0, 0},
// expects kBasic, and then reads {1, 2, 0, 0} back, with the new frequency stored.
Call Do(M m, std::vector<double> in, int32_t code = 0)
{
    return {m, std::move(in), {}, code, {}, {}, false};
}
// The text comes before the numbers here, though in the Call itself in precedes text. It may hold
// {dir}, which Invoke replaces with the run's folder, so the table needs no real path.
Call DoText(M m, std::string text, std::vector<double> in = {}, int32_t code = 0)
{
    return {m, std::move(in), std::move(text), code, {}, {}, false};
}
// A refusal: the code, and the document as it was.
Call Refuse(M m, std::vector<double> in, int32_t code)
{
    // The final true makes RunCase take a Snapshot before and after the call and report any line
    // that differs. Use this form only when the call must leave every getter's answer alone; a
    // call that answers a code but still stores something belongs in Do or DoText.
    return {m, std::move(in), {}, code, {}, {}, true};
}
// Neither in nor code has a default, so a row has to write {} when there are no numbers and has to
// name the code it expects.
Call RefuseText(M m, std::string text, std::vector<double> in, int32_t code)
{
    return {m, std::move(in), std::move(text), code, {}, {}, true};
}
// RunCase walks the expected list, not the answered one. An empty out therefore checks the code
// only, and a shorter list checks just the leading outputs. That suits getters that fail, such as
// kStatus with kStatusFailed, where the value left behind does not matter.
Call Get(M m, std::vector<double> in, std::vector<double> out, int32_t code = 0)
{
    return {m, std::move(in), {}, code, std::move(out), {}, false};
}
// An empty out_text is not compared at all, so this form cannot state that a text must come back
// empty. The expected text is expanded like the argument, which lets "{dir}/wave.csv" match a path
// under the run's folder.
Call GetText(M m, std::vector<double> in, std::string out_text, int32_t code = 0)
{
    return {m, std::move(in), {}, code, {}, std::move(out_text), false};
}

// The usual first call of a case: no device name, and 1 as the open mode. An empty name picks the
// first device with analog output, so on a set-up whose first device has it the document opens on
// DAC000. MethodCases copies this value into its rows, so it has to be constructed before that
// table is first built.
const Call kOpen = DoText(M::kOpen, "", {1});

// Each ordered comparison with NaN is false, so a range test of the form "below low or above high"
// lets it pass; the rows that use it demand a refusal. Keep it in positions that Invoke reads with
// R4: converting NaN to an integer, as I2 would, is undefined.
const double kNaN = std::nan("");

} // namespace

// Builds a complete settings file in memory. The frequency is taken as text and pasted in as it
// stands, so a case can also write what a number could not carry cleanly, such as "nan", or a
// value beyond the limits like "20000.000000". Mode 0 gives a Basic document, on which later calls
// answer kBasic.
std::string SettingsFileText(int mode, const char* frequency, int channels, int oscillation_type)
{
    // Each line ends in CRLF, and WithValue depends on that to find where a value stops. The value
    // of channels is also the number of [CH k] sections appended below, so the two agree.
    std::string t = "Generator Waveform\r\nVersion,102\r\n[Base]\r\nmode," + std::to_string(mode) +
                    "\r\ndevname,AO-1616-SIM\r\ndevname_name,DAC000\r\nchannels," + std::to_string(channels) +
                    "\r\nfrequency_type,0\r\nfrequency," + frequency +
                    "\r\nfrequency_unit,0\r\noscillation_type," + std::to_string(oscillation_type) +
                    "\r\noscillation_wave_num,2\r\n"
                    "oscillation_stop_time,1.000000\r\nrepeat_times,0\r\nclock_type,0\r\nstart_trigger,0\r\n"
                    "stop_trigger,0\r\nflag_data_num,0\r\ndata_num,1000\r\n";
    // The sections differ only in their channel number. Amplitude 3, offset 0.5 and duty 40 are
    // unlike the 10, 0 and 50 that an untouched channel answers, so a getter after an import shows
    // whether the file was adopted.
    for (int k = 0; k < channels; ++k)
        t += "[CH " + std::to_string(k) + "]\r\nchannel," + std::to_string(k) +
             "\r\nrange,0\r\nwaveform,0\r\namplitude_type,0\r\namplitude,3.000000\r\namplitude_unit,0\r\n"
             "offset,0.500000\r\nduty,40.000000\r\nphase,0.000000\r\nfreqrate,0\r\nsweep,0\r\n"
             "sweep_time,1\r\nsweep_item1,1.000000\r\nsweep_item2,1.000000\r\n";
    return t;
}

// Changes the key on every line where it occurs, thus in all channel sections at once. The newline
// before and the comma after make the match exact: "amplitude" leaves "amplitude_type" alone, and
// "data_num" does not match inside "flag_data_num". A key on the very first line is not found, as
// no newline precedes it, and an absent key returns the text unchanged.
std::string WithValue(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = 0; (at = text.find("\n" + key + ",", at)) != std::string::npos;) {
        // The 2 skips the newline and the comma. For "\namplitude,3.000000\r" with at = 0, the key
        // has 9 characters, so begin is 11, the digit 3, and end is 19; those 8 characters become
        // the new value.
        const size_t begin = at + key.size() + 2;
        // If no '\r' follows, end is npos and replace takes all the rest of the text, so the text
        // must use CRLF line ends.
        const size_t end = text.find('\r', begin);
        text.replace(begin, end - begin, value);
        // The search goes on from the new value. Leaving at where it was would match the same key
        // again and never finish.
        at = begin;
    }
    return text;
}

// The table is built on the first call and then shared, so the reference stays valid until the
// program ends. A row holds the case's name, the device set-up as text, the files it needs as name
// and content, and the calls. Calls run in order on one client and build on each other: an
// expected getter answer reflects the calls before it, so inserting or moving a call can change
// what later ones must answer. A row assumes an unopened document at its start.
const std::vector<MethodCase>& MethodCases()
{
    using namespace code;
    // Some numbers sit right at a limit. Burst {1, 10, 6} fills 16 blocks exactly and {1, 10, 7}
    // needs 17. Sweep times 7, 8 and 9 have the common multiple 504; adding 6 keeps it, while 10
    // raises it to 2520 and is refused. Sweep ends 100 and 200 become periods 1/100 = 0.01 and
    // 1/200 = 0.005. Rows about the order of checks break several rules at once: {5, 1, 2, 2} on
    // four channels has a bad count, type and unit, and must answer for the count.
    static const std::vector<MethodCase> cases = {
        // Session: open, close, status.
        {"every method answers 50 before the document is opened",
         kTwoDevices,
         {},
         {Do(M::kStart, {}, kNotOpened), Do(M::kStop, {}, kNotOpened), Do(M::kClose, {}, kNotOpened),
          Get(M::kStatus, {}, {0}, kNotOpened), Get(M::kGetDevice, {}, {}, kNotOpened),
          Do(M::kSetDevice, {2, 100, 0, 0}, kNotOpened),
          Do(M::kSetChannel, {0, 1, 0, 0, 0, 50, 0}, kNotOpened),
          DoText(M::kExport, "{dir}/s", {}, kNotOpened), DoText(M::kSetName, "DAC001", {}, kNotOpened),
          Get(M::kGetSweep, {0}, {}, kNotOpened)}},
        {"a bad open mode costs an open and leaves the document unopened",
         kTwoDevices,
         {},
         {DoText(M::kOpen, "DAC000", {5}, kBadOpenMode), DoText(M::kOpen, "DAC000", {-1}, kBadOpenMode),
          Get(M::kGetDevice, {}, {}, kNotOpened), DoText(M::kOpen, "DAC000", {2}),
          GetText(M::kGetName, {}, "DAC000")}},
        {"an unknown device, or none at all, is not opened",
         kTwoDevices,
         {},
         {DoText(M::kOpen, "DAC999", {1}, kDeviceOpen), Get(M::kStatus, {}, {}, kNotOpened)}},
        {"with no device the first usable one cannot be found",
         "",
         {},
         {DoText(M::kOpen, "", {1}, kDeviceOpen)}},
        {"an empty name opens the first device with analog output",
         "[DAC000]\nanalog_output = 0\n[DAC001]\n",
         {},
         {DoText(M::kOpen, "", {0}), GetText(M::kGetName, {}, "DAC001"), Get(M::kStatus, {}, {0})}},
        {"after close the getters answer from the document, the setters cannot read the status",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetDevice, {2, 100, 0, 0}), Do(M::kClose, {}), Get(M::kGetDevice, {}, {2, 100, 0, 0}),
          Get(M::kGetChannel, {1}, {10, 0, 0, 0, 50, 0}), Get(M::kStatus, {}, {}, kStatusFailed),
          Refuse(M::kSetChannel, {0, 1, 0, 0, 0, 50, 0}, kStatusFailed),
          Refuse(M::kSetDevice, {1, 100, 0, 0}, kStatusFailed), kOpen, Get(M::kGetDevice, {}, {2, 100, 0, 0}),
          Do(M::kSetChannel, {1, 1, 0, 0, 0, 50, 0})}},
        {"a status the driver cannot read: the setters refuse, import and device change go on",
         "[DAC000]\nfail.DacGetAoStatus = 11000\n[DAC001]\n",
         {},
         {kOpen, Get(M::kStatus, {}, {}, kStatusFailed), Refuse(M::kSetWave, {0, 2}, kStatusFailed),
          DoText(M::kExport, "{dir}/s"), DoText(M::kImport, "{dir}/s"), DoText(M::kSetName, "DAC001"),
          GetText(M::kGetName, {}, "DAC001")}},

        {"opened again, the document reopens its device",
         kTwoDevices,
         {},
         {DoText(M::kOpen, "DAC001", {1}), Do(M::kSetDevice, {3, 20, 0, 0}), DoText(M::kOpen, "DAC000", {0}),
          GetText(M::kGetName, {}, "DAC000"), Get(M::kGetDevice, {}, {3, 20, 0, 0}), Do(M::kStart, {}),
          Do(M::kStop, {})}},

        // Output start and stop, with the board's refusals.
        {"start and stop, each also when already there",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetDevice, {2, 1000, 0, 0}), Do(M::kStart, {}), Get(M::kStatus, {}, {1}),
          Do(M::kStart, {}), Refuse(M::kSetChannel, {0, 1, 0, 0, 0, 50, 0}, kBusy),
          Refuse(M::kSetOscillation, {1, 2, 2}, kBusy), Refuse(M::kSetWave, {0, 4}, kBusy),
          Refuse(M::kSetSweep, {0, 2, 1, 1, 2}, kBusy), RefuseText(M::kSetDataFile, "{dir}/none", {0}, kBusy),
          RefuseText(M::kImport, "{dir}/none", {}, kBusy), RefuseText(M::kSetName, "DAC001", {}, kBusy),
          Get(M::kGetDevice, {}, {2, 1000, 0, 0}), Do(M::kStop, {}), Get(M::kStatus, {}, {0}),
          Do(M::kStop, {})}},
        {"an external start trigger: running and waiting for it",
         "[DAC000]\ntrigger_delay_ms = 0\n",
         {},
         {kOpen, Do(M::kSetOscillation, {3, 2, 0.5}), Do(M::kStart, {}), Get(M::kStatus, {}, {3}),
          Do(M::kStop, {}), Get(M::kStatus, {}, {0})}},
        {"the driver refuses to start",
         "[DAC000]\nfail.DacStartAo = 11000\n",
         {},
         {kOpen, Do(M::kStart, {}, kStartFailed), Get(M::kStatus, {}, {0})}},
        {"a channel cannot be enabled",
         "[DAC000]\nfail.DacEnableAo = 11000\n",
         {},
         {kOpen, Do(M::kStart, {}, kEnable), Get(M::kStatus, {}, {0})}},
        {"the channel count is refused at programming",
         "[DAC000]\nfail.DacSetAoChannels = 11000\n",
         {},
         {kOpen, Do(M::kStart, {}, kChannels), Get(M::kStatus, {}, {0})}},
        {"the sampling data is refused at programming",
         "[DAC000]\nfail.DacSetAoSamplingDataEx = 11000\n",
         {},
         {kOpen, Do(M::kStart, {}, kBuild)}},
        {"another programming step fails",
         "[DAC000]\nfail.DacSetAoClockType = 11000\n",
         {},
         {kOpen, Do(M::kStart, {}, kProgram), Get(M::kStatus, {}, {0})}},
        {"the driver refuses to stop",
         "[DAC000]\nfail.DacStopAo = 11000\n",
         {},
         {kOpen, Do(M::kStart, {}), Do(M::kStop, {}, kStopFailed)}},
        {"a channel cannot be disabled",
         "[DAC000]\nfail.DacDisableAo = 11000\n",
         {},
         {kOpen, Do(M::kStart, {}), Do(M::kStop, {}, kEnable), Get(M::kStatus, {}, {0})}},

        // Device name.
        {"the device changes by name; an unknown name is refused",
         kTwoDevices,
         {},
         {kOpen, GetText(M::kGetName, {}, "DAC000"), DoText(M::kSetName, "DAC001"),
          GetText(M::kGetName, {}, "DAC001"), RefuseText(M::kSetName, "DAC007", {}, kDeviceOpen),
          RefuseText(M::kSetName, "", {}, kDeviceOpen)}},

        {"a device the driver cannot open is refused, and the document keeps its own",
         "[DAC000]\n[DAC001]\nfail.DacInit = 11000\n",
         {},
         {kOpen, Do(M::kSetDevice, {2, 50, 0, 0}), DoText(M::kSetName, "DAC001", {}, kDeviceOpen),
          GetText(M::kGetName, {}, "DAC000"), Get(M::kGetDevice, {}, {2, 50, 0, 0}), Do(M::kStart, {}),
          Get(M::kStatus, {}, {1}), Do(M::kStop, {})}},
        {"an import whose device cannot be opened again is refused",
         // Opened when the window is made, by OpenApplication, then refused.
         "[DAC000]\nfail.DacResetDevice = 11000 after 2\n",
         {},
         {kOpen, DoText(M::kExport, "{dir}/s"), RefuseText(M::kImport, "{dir}/s", {}, kFileType)}},

        // Device settings.
        {"a frequency just below the limit is the limit; further below is refused",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetDevice, {1, 0.09995, 0, 0}), Get(M::kGetDevice, {}, {1, 0.1, 0, 0}),
          Refuse(M::kSetDevice, {1, 0.0999, 0, 0}, kFrequency),
          Refuse(M::kSetDevice, {1, 10000.2, 0, 0}, kFrequency),
          Refuse(M::kSetDevice, {1, 10.01, 0, 1}, kFrequency), Do(M::kSetDevice, {1, 0.00009995, 0, 1}),
          Get(M::kGetDevice, {}, {1, 0.0001, 0, 1}), Do(M::kSetDevice, {1, 123.456, 1, 1}),
          Get(M::kGetDevice, {}, {1, 123.5, 1, 1}), Do(M::kSetDevice, {1, 0.123456, 1, 0}),
          Get(M::kGetDevice, {}, {1, 0.1235, 1, 0})}},
        {"channel count, type and unit are checked in that order",
         "[DAC000]\nchannels = 4\n",
         {},
         {kOpen, Refuse(M::kSetDevice, {0, 1, 0, 0}, kChannels),
          Refuse(M::kSetDevice, {5, 1, 2, 2}, kChannels), Refuse(M::kSetDevice, {4, 1, 2, 2}, kFrequencyType),
          Refuse(M::kSetDevice, {4, 1, 0, 2}, kFrequencyUnit),
          Refuse(M::kSetDevice, {4, 0.01, 0, 0}, kFrequency), Do(M::kSetDevice, {4, 1, 0, 0}),
          Get(M::kGetDevice, {}, {4, 1, 0, 0}), Get(M::kGetWave, {3}, {0})}},
        {"a device with more channels than the model holds is held to 16",
         "[DAC000]\nchannels = 32\n",
         {},
         {kOpen, Refuse(M::kSetDevice, {17, 1, 0, 0}, kChannels), Do(M::kSetDevice, {16, 1, 0, 0}),
          Get(M::kGetChannel, {15}, {10, 0, 0, 0, 50, 0})}},
        {"a set-up the device memory cannot hold is refused as it was",
         "[DAC000]\nmemory = 65536\n",
         {},
         // The memory size is read when the device is chosen by its place in the list.
         {kOpen, DoText(M::kSetName, "DAC000"), Do(M::kSetOscillation, {1, 3, 2}),
          Refuse(M::kSetDevice, {16, 1, 0, 0}, kBuild), Do(M::kSetDevice, {13, 1, 0, 0}),
          Get(M::kGetDevice, {}, {13, 1, 0, 0})}},
        {"while running only the clock may change",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetDevice, {1, 1000, 0, 0}), Do(M::kStart, {}),
          Refuse(M::kSetDevice, {1, 500, 0, 0}, kFrequency), Refuse(M::kSetDevice, {2, 900, 0, 0}, kBusy),
          Do(M::kSetDevice, {1, 900, 0, 0}), Get(M::kGetDevice, {}, {1, 900, 0, 0}),
          Do(M::kSetDevice, {1, 1.2, 1, 1}), Get(M::kGetDevice, {}, {1, 1.2, 1, 1}), Do(M::kStop, {})}},
        {"while running a trigger burst or a frequency sweep locks the frequency",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetSweep, {0, 1, 1, 1, 2}), Do(M::kStart, {}),
          Refuse(M::kSetDevice, {1, 2, 0, 0}, kBusy), Do(M::kStop, {}), Do(M::kSetSweep, {0, 0, 1, 1, 1}),
          Do(M::kSetOscillation, {2, 1, 0.5}), Do(M::kStart, {}), Refuse(M::kSetDevice, {1, 2, 0, 0}, kBusy),
          Do(M::kStop, {})}},
        {"while running, a clock the driver refuses leaves the frequency as it was",
         "[DAC000]\nfail.DacSetAoSamplingClock = 11000 after 1\n",
         {},
         {kOpen, Do(M::kSetDevice, {1, 1000, 0, 0}), Do(M::kStart, {}),
          Refuse(M::kSetDevice, {1, 900, 0, 0}, kFrequency), Get(M::kGetDevice, {}, {1, 1000, 0, 0}),
          Do(M::kStop, {})}},
        {"switching to a period converts the frequency sweeps",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetDevice, {1, 10, 0, 0}), Do(M::kSetSweep, {0, 1, 2, 100, 200}),
          Do(M::kSetDevice, {1, 0.1, 1, 0}), Get(M::kGetSweep, {0}, {1, 2, 0.01, 0.005})}},

        // Basic mode (a settings file of mode 0).
        {"a Basic document keeps its shape",
         kTwoDevices,
         {{"basic.ini", SettingsFileText(0, "1.000000")}},
         {kOpen, DoText(M::kImport, "{dir}/basic", {}, kBasic), Do(M::kSetDevice, {4, 2, 0, 0}, kBasic),
          Get(M::kGetDevice, {}, {1, 2, 0, 0}), Refuse(M::kSetOscillation, {1, 2, 2}, kBasic),
          Refuse(M::kSetSweep, {0, 2, 1, 1, 2}, kBasic), Do(M::kSetChannel, {0, 5, 1, 0, 0, 40, 10}, kBasic),
          Get(M::kGetChannel, {0}, {5, 1, 0, 0, 50, 0}), Do(M::kSetChannel, {0, 5, 1, 0, 0, 50, 0}),
          Do(M::kSetWave, {0, 3}), Get(M::kGetWave, {0}, {3})}},

        {"an import that changes the mode adopts the file, both ways",
         kTwoDevices,
         {{"basic.ini", SettingsFileText(0, "50.000000")},
          {"advanced.ini", SettingsFileText(1, "20.000000", 3)}},
         {kOpen, DoText(M::kImport, "{dir}/basic", {}, kBasic), Get(M::kGetDevice, {}, {1, 50, 0, 0}),
          Get(M::kGetChannel, {0}, {3, 0.5, 0, 0, 50, 0}), Refuse(M::kSetOscillation, {1, 2, 2}, kBasic),
          DoText(M::kImport, "{dir}/advanced"), Get(M::kGetDevice, {}, {3, 20, 0, 0}),
          Get(M::kGetChannel, {2}, {3, 0.5, 0, 0, 40, 0}), Do(M::kSetOscillation, {1, 2, 2}),
          DoText(M::kImport, "{dir}/basic", {}, kBasic), Get(M::kGetDevice, {}, {1, 50, 0, 0})}},

        // Burst.
        {"burst waves and stop waves together fit 16 blocks",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetOscillation, {1, 10, 6}), Get(M::kGetOscillation, {}, {1, 10, 6}),
          Refuse(M::kSetOscillation, {1, 10, 7}, kBuild), Refuse(M::kSetOscillation, {1, 16, 0}, kWaves),
          Refuse(M::kSetOscillation, {1, 0, 2}, kWaves), Refuse(M::kSetOscillation, {1, 2, 101}, kStop),
          Refuse(M::kSetOscillation, {1, 2, 16}, kStop),
          Refuse(M::kSetOscillation, {4, 2, 2}, kOscillationType),
          Refuse(M::kSetOscillation, {-1, 2, 2}, kOscillationType), Do(M::kSetOscillation, {1, 2, 5.7}),
          Get(M::kGetOscillation, {}, {1, 2, 5})}},
        {"a trigger burst stops for a time",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetOscillation, {2, 3, 0.5}), Get(M::kGetOscillation, {}, {2, 3, 0.5}),
          Refuse(M::kSetOscillation, {3, 3, 0.00001}, kStop), Refuse(M::kSetOscillation, {3, 3, 10.5}, kStop),
          Refuse(M::kSetOscillation, {3, 3, 13}, kStop), Do(M::kSetOscillation, {3, 3, 10}),
          Get(M::kGetOscillation, {}, {3, 3, 10}), Do(M::kSetOscillation, {0, 2, 2}),
          Get(M::kGetOscillation, {}, {0, 2, 2})}},

        // Channel levels.
        {"channel levels are checked in order and stored as shown",
         kTwoDevices,
         {},
         {kOpen, Refuse(M::kSetChannel, {1, 1, 0, 0, 0, 50, 0}, kChannel),
          Refuse(M::kSetChannel, {-1, 1, 0, 0, 0, 50, 0}, kChannel),
          Refuse(M::kSetChannel, {0, 1, 0, 2, 2, 50, 0}, kAmplitudeUnit),
          Refuse(M::kSetChannel, {0, 1, 0, 2, 0, 50, 0}, kAmplitudeType),
          Refuse(M::kSetChannel, {0, 20.0005, 0, 0, 0, 50, 0}, kAmplitude),
          Refuse(M::kSetChannel, {0, -0.1, 0, 0, 0, 50, 0}, kAmplitude),
          Refuse(M::kSetChannel, {0, 1, 10.5, 0, 0, 50, 0}, kOffset),
          Refuse(M::kSetChannel, {0, 1, 0, 0, 0, 100.5, 0}, kDuty),
          Refuse(M::kSetChannel, {0, 1, 0, 0, 0, 50, -361}, kPhase),
          Do(M::kSetChannel, {0, 1.23456, -2.5, 1, 0, 33.333, 45.678}),
          Get(M::kGetChannel, {0}, {1.235, -2.5, 1, 0, 33.33, 45.68}),
          Do(M::kSetChannel, {0, 16384, 32768, 0, 1, 50, 0}),
          Get(M::kGetChannel, {0}, {16384, 32768, 0, 1, 50, 0}),
          Refuse(M::kSetChannel, {0, 65536, 0, 0, 1, 50, 0}, kAmplitude)}},

        // Waveform.
        {"the waveform changes and its sweep ends",
         kTwoDevices,
         {},
         {kOpen, Refuse(M::kSetWave, {1, 7}, kWaveType), Refuse(M::kSetWave, {1, 2}, kChannel),
          Refuse(M::kSetWave, {0, -1}, kWaveType), Do(M::kSetSweep, {0, 2, 3, 1, 2}), Do(M::kSetWave, {0, 4}),
          Get(M::kGetWave, {0}, {4}), Get(M::kGetSweep, {0}, {0, 3, 1, 2}), Do(M::kSetWave, {0, 4})}},

        // Arbitrary data files.
        {"a data file for a channel, tested now and used once the waveform is arbitrary",
         kTwoDevices,
         {{"notes.csv", "no data here\n"}},
         {kOpen, Get(M::kGetDataFile, {0}, {}, kNoDataFile), DoText(M::kSaveData, "{dir}/wave", {1, 0}),
          DoText(M::kSetDataFile, "{dir}/wave", {0}), Get(M::kGetWave, {0}, {0}),
          GetText(M::kGetDataFile, {0}, "{dir}/wave.csv"), Do(M::kSetWave, {0, 6}),
          Get(M::kGetWave, {0}, {6}), DoText(M::kSetDataFile, "{dir}/wave.csv", {0}),
          RefuseText(M::kSetDataFile, "{dir}/wave", {1}, kChannel),
          DoText(M::kSetDataFile, "{dir}/missing", {0}, kFilePath),
          Get(M::kGetDataFile, {0}, {}, kNoDataFile), DoText(M::kSetDataFile, "{dir}/wave", {0}),
          DoText(M::kSetDataFile, "{dir}/notes", {0}, kFilePath),
          Get(M::kGetDataFile, {0}, {}, kNoDataFile)}},
        {"a path longer than the record holds is refused and changes nothing",
         kTwoDevices,
         {},
         {kOpen, DoText(M::kSaveData, "{dir}/wave", {1, 0}), DoText(M::kSetDataFile, "{dir}/wave", {0}),
          RefuseText(M::kSetDataFile, "{dir}/" + std::string(520, 'x'), {0}, kFilePath),
          GetText(M::kGetDataFile, {0}, "{dir}/wave.csv")}},

        // Sweeps.
        {"sweep values carry no more decimals than their unit shows",
         kTwoDevices,
         {},
         {kOpen, Refuse(M::kSetSweep, {1, 2, 1, 1, 2}, kChannel),
          Refuse(M::kSetSweep, {0, 4, 1, 1, 2}, kSweepType),
          Refuse(M::kSetSweep, {0, 2, 11, 1, 2}, kSweepTimes),
          Refuse(M::kSetSweep, {0, 2, 0, 1, 2}, kSweepTimes),
          Refuse(M::kSetSweep, {0, 2, 1, 1.2345, 2}, kSweepStart),
          Refuse(M::kSetSweep, {0, 2, 1, 1, 20.5}, kSweepStop), Do(M::kSetSweep, {0, 2, 1, 1.234, 2}),
          Get(M::kGetSweep, {0}, {2, 1, 1.234, 2}), Refuse(M::kSetSweep, {0, 3, 1, -10.5, 2}, kSweepStart),
          Do(M::kSetSweep, {0, 3, 2, -10, 10}), Refuse(M::kSetSweep, {0, 1, 1, 100.05, 200}, kSweepStart),
          Refuse(M::kSetSweep, {0, 1, 1, 100, 20000}, kSweepStop), Do(M::kSetSweep, {0, 1, 5, 0.1, 10000}),
          Get(M::kGetSweep, {0}, {1, 5, 0.1, 10000}), Do(M::kSetSweep, {0, 0, 1, 1.23456789, 7}),
          Get(M::kGetSweep, {0}, {0, 1, 1.23456789, 7})}},
        {"the sweep kinds follow the waveform",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetWave, {0, 2}), Refuse(M::kSetSweep, {0, 1, 1, 1, 2}, kSweepType),
          Do(M::kSetWave, {0, 4}), Refuse(M::kSetSweep, {0, 2, 1, 1, 2}, kSweepType),
          Refuse(M::kSetSweep, {0, 1, 1, 100.5, 20}, kSweepStart),
          Refuse(M::kSetSweep, {0, 1, 1, 20, -1}, kSweepStop),
          Refuse(M::kSetSweep, {0, 1, 1, 20.555, 80}, kSweepStart), Do(M::kSetSweep, {0, 1, 2, 20.55, 80}),
          Get(M::kGetSweep, {0}, {1, 2, 20.55, 80})}},
        {"sweep times whose common multiple needs too slow a clock are refused",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetDevice, {4, 1, 0, 0}), Do(M::kSetSweep, {0, 2, 7, 1, 2}),
          Do(M::kSetSweep, {1, 2, 8, 1, 2}), Do(M::kSetSweep, {2, 2, 9, 1, 2}),
          Refuse(M::kSetSweep, {3, 2, 10, 1, 2}, kSweepTimes), Do(M::kSetSweep, {3, 2, 6, 1, 2})}},

        {"values that are not numbers are refused",
         kTwoDevices,
         {},
         {kOpen, Refuse(M::kSetDevice, {1, kNaN, 0, 0}, kFrequency),
          Refuse(M::kSetDevice, {1, kNaN, 0, 1}, kFrequency), Refuse(M::kSetOscillation, {0, 2, kNaN}, kStop),
          Refuse(M::kSetOscillation, {1, 2, kNaN}, kStop), Refuse(M::kSetOscillation, {2, 2, kNaN}, kStop),
          Refuse(M::kSetChannel, {0, kNaN, 0, 0, 0, 50, 0}, kAmplitude),
          Refuse(M::kSetChannel, {0, 1, kNaN, 0, 1, 50, 0}, kOffset),
          Refuse(M::kSetChannel, {0, 1, 0, 0, 0, kNaN, 0}, kDuty),
          Refuse(M::kSetChannel, {0, 1, 0, 0, 0, 50, kNaN}, kPhase),
          Refuse(M::kSetSweep, {0, 0, 1, kNaN, 1}, kSweepStart),
          Refuse(M::kSetSweep, {0, 1, 1, 1, kNaN}, kSweepStop)}},

        // Settings files.
        {"export and import: the extension, the round trip and the refusals",
         kTwoDevices,
         {{"data.ini", "Version,Channels,Number\r\n"}},
         {kOpen, RefuseText(M::kExport, "", {}, kFilePath), RefuseText(M::kImport, "", {}, kFilePath),
          RefuseText(M::kExport, "{dir}/no/such/folder/s", {}, kFilePath), Do(M::kSetDevice, {3, 250, 0, 0}),
          Do(M::kSetChannel, {2, 2.5, 1, 1, 0, 25, 90}), Do(M::kSetWave, {1, 4}),
          DoText(M::kExport, "{dir}/s"), Do(M::kSetDevice, {1, 5, 0, 0}), Do(M::kSetWave, {0, 1}),
          DoText(M::kImport, "{dir}/s.ini"), Get(M::kGetDevice, {}, {3, 250, 0, 0}),
          Get(M::kGetChannel, {2}, {2.5, 1, 1, 0, 25, 90}), Get(M::kGetWave, {1}, {4}),
          Get(M::kGetWave, {0}, {0}), RefuseText(M::kImport, "{dir}/missing", {}, kFilePath),
          RefuseText(M::kImport, "{dir}/data", {}, kFileType), DoText(M::kExport, "{dir}/UPPER.INI"),
          DoText(M::kImport, "{dir}/UPPER.INI.ini")}},
        // 10 kHz needs a clock of 10 us; this board's shortest is 50 us.
        {"a set-up whose timing the device cannot run is refused by the panel",
         "[DAC000]\nmin_clock_us = 50\n[DAC001]\n",
         {{"fast.ini", SettingsFileText(1, "10000.000000")}},
         {kOpen, Do(M::kSetDevice, {2, 5, 0, 0}), DoText(M::kImport, "{dir}/fast", {}, kFileType),
          Get(M::kGetDevice, {}, {2, 5, 0, 0}), Get(M::kGetChannel, {1}, {10, 0, 0, 0, 50, 0})}},

        // What arrives is held to the editors' limits; no number is refused.
        {"an imported set-up is held to the limits the setters apply",
         kTwoDevices,
         {{"loud.ini", WithValue(SettingsFileText(1, "20000.000000", 2), "amplitude", "1e30")}},
         {kOpen, DoText(M::kImport, "{dir}/loud"), Get(M::kGetDevice, {}, {2, 10000, 0, 0}),
          Get(M::kGetChannel, {1}, {20, 0.5, 0, 0, 40, 0})}},
        {"an imported set-up with a value that is no number is refused",
         kTwoDevices,
         {{"nan.ini", SettingsFileText(1, "nan", 2)}},
         {kOpen, Do(M::kSetDevice, {2, 5, 0, 0}), DoText(M::kImport, "{dir}/nan", {}, kFileType),
          Get(M::kGetDevice, {}, {2, 5, 0, 0})}},

        // Data files.
        {"data files: one channel or all",
         kTwoDevices,
         {},
         {kOpen, Do(M::kSetDevice, {2, 1, 0, 0}), RefuseText(M::kSaveData, "{dir}/d", {0, 5}, kChannel),
          RefuseText(M::kSaveData, "{dir}/d", {0, -1}, kChannel), DoText(M::kSaveData, "{dir}/d", {0, 1}),
          DoText(M::kSaveData, "{dir}/d", {1, 0}), DoText(M::kSaveData, "{dir}/d", {2, 0}, kFileType),
          DoText(M::kSaveData, "{dir}/no/such/d", {1, 0}, kFilePath),
          DoText(M::kSetDataFile, "{dir}/d.csv", {1})}},
    };
    return cases;
}

namespace {

// Replaces each {dir}, not just the first. Text without the mark comes back as it was.
std::string Expand(std::string text, const std::string& dir)
{
    const std::string key = "{dir}";
    // The next search starts behind the inserted folder name, so a folder whose own name contains
    // {dir} is not expanded again and the loop ends.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + dir.size()))
        text.replace(at, key.size(), dir);
    return text;
}

// Seven significant digits hide the tail a float gains when widened: 0.1 as a float is about
// 0.100000001 as a double and still prints as 0.1. Snapshot lines are built from this text, so a
// difference beyond the seventh digit does not count as a change of the document.
std::string Number(double v)
{
    // The longest result, with sign, seven digits, point and a three-digit exponent, is about 14
    // characters, so snprintf does not cut it off.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// Accepts equality after rounding to float, since the getters answer in floats while the table is
// written in doubles, or else a small tolerance. NaN equals nothing, so an answer of NaN is always
// reported where a number is expected.
bool Same(double got, double want)
{
    // The tolerance is relative above 1 and a fixed 1e-6 below it: for 10000 it is 0.01, for 0.5
    // it stays 0.000001. The float test comes first and also covers two equal infinities, whose
    // difference would be NaN.
    return static_cast<float>(got) == static_cast<float>(want) ||
           std::fabs(got - want) <= 1e-6 * std::max(1.0, std::fabs(want));
}

// Reading past the end gives 0 instead of failing. Invoke thus treats a number left out of a row
// as 0, and RunCase can still print a value for an output that was never answered.
double At(const std::vector<double>& v, size_t i)
{
    return i < v.size() ? v[i] : 0.0;
}
// The fraction is dropped toward zero, not rounded. The result must fit in -32768 to 32767,
// because converting a double outside the target's range is undefined; large table values such as
// 32768 and 65536 stand only in places read by R4.
int16_t I2(const std::vector<double>& v, size_t i)
{
    return static_cast<int16_t>(At(v, i));
}
// The methods take single precision, so a value like 0.09995 reaches the document as the nearest
// float, not as written. Limits tested in the table are met with that rounded value. NaN stays
// NaN.
float R4(const std::vector<double>& v, size_t i)
{
    return static_cast<float>(At(v, i));
}

// What one call gave back, in the form RunCase and Snapshot both read. Setters fill only the code;
// numbers and text come from the getters.
struct Answer {
    int32_t code = 0;
    // Invoke fills this even when the call fails, then with whatever the method left in the
    // variables, which start at 0. The order is that of the getter's own results, without the
    // channel number that was asked for.
    std::vector<double> out;
    std::string text;
};

// Turns a table row into one call on the client. It reads only the method, the numbers and the
// text; the expected values in the Call are left to RunCase, which is why Snapshot can use it with
// empty expectations. The positions used below fix the meaning of every number list in the table,
// so changing one means changing the rows too.
Answer Invoke(MethodClient& c, const Call& call, const std::string& dir)
{
    Answer a;
    const std::vector<double>& in = call.in;
    const std::string text = Expand(call.text, dir);
    // There is no default branch: a method added to M without a case here would reach no client
    // function and come back with code 0 and no outputs, which looks like a success to a row that
    // checks only the code.
    switch (call.method) {
    case M::kOpen:
        a.code = c.OpenApplication(I2(in, 0), text);
        break;
    case M::kClose:
        a.code = c.CloseApplication();
        break;
    case M::kStart:
        a.code = c.StartOperation();
        break;
    case M::kStop:
        a.code = c.StopOperation();
        break;
    case M::kStatus: {
        int32_t status = 0;
        a.code = c.GetApplicationStatus(status);
        // Stored whatever the code is. The first case relies on it, expecting status 0 together
        // with kNotOpened.
        a.out = {static_cast<double>(status)};
        break;
    }
    case M::kExport:
        a.code = c.ExportSettingFile(text);
        break;
    case M::kImport:
        a.code = c.ImportSettingFile(text);
        break;
    case M::kSaveData:
        // The second number is a channel when the first is 0: on two channels {0, 1} is accepted,
        // while {0, 5} and {0, -1} answer kChannel. A first number of 2 answers kFileType.
        a.code = c.SaveDataFile(text, I2(in, 0), I2(in, 1));
        break;
    case M::kSetName:
        a.code = c.SetDeviceName(text);
        break;
    case M::kGetName:
        a.code = c.GetDeviceName(a.text);
        break;
    case M::kSetDevice:
        // Channel count, frequency, frequency type, unit. The getter below answers in the same
        // order, so a row can set {2, 100, 0, 0} and expect the same list back.
        a.code = c.SetDeviceSetting(I2(in, 0), R4(in, 1), I2(in, 2), I2(in, 3));
        break;
    case M::kGetDevice: {
        int16_t channels = 0, type = 0, unit = 0;
        float frequency = 0;
        a.code = c.GetDeviceSetting(channels, frequency, type, unit);
        // The integers need the explicit conversion: a braced list does not allow a non-constant
        // integer to become a double by itself.
        a.out = {double(channels), double(frequency), double(type), double(unit)};
        break;
    }
    case M::kSetOscillation:
        // The stop value goes through as a float for every burst type, so a fraction reaches the
        // document: {1, 2, 5.7} is stored as 5 by the document, not cut short here, while a type 2
        // burst keeps its 0.5.
        a.code = c.SetOscilation(I2(in, 0), I2(in, 1), R4(in, 2));
        break;
    case M::kGetOscillation: {
        int16_t type = 0, start = 0;
        float stop = 0;
        a.code = c.GetOscilation(type, start, stop);
        a.out = {double(type), double(start), double(stop)};
        break;
    }
    case M::kSetChannel:
        // The order is channel, amplitude, offset, amplitude type, amplitude unit, duty, phase.
        // Type and unit stand between the levels, which is easy to miss when writing a row.
        a.code =
            c.SetChannelSetting(I2(in, 0), R4(in, 1), R4(in, 2), I2(in, 3), I2(in, 4), R4(in, 5), R4(in, 6));
        break;
    case M::kGetChannel: {
        float amplitude = 0, offset = 0, duty = 0, phase = 0;
        int16_t type = 0, unit = 0;
        a.code = c.GetChannelSetting(I2(in, 0), amplitude, offset, type, unit, duty, phase);
        // One place behind the setter's list, since the channel is not repeated: in[1], the
        // amplitude, comes back as out[0], and in[6], the phase, as out[5].
        a.out = {double(amplitude), double(offset), double(type), double(unit), double(duty), double(phase)};
        break;
    }
    case M::kSetWave:
        a.code = c.SetWaveType(I2(in, 0), I2(in, 1));
        break;
    case M::kGetWave: {
        int16_t wave = 0;
        a.code = c.GetWaveType(I2(in, 0), wave);
        a.out = {double(wave)};
        break;
    }
    case M::kSetDataFile:
        // The channel is the only number in the row; the path travels in the Call's text, already
        // expanded.
        a.code = c.SetArbitraryDataFile(I2(in, 0), text);
        break;
    case M::kGetDataFile:
        // The path is written straight into the answer's text and no numbers are filled, so a row
        // checks it through GetText. Get with an empty list is enough when only kNoDataFile
        // matters.
        a.code = c.GetArbitraryDataFile(I2(in, 0), a.text);
        break;
    case M::kSetSweep:
        // Channel, sweep type, times, start, stop. Only the last two are floats, so only they can
        // carry a fraction or NaN.
        a.code = c.SetAoSweep(I2(in, 0), I2(in, 1), I2(in, 2), R4(in, 3), R4(in, 4));
        break;
    case M::kGetSweep: {
        int16_t type = 0, times = 0;
        float start = 0, stop = 0;
        a.code = c.GetAoSweep(I2(in, 0), type, times, start, stop);
        a.out = {double(type), double(times), double(start), double(stop)};
        break;
    }
    }
    return a;
}

// Everything the getters show, one line per getter.
std::vector<std::string> Snapshot(MethodClient& c)
{
    // The order is fixed: device, name and burst, then channel, wave, sweep and file for each
    // channel, which makes 11 lines for two channels. RunCase compares two such lists place by
    // place. The running status is not among them, so a change of status alone is not seen as a
    // change of the document.
    std::vector<std::string> lines;
    // Makes a line such as "device 0: 2 100 0 0 ". The code is part of it, so a getter that begins
    // to fail, or fails differently, also counts as a change. A getter that answers an error both
    // times, such as kGetDataFile with no file set, compares equal.
    auto add = [&lines](const char* what, const Answer& a) {
        std::string line = std::string(what) + " " + std::to_string(a.code) + ":";
        for (double v : a.out)
            line += " " + Number(v);
        line += " " + a.text;
        lines.push_back(line);
    };
    // Kept in a variable because its first output also gives the number of channels to ask for.
    // The empty folder does no harm, as these calls carry no text to expand.
    const Answer device = Invoke(c, Get(M::kGetDevice, {}, {}), "");
    add("device", device);
    add("name", Invoke(c, GetText(M::kGetName, {}, {}), ""));
    add("burst", Invoke(c, Get(M::kGetOscillation, {}, {}), ""));
    // Taken from the document at this moment, so a call that alters the channel count makes the
    // later list longer or shorter, and RunCase has to cope with lists of unequal length.
    const int channels = device.out.empty() ? 0 : static_cast<int>(device.out[0]);
    for (int k = 0; k < channels; ++k) {
        const std::vector<double> ch = {double(k)};
        add("channel", Invoke(c, Get(M::kGetChannel, ch, {}), ""));
        add("wave", Invoke(c, Get(M::kGetWave, ch, {}), ""));
        add("sweep", Invoke(c, Get(M::kGetSweep, ch, {}), ""));
        add("file", Invoke(c, GetText(M::kGetDataFile, ch, {}), ""));
    }
    return lines;
}

} // namespace

// Runs the calls of one case in order and returns one text per mismatch; an empty list means the
// case passed. It uses only c.calls, so the caller must first arrange the row's devices and put
// its files in dir. A fault does not end the run: later calls go on from the state reached, so one
// wrong answer can bring others after it, and the first is the one to look at.
std::vector<std::string> RunCase(MethodClient& client, const MethodCase& c, const std::string& dir,
                                 const std::function<void()>& before_call)
{
    std::vector<std::string> faults;
    for (size_t i = 0; i < c.calls.size(); ++i) {
        const Call& call = c.calls[i];
        // Counted from 1, so "call 1" is the first entry in the row's list, usually the open.
        const std::string where = "call " + std::to_string(i + 1) + ": ";
        if (before_call)
            before_call();
        // Filled only after before_call has run, so whatever that function does is not blamed on
        // the call under test. An empty before_call is allowed and skipped; invoking an empty
        // std::function would throw.
        std::vector<std::string> before;
        if (call.unchanged)
            before = Snapshot(client);
        // Must stand between the two snapshots with no other call to the client, or the comparison
        // below would no longer speak of this call alone.
        const Answer a = Invoke(client, call, dir);
        if (a.code != call.code)
            faults.push_back(where + "answered " + std::to_string(a.code) + ", expected " +
                             std::to_string(call.code));
        // Outputs beyond the expected list are ignored. The size test comes before the index, so
        // an expected value with no answer is a fault, printed as 0 by At, and not a read past the
        // end.
        for (size_t k = 0; k < call.out.size(); ++k)
            if (k >= a.out.size() || !Same(a.out[k], call.out[k]))
                faults.push_back(where + "output " + std::to_string(k + 1) + " is " + Number(At(a.out, k)) +
                                 ", expected " + Number(call.out[k]));
        // Text is compared exactly, with no allowance for case or for a different form of the same
        // path.
        if (!call.out_text.empty() && a.text != Expand(call.out_text, dir))
            faults.push_back(where + "text is \"" + a.text + "\", expected \"" + Expand(call.out_text, dir) +
                             "\"");
        // Checked whatever code came back, so a call that answers the right refusal but still
        // altered something is reported, and one with both a wrong code and a change gives two
        // faults.
        if (call.unchanged) {
            const std::vector<std::string> after = Snapshot(client);
            if (after != before) {
                std::string diff;
                int shown = 0;
                // Runs to the end of the longer list, but stops after four differences to keep the
                // message short. If the channel count goes from 1 to 2, the lists have 7 and 11
                // lines and five of them differ: the device line and the four of the new channel;
                // the last is left out.
                for (size_t k = 0; k < std::max(before.size(), after.size()) && shown < 4; ++k) {
                    // A dash stands for a line the list does not have, which happens when the
                    // channel count changed.
                    const std::string b = k < before.size() ? before[k] : "-";
                    const std::string n = k < after.size() ? after[k] : "-";
                    // The count goes up only when the lines differ, because && skips the right
                    // side otherwise; the raised count is never 0, so it does not affect the test.
                    if (b != n && ++shown)
                        diff += " [" + b + "] -> [" + n + "]";
                }
                faults.push_back(where + "changed the document:" + diff);
            }
        }
    }
    return faults;
}

} // namespace orvane::testing
