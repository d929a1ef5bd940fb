/*
 * Brings a whole set-up into a state the rest of the program can take, by changing the caller's
 * settings in place. One group repairs stored choices, burst counts and out-of-range numbers, and
 * leaves the rules and limits themselves to the edit functions it calls. Another switches a set-up
 * to Basic and derives its number of data and clock. The rest are small helpers for channel
 * indexes, file names, float comparison and range spans. No state is kept between calls.
 */
#include "session/session_steps.h"

#include <algorithm>
#include <cmath>

#include "edit/advanced_rules.h"
#include "edit/basic_rules.h"
#include "edit/values.h"
#include "synthesis/timing.h"

namespace orvane::session {
namespace {

// Writes 0, not `low`, so the range passed in has to contain 0.
template <class T> bool Reset(T& field, int low, int high)
{
    if (field >= low && field <= high)
        return false;
    field = 0;
    return true;
}

// The sweep kinds a waveform has: sine 0..3, square 0..1, others none.
int HighestSweep(int waveform)
{
    // A square wave stored with sweep 2 is above its highest, 1, and so loses the sweep; other
    // waveforms get the range 0..0, which clears any sweep.
    return waveform == kSine ? 3 : waveform == kSquare ? 1 : 0;
}

} // namespace

bool SettleChoices(GenerationSettings& s, int16_t mode)
{
    bool changed = Reset(s.frequency_type, 0, 1);
    changed |= Reset(s.frequency_unit, 0, 1);
    if (mode == 1)
        changed |= Reset(s.oscillation_type, kNoBurst, kTriggerBurstFalling);
    if (s.channel_list.empty()) {
        AddChannels(1, -1, s);
        changed = true;
    }
    // Bounded by both the channel count and the records: 4 channels with 2 records visit 2, and 0
    // channels with 3 records still visit the first.
    const size_t used = std::min(s.channel_list.size(), static_cast<size_t>(std::max<int>(s.channels, 1)));
    for (size_t k = 0; k < used; ++k) {
        ChannelSetting& c = s.channel_list[k];
        changed |= Reset(c.amplitude_type, 0, 1);
        changed |= Reset(c.amplitude_unit, 0, 1);
        if (mode == 1) {
            // The build multiplies by freqrate + 1, so 0..9 stands for factors 1 to 10.
            changed |= Reset(c.freqrate, 0, 9);
            changed |= Reset(c.sweep, 0, HighestSweep(c.waveform));
        }
    }
    return changed;
}

bool SettleBurst(GenerationSettings& s)
{
    if (s.oscillation_type == kAutoBurst) {
        // Each of the two cuts may move both counts, so the answer compares the end state with
        // this copy instead of adding up the flags.
        const GenerationSettings before = s;
        BurstCut r = CutBurstWaves(s, s.oscillation_wave_num);
        if (r.stop_changed)
            s.oscillation_stop_wave_num = r.stop_wave_num;
        s.oscillation_wave_num = r.wave_num;
        // Runs on the counts the first cut has just stored; the order matters because each cut
        // takes the other count from `s`.
        r = CutBurstStop(s, s.oscillation_stop_wave_num);
        if (r.wave_changed)
            s.oscillation_wave_num = r.wave_num;
        s.oscillation_stop_wave_num = r.stop_wave_num;
        return s.oscillation_wave_num != before.oscillation_wave_num ||
               s.oscillation_stop_wave_num != before.oscillation_stop_wave_num;
    }
    if (s.oscillation_type != kTriggerBurstRising && s.oscillation_type != kTriggerBurstFalling)
        return false;
    // As the panel reads the stop back from its box: in the box's text form.
    const BurstCut r = CutBurstStop(s, ParseNumber(FormatValue(kFourDecimals, s.oscillation_stop_time)));
    bool changed = false;
    if (r.wave_changed && r.wave_num != s.oscillation_wave_num) {
        s.oscillation_wave_num = r.wave_num;
        changed = true;
    }
    // An exact comparison, so a stop time that only lost decimals beyond the fourth also counts as
    // changed.
    if (r.stop_time != s.oscillation_stop_time) {
        s.oscillation_stop_time = r.stop_time;
        changed = true;
    }
    return changed;
}

namespace {

// A NaN fails both comparisons and comes back unchanged, which is why HoldToLimits tests with
// Finite first.
float Held(float value, FieldLimits limits)
{
    return value < limits.low ? limits.low : value > limits.high ? limits.high : value;
}

// Infinities are refused too, and records beyond the channel count are tested as well.
bool Finite(const GenerationSettings& s)
{
    bool finite = std::isfinite(s.frequency) && std::isfinite(s.oscillation_stop_time);
    for (const ChannelSetting& c : s.channel_list)
        finite = finite && std::isfinite(c.amplitude) && std::isfinite(c.offset) && std::isfinite(c.duty) &&
                 std::isfinite(c.phase) && std::isfinite(c.sweep_item1) && std::isfinite(c.sweep_item2);
    return finite;
}

} // namespace

bool HoldToLimits(GenerationSettings& s)
{
    // Has to come before the first write, so that a refused set-up is left untouched.
    if (!Finite(s))
        return false;
    const FormatCode frequency = FrequencyFormatCode(s.frequency_type, s.frequency_unit);
    if (frequency != kNoFormat)
        s.frequency = Held(s.frequency, LimitsOf(FieldKind::kFrequency, frequency));
    // With the flag at 0 the number is worked out from the frequency by SolveTiming, so a stored
    // one needs no limits.
    if (s.flag_data_num != 0)
        s.data_num = std::clamp(s.data_num, kMinDataNum, kMaxDataNum);
    if (s.oscillation_type != kNoBurst) {
        // A float holds each int16_t value exactly, so the round trip alters only counts outside
        // the limits.
        s.oscillation_wave_num = static_cast<int16_t>(
            Held(static_cast<float>(s.oscillation_wave_num), LimitsOf(FieldKind::kCount, 0)));
        s.oscillation_stop_wave_num = static_cast<int16_t>(
            Held(static_cast<float>(s.oscillation_stop_wave_num), LimitsOf(FieldKind::kCountOrZero, 0)));
        s.oscillation_stop_time = Held(s.oscillation_stop_time, LimitsOf(FieldKind::kFrequency, 4));
    }
    s.repeat_times = std::max(s.repeat_times, 0);
    for (ChannelSetting& c : s.channel_list) {
        const PanelSpan span = SpanForPanel(c.range);
        const FormatCode level = LevelFormatCode(c.amplitude_unit);
        c.amplitude = Held(c.amplitude, LimitsOf(FieldKind::kAmplitude, level));
        c.offset = Held(c.offset, LimitsOf(FieldKind::kOffset, level, span.maximum, span.minimum));
        c.duty = Held(c.duty, LimitsOf(FieldKind::kDuty, 2));
        c.phase = Held(c.phase, LimitsOf(FieldKind::kPhase, 2));
        c.sweep_time =
            static_cast<int16_t>(Held(static_cast<float>(c.sweep_time), LimitsOf(FieldKind::kCount, 0)));
        if (c.sweep != 0) {
            // Asked for after the values above are held, so the rule is chosen from the corrected
            // set-up; both sweep ends share its limits.
            const SweepRangeRule rule = SweepRangeRuleOf(s, c);
            const FieldLimits limits = LimitsOf(rule.kind, rule.code, span.maximum, span.minimum);
            c.sweep_item1 = Held(c.sweep_item1, limits);
            c.sweep_item2 = Held(c.sweep_item2, limits);
        }
    }
    return true;
}

bool ValidChannel(const GenerationSettings& s, int channel)
{
    return channel >= 0 && channel < s.channels && channel < static_cast<int>(s.channel_list.size());
}

std::string WithExtension(const std::string& path, const std::string& extension)
{
    // The length test comes first because the subtraction would wrap for a shorter path. Case
    // counts: "a.INI" becomes "a.INI.ini".
    const bool has = path.size() >= extension.size() &&
                     path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
    return has ? path : path + extension;
}

bool Within(float value, float reference, double tolerance)
{
    // Subtracts in double so that the difference is not rounded to float. Two equal infinities
    // give NaN here and so are not within any tolerance.
    const double d = std::fabs(static_cast<double>(value) - static_cast<double>(reference));
    return d <= tolerance;
}

bool WithinDecimals(float value, float reference, int decimals)
{
    // Two decimals give a tolerance of 10^-5.
    return Within(value, reference, std::pow(10.0, -(decimals + 3)));
}

PanelSpan SpanForPanel(int range_code)
{
    RangeSpan span = LookupRange(range_code);
    PanelSpan p;
    // Taken before the fallback replaces `span`, so callers can still tell an unknown code from
    // range 0.
    p.known = span.known;
    if (!span.known)
        span = LookupRange(0);
    p.maximum = static_cast<float>(span.maximum);
    p.minimum = static_cast<float>(span.minimum);
    return p;
}

bool EnterBasicShape(GenerationSettings& s)
{
    CoerceToBasic(s);
    ForceOneChannel(s);
    s.flag_data_num = 0;
    // The clock below is computed from this number, so it has to be set first.
    s.data_num = AutoDataNum(s.frequency_hz);
    // Stored even when the answer is false, unlike in SolveTiming, which keeps the old clock then.
    s.sampling_clock = SamplingClock(1, s.data_num, s.frequency_hz);
    return ClockInWindow(s, s.sampling_clock);
}

} // namespace orvane::session
