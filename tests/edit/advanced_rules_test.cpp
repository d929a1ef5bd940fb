#include "edit/advanced_rules.h"

#include <gtest/gtest.h>

#include "model/settings.h"

namespace orvane {
namespace {

// A set-up with plenty of memory: one channel, 10 samples per block.
GenerationSettings Roomy(int16_t type)
{
    GenerationSettings d;
    d.channels = 1;
    d.data_num = 10;
    d.frequency_hz = 1000.0f;
    d.max_samples = 262144.0f;
    d.oscillation_type = type;
    return d;
}

TEST(AdvancedRules, ChannelCountFollowsDeviceUpToSixteen)
{
    EXPECT_EQ(ChannelCountEntries(8), 8);
    EXPECT_EQ(ChannelCountEntries(16), 16);
    EXPECT_EQ(ChannelCountEntries(32), 16);
    EXPECT_EQ(ChannelCountEntries(1), 1);
    // A failed query keeps every count a set-up can hold.
    EXPECT_EQ(ChannelCountEntries(0), 16);
}

TEST(AdvancedRules, BurstWaveCountCutToCapacity)
{
    struct Case {
        int16_t type;
        int16_t stop;     // stored stop waves
        float typed;      // typed wave count
        int16_t waves;    // stored afterwards
        int16_t stop_out; // stop waves afterwards
    };
    const Case cases[] = {
        {kAutoBurst, 3, 20.0f, 13, 3},          // 16 - 3
        {kAutoBurst, 2, 15.0f, 14, 2},          // together at most 16
        {kAutoBurst, 2, 0.0f, 1, 2},            // at least one wave
        {kAutoBurst, 0, 16.0f, 15, 0},          // reaching the capacity is one too many
        {kAutoBurst, 16, 3.0f, 1, 15},          // stop waves alone fill it
        {kTriggerBurstRising, 0, 40.0f, 15, 0}, // capacity, no stop-wave rule
        {kTriggerBurstRising, 0, 7.0f, 7, 0},
    };
    for (const Case& c : cases) {
        GenerationSettings d = Roomy(c.type);
        d.oscillation_stop_wave_num = c.stop;
        d.oscillation_stop_time = 0.0f;
        const BurstCut r = CutBurstWaves(d, c.typed);
        EXPECT_EQ(r.wave_num, c.waves) << c.typed << " with " << c.stop;
        EXPECT_EQ(r.stop_wave_num, c.stop_out) << c.typed << " with " << c.stop;
        EXPECT_EQ(r.stop_changed, c.stop != c.stop_out);
    }
}

TEST(AdvancedRules, BurstCapacityShrinksWithDeviceMemory)
{
    // 4 channels x 1000 samples: a 20000-sample memory holds 5 blocks.
    GenerationSettings d = Roomy(kAutoBurst);
    d.channels = 4;
    d.data_num = 1000;
    d.max_samples = 20000.0f;
    d.oscillation_stop_wave_num = 1;
    BurstCut r = CutBurstWaves(d, 10.0f);
    EXPECT_FALSE(r.fits);
    EXPECT_EQ(r.wave_num, 4); // c - 1 = 4, and 1 + 4 fits in 5
    r = CutBurstWaves(d, 2.0f);
    EXPECT_TRUE(r.fits);
    EXPECT_EQ(r.wave_num, 2);
}

TEST(AdvancedRules, BurstStopValueCut)
{
    // Auto burst: stop waves may not push the total over 16; zero stays zero.
    GenerationSettings a = Roomy(kAutoBurst);
    a.oscillation_wave_num = 5;
    EXPECT_EQ(CutBurstStop(a, 20.0f).stop_wave_num, 11);
    EXPECT_EQ(CutBurstStop(a, 0.0f).stop_wave_num, 0);
    EXPECT_EQ(CutBurstStop(a, 4.0f).stop_wave_num, 4);
    a.oscillation_wave_num = 16;
    BurstCut r = CutBurstStop(a, 3.0f);
    EXPECT_TRUE(r.wave_changed);
    EXPECT_EQ(r.wave_num, 15);
    EXPECT_EQ(r.stop_wave_num, 1);

    // Trigger burst at 1000 Hz with 2 waves: 1 s becomes (16 - 2) / 1000 s.
    GenerationSettings t = Roomy(kTriggerBurstRising);
    t.oscillation_wave_num = 2;
    EXPECT_FLOAT_EQ(CutBurstStop(t, 1.0f).stop_time, 0.014f);
    EXPECT_FLOAT_EQ(CutBurstStop(t, 0.005f).stop_time, 0.005f);
    // Truncated to four decimals, never below 0.0001 s.
    t.frequency_hz = 3.0f;
    EXPECT_FLOAT_EQ(CutBurstStop(t, 1.23456f).stop_time, 1.2345f);
    EXPECT_FLOAT_EQ(CutBurstStop(t, 0.0f).stop_time, 0.0001f);

    // Waves that fill the memory give way, and the stop then fits the block left.
    GenerationSettings full = Roomy(kTriggerBurstFalling);
    full.oscillation_wave_num = 16;
    r = CutBurstStop(full, 1.0f);
    EXPECT_EQ(r.wave_num, 15);
    EXPECT_FLOAT_EQ(r.stop_time, 0.001f);
}

TEST(AdvancedRules, NumberOfDataLimitsMemoryAndClock)
{
    struct Case {
        float typed;
        float frequency;
        int16_t channels;
        float max_samples;
        int32_t data_num;
        float clock;
        bool fits;
    };
    const Case cases[] = {
        {5.0f, 10.0f, 1, 262144.0f, 10, 10000.0f, true},
        {200000.0f, 1.0f, 1, 262144.0f, 100000, 10.0f, true},
        {1000.0f, 1000.0f, 1, 262144.0f, 100, 10.0f, true}, // clock raised to 10 us
        {50000.0f, 1.0f, 16, 262144.0f, 16384, 61.035156f, false},
        {500.0f, 10.0f, 1, 1000.0f, 500, 200.0f, true},
    };
    for (const Case& c : cases) {
        GenerationSettings d;
        d.channels = c.channels;
        ResizeChannelList(d, c.channels);
        d.frequency_hz = c.frequency;
        d.max_samples = c.max_samples;
        d.min_sampling_clock = 10.0f;
        const DataNumCut r = CutDataNum(d, c.typed, 1);
        EXPECT_EQ(r.data_num, c.data_num) << c.typed;
        EXPECT_FLOAT_EQ(r.clock, c.clock) << c.typed;
        EXPECT_EQ(r.fits, c.fits) << c.typed;
    }
}

TEST(AdvancedRules, UntickingSettingNeedsAutomaticNumberToFit)
{
    // 16 channels at 10 Hz need 1000 samples per block; memory of 65536.
    GenerationSettings d;
    d.channels = 16;
    ResizeChannelList(d, 16);
    d.frequency_hz = 10.0f;
    d.max_samples = 65536.0f;
    d.oscillation_type = kAutoBurst;
    d.oscillation_wave_num = 2;
    d.oscillation_stop_wave_num = 2; // 64000 samples
    EXPECT_EQ(AutomaticDataNumIfFits(d), 1000);
    d.oscillation_wave_num = 3; // 80000 samples
    EXPECT_EQ(AutomaticDataNumIfFits(d), 0);
}

TEST(AdvancedRules, FrequencyWhileStoppedFallbacks)
{
    GenerationSettings d = Roomy(kNoBurst);
    StoppedFrequency r = FrequencyWhileStopped(d, 10.0f, 1);
    EXPECT_EQ(r.data_num, 1000);
    EXPECT_FLOAT_EQ(r.clock, 100.0f);
    // Out of the window without a trigger burst: kept (refused at start).
    d.min_sampling_clock = 200.0f;
    EXPECT_FLOAT_EQ(FrequencyWhileStopped(d, 10.0f, 1).clock, 100.0f);

    // Hand-set number of data stays.
    d.flag_data_num = 1;
    d.data_num = 400;
    EXPECT_EQ(FrequencyWhileStopped(d, 10.0f, 1).data_num, 400);

    // A trigger burst that overflows the memory clocks at the rate it fits.
    GenerationSettings t = Roomy(kTriggerBurstRising);
    t.max_samples = 20000.0f;
    t.oscillation_wave_num = 2;
    t.oscillation_stop_time = 1.0f;
    r = FrequencyWhileStopped(t, 5000.0f, 1); // 10 x (5000 + 2) > 20000
    EXPECT_EQ(r.data_num, 10);
    // f' = 20000 / (10 x 1 x 1) - 2 / 1 = 1998 Hz -> 50.05 us
    EXPECT_NEAR(r.clock, 1e6f / (10.0f * 1998.0f), 1e-3);
    // ... and a clock outside the window falls back to the minimum.
    t.min_sampling_clock = 100.0f;
    EXPECT_FLOAT_EQ(FrequencyWhileStopped(t, 5000.0f, 1).clock, 100.0f);
}

TEST(AdvancedRules, SweepTimeRefusedOutsideClockWindow)
{
    // Sweep times 3 and 4 give a period count of 12; at 10 samples and 1 Hz
    // the clock 12 x 10^6 / 10 leaves the window, 3 x 10^6 / 10 does not.
    GenerationSettings d;
    d.channels = 2;
    ResizeChannelList(d, 2);
    d.channel_list[0].sweep = 1;
    d.channel_list[0].sweep_time = 3;
    d.channel_list[1].sweep = 2;
    d.channel_list[1].sweep_time = 1;
    d.data_num = 10;
    d.frequency_hz = 1.0f;
    SweepTimeCheck r = CheckSweepTime(d, 1, 4);
    EXPECT_EQ(r.period_count, 12);
    EXPECT_FALSE(r.accepted);
    r = CheckSweepTime(d, 1, 1);
    EXPECT_EQ(r.period_count, 3);
    EXPECT_FLOAT_EQ(r.clock, 300000.0f);
    EXPECT_TRUE(r.accepted);
    // A channel without a sweep does not count, nor one beyond `channels`.
    d.channel_list[1].sweep = 0;
    EXPECT_EQ(CheckSweepTime(d, 1, 4).period_count, 3);
    d.channel_list[1].sweep = 2;
    d.channels = 1;
    EXPECT_EQ(CheckSweepTime(d, 1, 4).period_count, 3);
}

TEST(AdvancedRules, DeviceChangeFallbacks)
{
    // Hand-set number that no longer fits a smaller memory becomes automatic,
    // and a burst the present number cannot hold is reset.
    GenerationSettings d;
    d.channels = 4;
    ResizeChannelList(d, 4);
    d.flag_data_num = 1;
    d.data_num = 5000;
    d.frequency_hz = 10.0f;
    d.max_samples = 65536.0f;
    d.oscillation_type = kAutoBurst;
    d.oscillation_wave_num = 3;
    d.oscillation_stop_wave_num = 2;
    DeviceFallback r = ApplyDeviceFallback(d, 1);
    EXPECT_EQ(d.flag_data_num, 0);
    EXPECT_TRUE(r.burst_reset);
    EXPECT_EQ(d.oscillation_wave_num, 1);
    EXPECT_EQ(d.oscillation_stop_wave_num, 0);
    EXPECT_EQ(d.data_num, 1000);
    EXPECT_TRUE(r.rebuild);
    EXPECT_FLOAT_EQ(d.sampling_clock, 100.0f);

    // A hand-set number that fits is kept as it is.
    GenerationSettings k;
    k.flag_data_num = 1;
    k.data_num = 2000;
    k.frequency_hz = 10.0f;
    r = ApplyDeviceFallback(k, 1);
    EXPECT_EQ(k.flag_data_num, 1);
    EXPECT_EQ(k.data_num, 2000);
    EXPECT_FALSE(r.burst_reset);

    // A clock outside the new device's window: nothing rebuilt.
    GenerationSettings slow;
    slow.frequency_hz = 10000.0f;
    slow.min_sampling_clock = 50.0f;
    r = ApplyDeviceFallback(slow, 1);
    EXPECT_FALSE(r.rebuild);
}

TEST(AdvancedRules, LoadedTimingAndBurstType)
{
    GenerationSettings d;
    d.channels = 2;
    ResizeChannelList(d, 2);
    d.frequency = 10.0f;
    d.flag_data_num = 1;
    d.data_num = 2000;
    EXPECT_TRUE(AdoptLoadedTiming(d));
    EXPECT_EQ(d.flag_data_num, 1);
    d.data_num = 200000; // 400000 samples do not fit
    EXPECT_TRUE(AdoptLoadedTiming(d));
    EXPECT_EQ(d.flag_data_num, 0);
    EXPECT_EQ(d.data_num, 1000);
    d.frequency = 10000.0f;
    d.min_sampling_clock = 50.0f; // 10 samples at 10 kHz: 10 us
    EXPECT_FALSE(AdoptLoadedTiming(d));

    GenerationSettings b = Roomy(kNoBurst);
    EXPECT_TRUE(ApplyBurstType(b, kTriggerBurstFalling));
    EXPECT_EQ(b.start_trigger, 2);
    EXPECT_TRUE(ApplyBurstType(b, kAutoBurst));
    EXPECT_EQ(b.start_trigger, 0);
    b.max_samples = 30.0f; // 10 x (2 + 2) = 40
    EXPECT_FALSE(ApplyBurstType(b, kAutoBurst));
    EXPECT_EQ(b.oscillation_wave_num, 1);
    EXPECT_EQ(b.oscillation_stop_wave_num, 0);
    EXPECT_FLOAT_EQ(b.oscillation_stop_time, 0.0f);
}

TEST(AdvancedRules, RepeatCountDigits)
{
    EXPECT_EQ(ParseRepeatCount(""), 0);
    EXPECT_EQ(ParseRepeatCount("0"), 0);
    EXPECT_EQ(ParseRepeatCount("25"), 25);
    EXPECT_EQ(ParseRepeatCount("2147483647"), 2147483647);
    EXPECT_EQ(ParseRepeatCount("2147483648"), 2147483647);
    EXPECT_EQ(ParseRepeatCount("99999999999999999999999"), 2147483647);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(AdvancedRules, FrequencyLockedWhileRunning)
{
    const struct {
        int16_t burst;
        int16_t waveform1; // of record 1
        int16_t sweep1;
        int16_t channels;
        bool locked;
    } cases[] = {
        {kNoBurst, kSine, 0, 2, false},
        {kAutoBurst, kSine, 0, 2, false},
        {kTriggerBurstRising, kSine, 0, 2, true},
        {kTriggerBurstFalling, kSine, 0, 2, true},
        {kNoBurst, kSine, 1, 2, true},    // a frequency-swept sine
        {kNoBurst, kSquare, 1, 2, false}, // sweep 1 on another waveform
        {kNoBurst, kSine, 2, 2, false},   // another sweep kind
        {kNoBurst, kSine, 1, 1, false},   // the record is not in use
    };
    for (const auto& c : cases) {
        GenerationSettings d;
        ResizeChannelList(d, 2);
        d.channels = c.channels;
        d.oscillation_type = c.burst;
        d.channel_list[1].waveform = c.waveform1;
        d.channel_list[1].sweep = c.sweep1;
        EXPECT_EQ(FrequencyLockedWhileRunning(d), c.locked)
            << c.burst << " " << c.waveform1 << " " << c.sweep1 << " " << c.channels;
    }
}

} // namespace
} // namespace orvane
