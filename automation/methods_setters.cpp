// The methods that edit the set-up: device settings, burst, channel levels,
// waveform, arbitrary data file and sweep. Values are clamped and formatted by
// the panels' own rules; a change that cannot be built is undone.
#include <cmath>
#include <memory>
#include <new>

#include "automation/method_steps.h"
#include "automation/methods.h"
#include "device/cdac.h"
#include "edit/advanced_rules.h"
#include "edit/values.h"
#include "files/data_csv.h"
#include "model/result_codes.h"
#include "synthesis/synthesis.h"
#include "synthesis/timing.h"

namespace orvane::automation {

using namespace steps;

namespace {

// The fields a refused channel change puts back (the record itself is too
// large to copy for that).
struct Levels {
    float amplitude;
    float offset;
    int16_t amplitude_type;
    int16_t amplitude_unit;
    float duty;
    float phase;
};
// The same for a refused sweep change. The sampling clock is not among the fields because
// SetAoSweep stores it only after the build has succeeded.
struct Sweep {
    int16_t sweep;
    int16_t sweep_time;
    float sweep_item1;
    float sweep_item2;
};

// The frequency of a running output: only the sampling clock may change, and
// it goes to the device at once. The driver refusing the clock leaves the
// document as it was, so that it keeps agreeing with the board.
int32_t RunningFrequency(MethodHost& host, float value, int16_t type, int16_t unit)
{
    DocumentRecords& doc = host.Records();
    Data& s = doc.settings;
    const float hz = FrequencyInHz(s, value, type, unit);
    // With flag_data_num at 0 the point count follows the frequency. A frequency that calls for
    // another data_num is refused, since the samples already playing were laid out for the present
    // one.
    if (s.flag_data_num == 0 && AutoDataNum(hz) != s.data_num)
        return result::kFrequency;
    // The period count comes from the output as it was last built, not from a new solve: the same
    // samples play on and only their rate changes.
    const float clock = SamplingClock(doc.output.period_count, s.data_num, hz);
    if (!ClockInWindow(s, clock))
        return result::kFrequency;
    CDac& dac = host.Device();
    if (dac.Record(DacSetAoSamplingClock(dac.device_id, clock)) != 0)
        return result::kFrequency;
    // Nothing in the settings has been written up to here, so the refusals above need no undo. The
    // five fields change together, once the device has taken the clock.
    s.sampling_clock = clock;
    s.frequency = value;
    s.frequency_hz = hz;
    s.frequency_type = type;
    s.frequency_unit = unit;
    host.UpdateViews();
    return result::kOk;
}

} // namespace

// Two paths share the argument checks. A running output goes to RunningFrequency, which touches
// only the clock; an idle one has its fields rewritten, its timing solved and its output rebuilt,
// with `restore` putting the saved fields back if either step fails. The result may be
// CoerceToBasic's code although the change was kept.
int32_t Methods::SetDeviceSetting(int16_t ao_channels, float frequency, int16_t frequency_type,
                                  int16_t frequency_unit)
{
    if (!Opened(host_))
        return result::kNotOpened;
    DocumentRecords& doc = host_.Records();
    Data& s = doc.settings;
    int32_t status = 0;
    // Only a failed status query ends the call here. The other setters stop on any code but kOk,
    // while this one goes on to look at the status itself, because a running output may still take
    // a new frequency.
    const int32_t idle = SetterStatus(host_, status);
    if (idle == result::kStatusFailed)
        return idle;
    // Bit 0 alone decides: a status of 3 counts as running, a status of 2 does not.
    const bool running = (status & 1) != 0;
    // The client has to send the present channel count along with the new frequency; any other
    // count is refused while running.
    if (running && (ao_channels != s.channels || FrequencyLockedWhileRunning(s)))
        return result::kDeviceBusy;

    // The model holds at most 16 channels whatever the device reports.
    if (!running && (ao_channels < 1 || ao_channels > ChannelCountEntries(host_.Device().MaxChannels())))
        return result::kChannels;
    if (frequency_type != 0 && frequency_type != 1)
        return result::kFrequencyType;
    if (frequency_unit != 0 && frequency_unit != 1)
        return result::kFrequencyUnit;

    const FormatCode code = FrequencyFormatCode(frequency_type, frequency_unit);
    const Clamped clamped = ClampFrequency(code, frequency);
    // A value just outside the limits is taken as the limit (0.09995 Hz is 0.1 Hz).
    if (!clamped.inside && !WithinDecimals(frequency, clamped.value, FormatDecimals(code)))
        return result::kFrequency;
    // From here on the clamped value is used, never the raw argument: 0.09995 Hz passes the test
    // above and is stored as 0.1.
    const float h = clamped.value;

    // This branch comes before the first write to the settings, so a refusal in RunningFrequency
    // leaves no trace.
    if (running)
        return RunningFrequency(host_, h, frequency_type, frequency_unit);

    // Must run before the new type and unit are stored below, because the conversion needs the old
    // pair as well. Note the argument order: unit before type, old pair before new.
    if (frequency_type != s.frequency_type || frequency_unit != s.frequency_unit)
        ConvertFrequencySweeps(s, s.frequency_unit, s.frequency_type, frequency_unit, frequency_type);
    const int16_t channels = s.channels;
    const float old_frequency = s.frequency;
    const float old_hz = s.frequency_hz;
    const int16_t old_type = s.frequency_type;
    const int16_t old_unit = s.frequency_unit;
    // The solver may rewrite an automatic data_num before it refuses, and a
    // build may fail after the solver set the clock: a refused change puts
    // both back, so that data_num and sampling_clock keep matching.
    const int32_t data_num = s.data_num;
    const float clock = s.sampling_clock;
    // Captures the saved locals by reference, so it may only be called inside this method. It does
    // not shorten channel_list.
    auto restore = [&] {
        s.channels = channels;
        s.frequency = old_frequency;
        s.frequency_hz = old_hz;
        s.frequency_type = old_type;
        s.frequency_unit = old_unit;
        s.data_num = data_num;
        s.sampling_clock = clock;
    };
    s.channels = ao_channels;
    s.frequency = h;
    s.frequency_type = frequency_type;
    s.frequency_unit = frequency_unit;
    int32_t answer = result::kOk;
    // Mode 0 is Basic. The code is held back and returned only if solving and building succeed;
    // otherwise kBuildFailed takes its place.
    if (doc.mode == 0)
        answer = CoerceToBasic(s);

    // Records for a raised count come first: the solver refuses a count the
    // list cannot hold. Records beyond `channels` are kept anyway.
    const int have = static_cast<int>(s.channel_list.size());
    // With 2 records and a count of 4, two are added, continuing from the last record's channel
    // number. An empty list has no last record, so -1 is passed instead.
    if (have < s.channels)
        AddChannels(s.channels - have, have > 0 ? s.channel_list.back().channel : -1, s);
    // Solving comes before building, since the build works from the solved data_num and clock.
    // BuildOrRestore is not reached on this path, so `restore` is called by hand.
    if (!SolveTiming(s, doc.output.period_count).ok) {
        restore();
        return result::kBuildFailed;
    }
    if (BuildOrRestore(host_, restore) != result::kOk)
        return result::kBuildFailed;
    host_.UpdateViews();
    return answer;
}

// `stop` has two meanings: a time for the two trigger types, a number of waves for the others.
// Both are brought to waves so that one set of limits against kBurstBlocks serves all types. Every
// check precedes the first write.
int32_t Methods::SetOscilation(int16_t type, int16_t start, float stop)
{
    if (!Opened(host_))
        return result::kNotOpened;
    int32_t status = 0;
    if (const int32_t code = SetterStatus(host_, status); code != result::kOk)
        return code;
    DocumentRecords& doc = host_.Records();
    Data& s = doc.settings;
    // No burst exists in Basic mode.
    if (doc.mode == 0)
        return result::kBasicNotice;
    if (type < kNoBurst || type > kTriggerBurstFalling)
        return result::kOscillationType;

    const bool trigger = type == kTriggerBurstRising || type == kTriggerBurstFalling;
    // A trigger type with stop 0.25 at 200 Hz gives 50 waves, and the product may keep a fraction.
    // For the other types the fraction is cut off: 3.7 gives 3.
    const double stop_waves = trigger ? static_cast<double>(stop) * s.frequency_hz : std::trunc(stop);
    if (type != kNoBurst) {
        const Clamped waves = ClampCount(0, start, false);
        if (!waves.inside && !Within(start, waves.value, 0.001))
            return result::kOscillationWaves;
    }
    if (type == kAutoBurst) {
        const Clamped c = ClampCount(0, stop, true);
        if (!c.inside && !Within(stop, c.value, 0.001))
            return result::kOscillationStop;
    } else if (trigger) {
        // A trigger's stop time goes through the frequency clamp and gets a much tighter tolerance
        // than the 0.001 used for wave counts.
        const Clamped c = ClampFrequency(4, stop);
        if (!c.inside && !Within(stop, c.value, 1e-7))
            return result::kOscillationStop;
    }
    // The limits apply to kNoBurst too. With N for kBurstBlocks, a start of N is refused even when
    // stop is 0, while N - 1 with one stop wave passes, as the sum may equal N.
    if (start >= kBurstBlocks)
        return result::kOscillationWaves;
    // Also refuses a stop that is not a number.
    if (!(stop_waves < kBurstBlocks))
        return result::kOscillationStop;
    // The sum keeps the fraction of a trigger's stop: N - 1 with 1.5 stop waves is refused. The
    // code differs from the two tests above, as each part is acceptable alone.
    if (start + stop_waves > kBurstBlocks)
        return result::kBuildFailed;

    const int16_t old_type = s.oscillation_type;
    const int16_t old_waves = s.oscillation_wave_num;
    const int16_t old_trigger = s.start_trigger;
    const float old_time = s.oscillation_stop_time;
    const int16_t old_stop_waves = s.oscillation_stop_wave_num;
    s.oscillation_type = type;
    s.oscillation_wave_num = start;
    // The start trigger is derived from the burst type, so the two must be changed and restored
    // together.
    s.start_trigger = StartTriggerForBurst(type);
    // Only the field that belongs to the type is written; the other keeps its earlier value.
    // kNoBurst has no lower limit on stop, so -40000 is held at -32768: converting a value below
    // the int16_t range would be undefined.
    if (trigger)
        s.oscillation_stop_time = stop;
    else
        s.oscillation_stop_wave_num = static_cast<int16_t>(std::max(stop_waves, -32768.0));
    const int32_t built = BuildOrRestore(host_, [&] {
        s.oscillation_type = old_type;
        s.oscillation_wave_num = old_waves;
        s.start_trigger = old_trigger;
        s.oscillation_stop_time = old_time;
        s.oscillation_stop_wave_num = old_stop_waves;
    });
    if (built != result::kOk)
        return built;
    host_.UpdateViews();
    return result::kOk;
}

// All arguments are checked before the record is touched, and the limits come from the channel's
// own range. Unlike SetDeviceSetting, a value just outside a limit is refused, not taken as the
// limit.
int32_t Methods::SetChannelSetting(int16_t channel, float amplitude, float offset, int16_t amplitude_type,
                                   int16_t amplitude_unit, float duty, float phase)
{
    if (!Opened(host_))
        return result::kNotOpened;
    int32_t status = 0;
    if (const int32_t code = SetterStatus(host_, status); code != result::kOk)
        return code;
    DocumentRecords& doc = host_.Records();
    Data& s = doc.settings;
    if (!ValidChannel(s, channel))
        return result::kChannelNumber;
    ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
    if (amplitude_unit != 0 && amplitude_unit != 1)
        return result::kAmplitudeUnit;
    if (amplitude_type != 0 && amplitude_type != 1)
        return result::kAmplitudeType;
    // Without a known range there are no limits to test the levels against, so the change is
    // refused as an amplitude error.
    const RangeSpan span = LookupRange(c.range);
    if (!span.known)
        return result::kAmplitude;
    const FormatCode code = LevelFormatCode(amplitude_unit);
    const auto max = static_cast<float>(span.maximum);
    const auto min = static_cast<float>(span.minimum);
    const Clamped a = ClampLevel(code, amplitude, kRoleAmplitude, max, min);
    if (!a.inside)
        return result::kAmplitude;
    const Clamped o = ClampLevel(code, offset, kRoleOffset, max, min);
    if (!o.inside)
        return result::kOffset;
    const Clamped d = ClampDuty(2, duty);
    if (!d.inside)
        return result::kDuty;
    const Clamped p = ClampPhase(2, phase);
    if (!p.inside)
        return result::kPhase;

    // A level sweep's limits are kept in the channel's amplitude unit, so they are converted while
    // the record still holds the old unit. A change of type alone also makes the call, with both
    // units equal.
    if (amplitude_type != c.amplitude_type || amplitude_unit != c.amplitude_unit)
        ConvertLevelSweep(s, channel, c.amplitude_unit, amplitude_unit, span.maximum, span.minimum);
    const Levels before{c.amplitude, c.offset, c.amplitude_type, c.amplitude_unit, c.duty, c.phase};
    // Finds the record again by its index instead of keeping a reference, which stays right even
    // if the list has moved its records.
    auto restore = [&s, channel, &before] {
        ChannelSetting& r = s.channel_list[static_cast<size_t>(channel)];
        r.amplitude = before.amplitude;
        r.offset = before.offset;
        r.amplitude_type = before.amplitude_type;
        r.amplitude_unit = before.amplitude_unit;
        r.duty = before.duty;
        r.phase = before.phase;
    };
    c.amplitude = a.value;
    c.offset = o.value;
    c.amplitude_type = amplitude_type;
    c.amplitude_unit = amplitude_unit;
    c.duty = d.value;
    c.phase = p.value;
    int32_t answer = result::kOk;
    if (doc.mode == 0)
        answer = CoerceToBasic(s);
    if (BuildOrRestore(host_, restore) != result::kOk)
        return result::kBuildFailed;
    host_.UpdateViews();
    return answer;
}

// pending_waveform holds the previous waveform while a change is under way and goes back to -1 on
// both ways out. Setting the waveform the channel already has skips that step but still rereads an
// arbitrary file and rebuilds.
int32_t Methods::SetWaveType(int16_t channel, int16_t wave_type)
{
    if (!Opened(host_))
        return result::kNotOpened;
    int32_t status = 0;
    if (const int32_t code = SetterStatus(host_, status); code != result::kOk)
        return code;
    DocumentRecords& doc = host_.Records();
    Data& s = doc.settings;
    if (wave_type < kSine || wave_type > kArbitrary)
        return result::kWaveType;
    if (!ValidChannel(s, channel))
        return result::kChannelNumber;
    ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
    const int16_t old = c.waveform;
    if (wave_type != old) {
        // The sweep is switched off because its type depends on the waveform: 1 sweeps the
        // frequency of a sine but the duty of a square, and 2 and 3 exist for a sine only.
        doc.pending_waveform = old;
        c.waveform = wave_type;
        c.sweep = 0;
    }
    // The file may have changed since it was set: read it again (a failure
    // leaves the table as the reader leaves it).
    if (c.waveform == kArbitrary && !c.path().empty()) {
        // Read into a copy of what the channel plays, so that a failure
        // leaves it as the reader leaves a table.
        auto table =
            c.arbitrary ? std::make_shared<PeriodTable>(*c.arbitrary) : std::make_shared<PeriodTable>();
        ReadArbitraryData(std::string(c.path()), *table, channel);
        // The pointer is replaced and the old table is not edited, so anyone else holding that
        // table sees no change.
        c.arbitrary = std::move(table);
    }
    const int32_t built = BuildOrRestore(
        host_, [&s, channel, old] { s.channel_list[static_cast<size_t>(channel)].waveform = old; });
    if (built != result::kOk) {
        doc.pending_waveform = -1;
        return built;
    }
    host_.UpdateViews();
    // Cleared only after the views have updated, so that they can still see which waveform was
    // replaced.
    doc.pending_waveform = -1;
    return result::kOk;
}

// The waveform decides how far the file goes. An arbitrary channel loads it and rebuilds the
// output at once; any other channel reads it into `scratch` and keeps only the path, which
// SetWaveType reads later.
int32_t Methods::SetArbitraryDataFile(int16_t channel, const std::string& file_path)
{
    if (!Opened(host_))
        return result::kNotOpened;
    int32_t status = 0;
    if (const int32_t code = SetterStatus(host_, status); code != result::kOk)
        return code;
    // Without room to test the file nothing is changed.
    std::unique_ptr<PeriodTable> scratch(new (std::nothrow) PeriodTable);
    if (!scratch)
        return result::kOk;
    Data& s = host_.Records().settings;
    if (!ValidChannel(s, channel))
        return result::kChannelNumber;
    ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
    const std::string path = WithExtension(file_path, ".csv");
    // A path the record cannot hold is refused before anything changes.
    if (!c.set_path(path))
        return result::kFilePath;

    if (c.waveform == kArbitrary) {
        auto table =
            c.arbitrary ? std::make_shared<PeriodTable>(*c.arbitrary) : std::make_shared<PeriodTable>();
        const bool read = ReadArbitraryData(path, *table, channel);
        c.arbitrary = std::move(table);
        if (!read) {
            // The emptied path keeps SetWaveType from trying the refused file again, since it
            // reads only when the path is not empty.
            c.set_path({});
            return result::kFilePath;
        }
        const bool built = BuildOutput(s, host_.Records().output);
        host_.UpdateViews();
        return built ? result::kOk : result::kBuildFailed;
    }
    // Another waveform: only test the file; it is used once the waveform is 6.
    if (!ReadArbitraryData(path, *scratch, channel)) {
        c.set_path({});
        return result::kFilePath;
    }
    return result::kOk;
}

// sweep_type is read together with the waveform, and that choice sets the limits and the number of
// decimals. The new fields are then written, the clock is checked for the new period count and the
// output is built; a failure in either puts the four sweep fields back.
int32_t Methods::SetAoSweep(int16_t channel, int16_t sweep_type, int16_t sweep_times, float sweep_start,
                            float sweep_stop)
{
    if (!Opened(host_))
        return result::kNotOpened;
    int32_t status = 0;
    if (const int32_t code = SetterStatus(host_, status); code != result::kOk)
        return code;
    DocumentRecords& doc = host_.Records();
    Data& s = doc.settings;
    // No sweep exists in Basic mode.
    if (doc.mode == 0)
        return result::kBasicNotice;
    if (!ValidChannel(s, channel))
        return result::kChannelNumber;
    ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
    // A sine takes types 0 to 3, a square 0 and 1, and every other waveform only 0, which is no
    // sweep.
    const int16_t highest = c.waveform == kSine ? 3 : c.waveform == kSquare ? 1 : 0;
    if (sweep_type < 0 || sweep_type > highest)
        return result::kSweepType;
    // Tested for type 0 as well: a client that switches a sweep off still has to send a count from
    // 1 to 10.
    if (sweep_times < 1 || sweep_times > 10)
        return result::kSweepTimes;
    const RangeSpan span = LookupRange(c.range);
    if (!span.known)
        return result::kAmplitude;
    const auto max = static_cast<float>(span.maximum);
    const auto min = static_cast<float>(span.minimum);

    Clamped start;
    Clamped stop;
    int decimals = 0;
    if (sweep_type == 1 && c.waveform == kSine) {
        if (s.frequency_type != 0 && s.frequency_type != 1)
            return result::kFrequencyType;
        if (s.frequency_unit != 0 && s.frequency_unit != 1)
            return result::kFrequencyUnit;
        const FormatCode code = FrequencyFormatCode(s.frequency_type, s.frequency_unit);
        // The inside flag is not tested here. A value beyond a limit comes back as that limit, and
        // the decimals test below refuses it unless the two are close enough.
        start = ClampFrequency(code, sweep_start);
        stop = ClampFrequency(code, sweep_stop);
        decimals = FormatDecimals(code);
    } else if (sweep_type == 2 || sweep_type == 3) {
        const FormatCode code = LevelFormatCode(c.amplitude_unit);
        if (code == kNoFormat)
            return result::kAmplitudeUnit;
        const int role = sweep_type == 2 ? kRoleAmplitude : kRoleOffset;
        start = ClampLevel(code, sweep_start, role, max, min);
        stop = ClampLevel(code, sweep_stop, role, max, min);
        decimals = FormatDecimals(code);
    } else if (sweep_type == 1) {
        start = ClampDuty(2, sweep_start);
        if (!start.inside)
            return result::kSweepStart;
        stop = ClampDuty(2, sweep_stop);
        if (!stop.inside)
            return result::kSweepStop;
        decimals = 2;
    } else {
        start.value = ParseNumber(FormatFixed(sweep_start, 5));
        stop.value = ParseNumber(FormatFixed(sweep_stop, 5));
    }
    // More decimals than the unit shows, or a value outside its limits.
    if (!WithinDecimals(sweep_start, start.value, decimals))
        return result::kSweepStart;
    if (!WithinDecimals(sweep_stop, stop.value, decimals))
        return result::kSweepStop;
    const bool duty_sweep = sweep_type == 1 && c.waveform == kSquare;

    const Sweep before{c.sweep, c.sweep_time, c.sweep_item1, c.sweep_item2};
    auto restore = [&s, channel, &before] {
        ChannelSetting& r = s.channel_list[static_cast<size_t>(channel)];
        r.sweep = before.sweep;
        r.sweep_time = before.sweep_time;
        r.sweep_item1 = before.sweep_item1;
        r.sweep_item2 = before.sweep_item2;
    };
    c.sweep = sweep_type;
    c.sweep_time = sweep_times;
    // A duty sweep stores the clamped values; the other types store the numbers as the client sent
    // them, once they have passed the decimals test.
    c.sweep_item1 = duty_sweep ? start.value : sweep_start;
    c.sweep_item2 = duty_sweep ? stop.value : sweep_stop;

    // SweepPeriodCount reads the fields just written, so this cannot move above them. More sweep
    // steps can change the period count and push the clock out of its window, hence the
    // kSweepTimes answer.
    const float clock = SamplingClock(SweepPeriodCount(s), s.data_num, s.frequency_hz);
    if (!ClockInWindow(s, clock)) {
        restore();
        return result::kSweepTimes;
    }
    if (BuildOrRestore(host_, restore) != result::kOk)
        return result::kBuildFailed;
    s.sampling_clock = clock;
    host_.UpdateViews();
    return result::kOk;
}

} // namespace orvane::automation
