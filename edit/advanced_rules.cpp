/*
 * Fits burst, number-of-data, frequency and sweep values to the device's sample memory and its
 * sampling-clock window. The functions for typed values take the settings as const and hand back a
 * result, so the caller decides what to store; ApplyDeviceFallback, AdoptLoadedTiming,
 * ApplyBurstType and ResetBurst write into the settings directly. Both burst cuts go through
 * BurstCapacityFor, which turns memory into a number of blocks, while CutDataNum and the two
 * timing fallbacks test memory before the clock.
 */
#include "edit/advanced_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "edit/refresh.h"
#include "edit/values.h"
#include "synthesis/synthesis.h"

namespace orvane {
namespace {

bool IsTriggerBurst(int type)
{
    return type == kTriggerBurstRising || type == kTriggerBurstFalling;
}

// Wave factor of the present burst with the wave count or stop value replaced.
float FactorWith(const GenerationSettings& s, float waves, float stop_waves, float stop_time)
{
    // The factor counts blocks of data_num samples. An auto burst adds its stop waves directly; a
    // trigger burst turns its stop time into waves first, so 1000 Hz with 0.005 s and 3 waves
    // gives 5 + 3 = 8.
    switch (s.oscillation_type) {
    case kAutoBurst:
        return waves + stop_waves;
    case kTriggerBurstRising:
    case kTriggerBurstFalling:
        return s.frequency_hz * stop_time + waves;
    default:
        return 1.0f;
    }
}

int16_t CountOf(float value, bool zero_allowed)
{
    return static_cast<int16_t>(ClampCount(kWholeNumber, value, zero_allowed).value);
}

// Four decimals, truncated. A typed 0.005 is held as 0.0049999999 in single
// precision; the relative allowance of a few float steps keeps such a value
// (and a quotient such as 14 / 1000) from losing its last digit.
float TruncateFourDecimals(float value)
{
    return static_cast<float>(std::trunc(static_cast<double>(value) * 10000.0 * (1.0 + 1e-6)) / 10000.0);
}

} // namespace

int ChannelCountEntries(int device_maximum)
{
    if (device_maximum <= 0)
        return kMaxChannels;
    return std::min(device_maximum, kMaxChannels);
}

bool FrequencyLockedWhileRunning(const GenerationSettings& s)
{
    if (IsTriggerBurst(s.oscillation_type))
        return true;
    // Bounds the scan by both the list and the count: a negative count becomes 0, and a list
    // shorter than `channels` is not read past its end.
    const size_t n = std::min(s.channel_list.size(), static_cast<size_t>(std::max<int>(s.channels, 0)));
    for (size_t k = 0; k < n; ++k)
        if (s.channel_list[k].waveform == kSine && s.channel_list[k].sweep == 1)
            return true;
    return false;
}

BurstCapacity BurstCapacityFor(const GenerationSettings& s, float wave_factor)
{
    BurstCapacity c;
    if (FitsCapacity(s, s.data_num, wave_factor))
        return c;
    c.fits = false;
    const float block = static_cast<float>(s.channels) * static_cast<float>(s.data_num);
    // With max_samples 8000, 2 channels and 1000 data, one block is 2000 samples and 4 blocks
    // remain. The result may be fractional, which the callers have to round for wave counts.
    c.blocks = std::min(s.max_samples / block, static_cast<float>(kBurstBlocks));
    return c;
}

BurstCut CutBurstWaves(const GenerationSettings& s, float typed)
{
    BurstCut r;
    r.wave_num = s.oscillation_wave_num;
    r.stop_wave_num = s.oscillation_stop_wave_num;
    r.stop_time = s.oscillation_stop_time;

    // The test uses the typed count before any cut, so `fits` tells about the input and not about
    // the values returned. It can be true although the count is still cut: with room for 16
    // blocks, a typed 20 becomes 15 below.
    const BurstCapacity cap =
        BurstCapacityFor(s, FactorWith(s, typed, s.oscillation_stop_wave_num, s.oscillation_stop_time));
    r.fits = cap.fits;
    const float c = cap.blocks;
    float waves = typed >= c ? c - 1.0f : typed;
    if (s.oscillation_type == kAutoBurst) {
        const float stop = s.oscillation_stop_wave_num;
        if (stop + waves > c) {
            // The stop waves are kept as long as they leave room: capacity 10, stop 4 and typed 8
            // give 6 waves. When they fill the capacity alone, as with capacity 5 and stop 8, the
            // stop drops to 4 and one wave is left.
            if (c > stop) {
                waves = c - stop;
            } else {
                r.stop_wave_num = CountOf(std::trunc(c) - 1.0f, true);
                r.stop_changed = true;
                waves = 1.0f;
            }
        }
    }
    r.wave_num = CountOf(waves, false);
    return r;
}

BurstCut CutBurstStop(const GenerationSettings& s, float typed)
{
    BurstCut r;
    r.wave_num = s.oscillation_wave_num;
    r.stop_wave_num = s.oscillation_stop_wave_num;
    r.stop_time = s.oscillation_stop_time;

    // The typed value is passed as stop waves and as stop time; FactorWith reads just the one that
    // belongs to the present burst type.
    const BurstCapacity cap = BurstCapacityFor(s, FactorWith(s, s.oscillation_wave_num, typed, typed));
    r.fits = cap.fits;
    const float c = cap.blocks;
    const float waves = s.oscillation_wave_num;
    if (s.oscillation_type == kAutoBurst) {
        float stop = typed >= c ? c - 1.0f : typed;
        // Mirror of CutBurstWaves: here the waves have priority and the stop gives way. Capacity
        // 10 with 7 waves and a typed stop of 5 leaves a stop of 3.
        if (waves + stop > c) {
            if (c > waves) {
                stop = c - waves;
            } else {
                r.wave_num = CountOf(std::trunc(c) - 1.0f, false);
                r.wave_changed = true;
                stop = 1.0f;
            }
        }
        r.stop_wave_num = CountOf(stop, true);
    } else if (IsTriggerBurst(s.oscillation_type)) {
        const float f = s.frequency_hz;
        float time = typed >= c ? c - 1.0f : typed;
        if (f * time + waves > c) {
            float kept = waves;
            if (!(c > waves)) {
                // The waves alone fill the memory: give up waves until one
                // block is left for the stop, and make the stop fit in it
                // (a fixed second would not fit at any useful frequency).
                r.wave_num = CountOf(std::trunc(c - 1.0f), false);
                r.wave_changed = true;
                kept = r.wave_num;
            }
            // Solves f * time + kept = c for the time, so the burst ends exactly at the capacity:
            // 1000 Hz, 3 waves and capacity 10 give 7 / 1000 = 0.007 s.
            time = (c - kept) / f;
        }
        // Truncating before the clamp keeps the time from being rounded up past the capacity just
        // computed.
        r.stop_time = ClampFrequency(kFourDecimals, TruncateFourDecimals(time)).value;
    }
    return r;
}

void ResetBurst(GenerationSettings& s)
{
    s.oscillation_wave_num = 1;
    s.oscillation_stop_wave_num = 0;
    s.oscillation_stop_time = 0.0f;
}

DataNumCut CutDataNum(const GenerationSettings& s, float typed, int32_t period_count)
{
    auto limit = [](double b) {
        // The negated comparison also sends a NaN to the minimum. Both bounds are checked before
        // the cast, because converting an out-of-range double to an integer is undefined.
        if (!(b >= kMinDataNum))
            return kMinDataNum;
        if (b > kMaxDataNum)
            return kMaxDataNum;
        return static_cast<int32_t>(b);
    };
    DataNumCut r;
    int32_t b = limit(std::trunc(static_cast<double>(typed)));
    const float f = s.frequency_hz;
    const float w = WaveCount(s, f);
    if (!FitsCapacity(s, b, w)) {
        r.fits = false;
        // Largest number of data whose blocks still fit: max_samples 8192, 2 channels and a wave
        // factor of 4 give 8192 / 8 = 1024.
        b = limit(std::trunc(static_cast<double>(s.max_samples) / (static_cast<double>(s.channels) * w)));
    }
    float clock = SamplingClock(period_count, b, f);
    // A clock below the minimum is lengthened by taking fewer data. Period count 1, 1000 Hz and a
    // minimum of 0.5 give 1000000 / 500 = 2000 data. This runs after the memory cut, and since it
    // lowers the number further it does not undo that cut.
    if (clock < s.min_sampling_clock) {
        b = static_cast<int32_t>(std::trunc(static_cast<double>(period_count) * kMicrosPerSecond /
                                            (static_cast<double>(s.min_sampling_clock) * f)));
        clock = s.min_sampling_clock;
    }
    r.data_num = b;
    r.clock = clock;
    return r;
}

StoppedFrequency FrequencyWhileStopped(const GenerationSettings& s, float f, int32_t period_count)
{
    StoppedFrequency r;
    r.data_num = s.flag_data_num != 0 ? s.data_num : AutoDataNum(f);
    const int32_t n = r.data_num;
    const bool trigger = IsTriggerBurst(s.oscillation_type);
    float rate = f;
    // A stop time of zero is excluded because the rate below divides by it.
    if (trigger && !FitsCapacity(s, n, WaveCount(s, f)) && s.oscillation_stop_time > 0.0f) {
        // The rate at which the burst just fills the memory.
        const float t = s.oscillation_stop_time;
        // Solves n * channels * (rate * t + waves) = max_samples for the rate. With 8000 samples,
        // n 1000, one channel, t 0.5 s and 2 waves it is 16 - 4 = 12 Hz, and 12 * 0.5 + 2 = 8
        // blocks fill the memory.
        rate = s.max_samples / (static_cast<float>(n) * s.channels * t) - s.oscillation_wave_num / t;
    }
    r.clock = SamplingClock(period_count, n, rate);
    // Other burst types get their clock back as computed, even when it lies outside the window.
    if (trigger && !ClockInWindow(s, r.clock))
        r.clock = s.min_sampling_clock;
    return r;
}

SweepTimeCheck CheckSweepTime(const GenerationSettings& s, int channel, int16_t sweep_time)
{
    // The period count the solver will use: the least common multiple of the
    // sweep times of the sweeping channels, the new value in its place.
    int64_t p = 1;
    const size_t n = std::min(s.channel_list.size(), static_cast<size_t>(std::max<int>(s.channels, 0)));
    // Sweep times of 4, 6 and 10 give 60. The loop stops once p leaves the 32-bit range, so one
    // more 16-bit factor cannot overflow the 64-bit product; the result is then capped. Times
    // below 1 are skipped, since a zero would make the multiple zero.
    for (size_t k = 0; k < n && p <= std::numeric_limits<int32_t>::max(); ++k) {
        const ChannelSetting& c = s.channel_list[k];
        const int16_t t = static_cast<int>(k) == channel ? sweep_time : c.sweep_time;
        if (c.sweep != 0 && t >= 1)
            p = std::lcm(p, static_cast<int64_t>(t));
    }
    SweepTimeCheck r;
    r.period_count = static_cast<int32_t>(std::min<int64_t>(p, std::numeric_limits<int32_t>::max()));
    r.clock = SamplingClock(r.period_count, s.data_num, s.frequency_hz);
    r.accepted = ClockInWindow(s, r.clock);
    return r;
}

DeviceFallback ApplyDeviceFallback(GenerationSettings& s, int32_t period_count)
{
    DeviceFallback r;
    const float f = s.frequency_hz;
    if (s.flag_data_num != 0) {
        const bool fits = FitsCapacity(s, s.data_num, WaveCount(s, f));
        if (!fits || !ClockInWindow(s, SamplingClock(period_count, s.data_num, f)))
            s.flag_data_num = 0;
    }
    // A hand-set number that passed both tests stays, and sampling_clock is left as it was.
    if (s.flag_data_num != 0)
        return r;
    // Must run before data_num is replaced: the burst is judged by the number of data in use until
    // now.
    if (!FitsCapacity(s, s.data_num, WaveCount(s, f))) {
        ResetBurst(s);
        r.burst_reset = true;
    }
    s.data_num = AutoDataNum(f);
    const float clock = SamplingClock(period_count, s.data_num, f);
    if (ClockInWindow(s, clock))
        s.sampling_clock = clock;
    else
        r.rebuild = false;
    return r;
}

// May clear flag_data_num and replace data_num even when it answers false, so a caller that
// refuses the set-up needs its own copy of the earlier values.
bool AdoptLoadedTiming(GenerationSettings& s)
{
    const int32_t p = SweepPeriodCount(s);
    const float f = FrequencyHz(s);
    if (!FitsCapacity(s, s.data_num, WaveCount(s, f)) || !ClockInWindow(s, SamplingClock(p, s.data_num, f)))
        s.flag_data_num = 0;
    if (s.flag_data_num != 0)
        return true;
    s.data_num = AutoDataNum(f);
    return ClockInWindow(s, SamplingClock(p, s.data_num, f));
}

bool ApplyBurstType(GenerationSettings& s, int16_t type)
{
    // The type is stored before the test so that the wave factor is that of the new burst. A reset
    // touches the wave and stop values alone; the new type and trigger stay.
    s.oscillation_type = type;
    s.start_trigger = StartTriggerForBurst(type);
    if (FitsCapacity(s, s.data_num, WaveCount(s, s.frequency_hz)))
        return true;
    ResetBurst(s);
    return false;
}

int32_t AutomaticDataNumIfFits(const GenerationSettings& s)
{
    const int32_t n = AutoDataNum(s.frequency_hz);
    return FitsCapacity(s, n, WaveCount(s, s.frequency_hz)) ? n : 0;
}

int32_t ParseRepeatCount(std::string_view text)
{
    int64_t value = 0;
    // Reading ends at the first character that is not a digit, so "12a3" gives 12 and a leading
    // sign gives 0. Checking the limit after each digit keeps the 64-bit value from overflowing on
    // long input.
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            break;
        value = value * 10 + (ch - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

} // namespace orvane
