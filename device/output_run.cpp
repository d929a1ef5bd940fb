#include "device/output_run.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device/cdac.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "synthesis/synthesis.h"

namespace orvane {
namespace {

// Text ids of the output run.
constexpr int kTextNoOutputData = 51013;
constexpr int kTextOneFailure = 53000;
constexpr int kTextSeveralFailures = 53001;
constexpr int kTextClockError = 60002;
constexpr int kTextOutputDataFailed = 51015;

// Enable and disable also answer this code when they succeed.
constexpr int32_t kChannelAlreadySet = 20001;
bool ChannelCallOk(int32_t code)
{
    return code == 0 || code == kChannelAlreadySet;
}

// One programming attempt: the failures collected so far.
struct Attempt {
    OutputHost& host;
    DocumentRecords& doc;
    GenerationSettings& s;
    CDac& dac;
    int failures = 0;
    std::string list;   // one entry per failed step, each ending in a line break
    int collected = -1; // code for the automation, -1 while none
};

int16_t RangeOfChannel0(const GenerationSettings& s)
{
    return s.channel_list.empty() ? int16_t{0} : s.channel_list[0].range;
}

int32_t SetSamplingData(Attempt& a)
{
    const auto frames = static_cast<int32_t>(static_cast<float>(a.s.data_num) * a.doc.output.wave_count);
    // The driver reads frames × channels samples; never let it read past the buffer.
    const OutputBuffer& out = a.doc.output;
    const long long needed = static_cast<long long>(frames) * a.s.channels;
    if (frames < 0 || needed > static_cast<long long>(out.Length()))
        return result::kBuildFailed;
    if (needed <= static_cast<long long>(out.samples.size()))
        return a.dac.Record(DacSetAoSamplingDataEx(a.dac.device_id, frames, out.samples.data()));
    // Settings that read past the stored extent (a build never leaves them)
    // get the buffer's zeros there, in a copy the driver takes them from.
    std::vector<float> padded(static_cast<size_t>(needed), 0.0f);
    std::copy(out.samples.begin(), out.samples.end(), padded.begin());
    return a.dac.Record(DacSetAoSamplingDataEx(a.dac.device_id, frames, padded.data()));
}

// With an external start trigger a refused repeat count falls back to one run.
int32_t SetRepeatTimes(Attempt& a)
{
    const int32_t code = a.dac.Record(DacSetAoRepeatTimes(a.dac.device_id, a.s.repeat_times));
    if (code == 0 || a.s.start_trigger == 0)
        return code;
    return a.dac.Record(DacSetAoRepeatTimes(a.dac.device_id, 1));
}

// "(max:%.d) " with the device's largest repeat count; 0 prints no digits.
std::string RepeatMaximum(Attempt& a)
{
    int32_t maximum = 0;
    if (a.dac.Record(DacGetDeviceInfo(a.s.devname.c_str(), DAC_INFO_MAX_REPEAT, &maximum, nullptr, 0)) != 0)
        maximum = 0;
    char text[64];
    std::snprintf(text, sizeof text, "(max:%.d) ", maximum);
    return text;
}

int32_t SetEvent(Attempt& a)
{
    // Kept in the device object: a driver may hold on to the pointer.
    a.dac.event_window = a.host.EventWindow();
    return a.dac.Record(DacSetAoEvent(a.dac.device_id, &a.dac.event_window, kOutputEventMask));
}

enum class StepKind {
    kDriver,  // a driver call; a failure is listed and the run goes on
    kBuild,   // BuildOutput; a failure ends the attempt silently with 20009
    kRepeat,  // the repeat count; its entry carries the device's maximum
    kRefresh, // RefreshGraph
};

struct ProgramStep {
    StepKind kind;
    int entry_text;     // list entry when the step fails
    int collected_code; // taken as the collected code when none is yet, -1 none
    int32_t (*run)(Attempt&);
};

// The programming sequence, in the order the device expects it.
const ProgramStep kProgramSteps[] = {
    {StepKind::kDriver, 51007, result::kChannels,
     [](Attempt& a) { return a.dac.Record(DacSetAoChannels(a.dac.device_id, a.s.channels)); }},
    {StepKind::kDriver, 51014, -1,
     [](Attempt& a) { return a.dac.Record(DacSetAoTransferMode(a.dac.device_id, 0)); }},
    {StepKind::kDriver, 51010, -1,
     [](Attempt& a) { return a.dac.Record(DacSetAoMemoryType(a.dac.device_id, 1)); }},
    {StepKind::kDriver, 52003, -1,
     [](Attempt& a) { return a.dac.Record(DacSetAoRangeAll(a.dac.device_id, RangeOfChannel0(a.s))); }},
    {StepKind::kDriver, 51002, -1,
     [](Attempt& a) { return a.dac.Record(DacSetAoClockType(a.dac.device_id, a.s.clock_type)); }},
    {StepKind::kDriver, 51004, -1,
     [](Attempt& a) { return a.dac.Record(DacSetAoStartTrigger(a.dac.device_id, a.s.start_trigger)); }},
    {StepKind::kDriver, 51005, -1,
     [](Attempt& a) { return a.dac.Record(DacSetAoStopTrigger(a.dac.device_id, a.s.stop_trigger)); }},
    {StepKind::kDriver, 51010, -1,
     [](Attempt& a) { return a.dac.Record(DacResetAoMemory(a.dac.device_id)); }},
    {StepKind::kBuild, 0, result::kBuildFailed,
     [](Attempt& a) { return BuildOutput(a.s, a.doc.output) ? 0 : result::kBuildFailed; }},
    {StepKind::kDriver, 51012, result::kBuildFailed, SetSamplingData},
    {StepKind::kDriver, 51008, -1,
     [](Attempt& a) { return a.dac.Record(DacSetAoSamplingClock(a.dac.device_id, a.s.sampling_clock)); }},
    {StepKind::kRepeat, 51006, -1, SetRepeatTimes},
    {StepKind::kDriver, 51016, -1, SetEvent},
    {StepKind::kRefresh, 0, -1,
     [](Attempt& a) {
         a.host.RefreshGraph();
         return 0;
     }},
};

void Warn(OutputHost& host, int text_id)
{
    host.ShowWarning(LoadText(text_id));
}

} // namespace

int ProgramOutput(OutputHost& host)
{
    Attempt a{host, host.Records(), host.Records().settings, host.Device(), 0, {}, -1};
    for (const ProgramStep& step : kProgramSteps) {
        const int32_t code = step.run(a);
        if (code == 0)
            continue;
        if (step.kind == StepKind::kBuild) {
            // Not a silent no: the user is told what to reduce (a client
            // gets 20009), and the graph shows the set-up that was refused
            // rather than the one before it.
            a.doc.run_result = result::kBuildFailed;
            host.RefreshGraph();
            Warn(host, kTextOutputDataFailed);
            return 0;
        }
        ++a.failures;
        a.list += LoadText(step.entry_text);
        if (step.kind == StepKind::kRepeat)
            a.list += RepeatMaximum(a);
        a.list += "\n";
        if (step.collected_code != -1 && a.collected == -1)
            a.collected = step.collected_code;
    }

    if (a.failures == 0) {
        a.doc.run_result = result::kOk;
        return 1;
    }
    const std::string message =
        a.failures == 1 ? a.list + LoadText(kTextOneFailure) : LoadText(kTextSeveralFailures) + "\n" + a.list;
    // The code for a client; the box for the user.
    a.doc.run_result = a.collected != -1 ? a.collected : result::kProgramFailed;
    host.ShowWarning(message);
    return 0;
}

void StartOutput(OutputHost& host)
{
    DocumentRecords& doc = host.Records();
    CDac& dac = host.Device();
    const GenerationSettings& s = doc.settings;

    for (int16_t channel = 0; channel < s.channels; ++channel) {
        if (!ChannelCallOk(dac.Record(DacEnableAo(dac.device_id, channel)))) {
            doc.run_result = result::kEnableFailed;
            Warn(host, kTextNoOutputData);
            return;
        }
    }
    if (const int32_t code = dac.Record(DacResetAoStatus(dac.device_id)); code != 0)
        host.DriverCallFailed("DacResetAoStatus", code);

    doc.running = 1;
    if (dac.Record(DacStartAo(dac.device_id)) != 0) {
        doc.running = 0;
        doc.run_result = result::kStartFailed;
        Warn(host, kTextNoOutputData);
    }
    host.SetRunning(doc.running);
    if (doc.running == 1)
        host.SetStatusText(s.start_trigger == 0 ? text::kRunning : text::kWaitingTrigger);
    else
        host.SetStatusText(text::kStopped);
}

void StopOutput(OutputHost& host)
{
    DocumentRecords& doc = host.Records();
    CDac& dac = host.Device();

    doc.running = 0;
    if (const int32_t code = dac.Record(DacStopAo(dac.device_id)); code != 0) {
        doc.run_result = result::kStopFailed;
        host.DriverCallFailed("DacStopAo", code);
    }
    for (int16_t channel = 0; channel < doc.settings.channels; ++channel) {
        const int32_t code = dac.Record(DacDisableAo(dac.device_id, channel));
        if (ChannelCallOk(code))
            continue;
        if (doc.run_result == 0)
            doc.run_result = result::kEnableFailed;
        host.DriverCallFailed("DacDisableAo", code);
    }
    host.SetRunning(0);
}

bool HandleDriverMessage(OutputHost& host, uint32_t message)
{
    switch (message) {
    case DAC_MSG_RUNNING:
        host.SetStatusText(text::kRunning);
        return true;
    case DAC_MSG_REPEAT_END:
    case DAC_MSG_STOP_TRIGGER:
        host.SetStatusText(text::kStopped);
        StopOutput(host);
        return true;
    case DAC_MSG_CLOCK_ERROR:
        // Stopped first: the box waits for the user, and what stands behind it
        // must already say that the output ended.
        host.SetStatusText(text::kStopped);
        StopOutput(host);
        Warn(host, kTextClockError);
        return true;
    default:
        return false;
    }
}

int RunningRefusalText(RunningRefusal why)
{
    static constexpr struct {
        RunningRefusal why;
        int text_id;
    } kTexts[] = {
        {RunningRefusal::kDataNum, 60007},
        {RunningRefusal::kCapacity, 60008},
        {RunningRefusal::kClock, 60009},
        {RunningRefusal::kDriver, 60010},
    };
    for (const auto& t : kTexts)
        if (t.why == why)
            return t.text_id;
    return 0;
}

RunningFrequency ApplyRunningFrequency(OutputHost& host, float frequency, int16_t frequency_type,
                                       int16_t frequency_unit, bool check_capacity, RunningRefusal* why)
{
    DocumentRecords& doc = host.Records();
    CDac& dac = host.Device();
    GenerationSettings& s = doc.settings;
    auto refuse = [why](RunningRefusal reason) {
        if (why)
            *why = reason;
        return RunningFrequency::kRefused;
    };
    if (why)
        *why = RunningRefusal::kNone;

    const int32_t status = dac.Status();
    if (status < 0 || (status & 1) == 0)
        return RunningFrequency::kNotRunning;

    const float hz = FrequencyHzOf(frequency, frequency_type, frequency_unit);

    if (s.flag_data_num == 0 && AutoDataNum(hz) != s.data_num)
        return refuse(RunningRefusal::kDataNum);
    if (check_capacity && !FitsCapacity(s, s.data_num, WaveCount(s, hz)))
        return refuse(RunningRefusal::kCapacity);
    const float clock = SamplingClock(doc.output.period_count, s.data_num, hz);
    if (!ClockInWindow(s, clock))
        return refuse(RunningRefusal::kClock);
    if (dac.Record(DacSetAoSamplingClock(dac.device_id, clock)) != 0)
        return refuse(RunningRefusal::kDriver);

    s.frequency = frequency;
    s.frequency_type = frequency_type;
    s.frequency_unit = frequency_unit;
    s.frequency_hz = hz;
    s.sampling_clock = clock;
    return RunningFrequency::kApplied;
}

} // namespace orvane
