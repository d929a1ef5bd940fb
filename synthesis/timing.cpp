/*
 * Turns the entered settings into the numbers that time an output. The entered value becomes Hz,
 * the frequency picks a number of data, and the channels' sweep times give the periods one block
 * spans; SamplingClock joins the three into a clock in microseconds. Two checks then hold the
 * result against the clock window and the sample capacity.
 */
#include "synthesis/timing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace orvane {

float FrequencyHzOf(float value, int frequency_type, int frequency_unit)
{
    float f = value;
    // The reciprocal comes before the scaling, so one factor serves both units: a period of 2 msec
    // gives 0.5, then 500 Hz.
    if (frequency_type == 1)
        f = 1.0f / f;
    if (frequency_unit == 1)
        f = f * 1000.0f;
    return f;
}

float FrequencyHz(const GenerationSettings& s)
{
    return FrequencyHzOf(s.frequency, s.frequency_type, s.frequency_unit);
}

int32_t AutoDataNum(float f)
{
    // The bounds are strict, so exactly 800 Hz gets 25. A value that is not a number fails each
    // test and gets 1000.
    if (f > 800.0f)
        return 10;
    if (f > 400.0f)
        return 25;
    if (f > 200.0f)
        return 50;
    if (f > 80.0f)
        return 100;
    if (f > 40.0f)
        return 250;
    if (f > 20.0f)
        return 500;
    return 1000;
}

float WaveCount(const GenerationSettings& s, float f)
{
    switch (s.oscillation_type) {
    case kAutoBurst:
        return static_cast<float>(static_cast<int32_t>(s.oscillation_wave_num) + s.oscillation_stop_wave_num);
    case kTriggerBurstRising:
    case kTriggerBurstFalling:
        return f * s.oscillation_stop_time + static_cast<float>(s.oscillation_wave_num);
    default:
        return 1.0f;
    }
}

bool FitsCapacity(const GenerationSettings& s, int32_t data_num, float wave_count)
{
    const float need = static_cast<float>(s.channels) * static_cast<float>(data_num) * wave_count;
    // Written as the accepted range so that a value that is not a number fails.
    return need <= std::trunc(s.max_samples);
}

float SamplingClock(int32_t period_count, int32_t data_num, float frequency_hz)
{
    // Multiplied in 64 bits, since 3000 periods already make 3 x 10^9, too much for 32. One period
    // of 1000 data at 20 Hz gives 1000000 / 20000 = 50 microseconds.
    const float numerator = static_cast<float>(static_cast<int64_t>(period_count) * kMicrosPerSecond);
    return numerator / (static_cast<float>(data_num) * frequency_hz);
}

bool ClockInWindow(const GenerationSettings& s, float clock)
{
    return clock >= s.min_sampling_clock && clock <= kLongestClockUs;
}

int32_t SweepPeriodCount(const GenerationSettings& s)
{
    int64_t p = 1;
    // A negative channel count is taken as 0, and a count beyond the list stops at its end.
    const size_t n = std::min(s.channel_list.size(), static_cast<size_t>(std::max<int>(s.channels, 0)));
    for (size_t k = 0; k < n; ++k) {
        const ChannelSetting& c = s.channel_list[k];
        if (!SweepsTable(c))
            continue;
        // Sweep times 4 and 6 give 12, so each sweep ends whole within the block. Leaving the loop
        // once p passes 32 bits keeps the next product within 64.
        p = std::lcm(p, static_cast<int64_t>(c.sweep_time));
        if (p > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(p);
}

bool SweepsTable(const ChannelSetting& channel)
{
    // The lower bound on sweep_time also keeps the division in TableRate from dividing by zero.
    return channel.sweep != 0 && channel.sweep_time >= 1;
}

int64_t TableRate(const ChannelSetting& channel, int64_t period_count)
{
    return SweepsTable(channel) ? period_count / channel.sweep_time : period_count;
}

} // namespace orvane
