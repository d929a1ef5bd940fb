// The timing rules every editor, the solver and the output run share.
#include "synthesis/timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Timing, DataCountAndClock)
{
    // The expected clock is 1000000 / (f * data_num): 800 Hz with 25 points gives 50. The
    // neighbours 800 and 800.1, like 20 and 20.5, show that the limit itself still gets the larger
    // count.
    const struct {
        float f;
        int32_t data_num;
        float clock; // of one period
    } cases[] = {
        {1.0f, 1000, 1000.0f},  {800.0f, 25, 50.0f},  {800.1f, 10, 124.98438f}, {10000.0f, 10, 10.0f},
        {0.1f, 1000, 10000.0f}, {20.0f, 1000, 50.0f}, {20.5f, 500, 97.56097f},  {1000.0f, 10, 100.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutoDataNum(c.f), c.data_num) << c.f;
        EXPECT_FLOAT_EQ(SamplingClock(1, c.data_num, c.f), c.clock) << c.f;
    }
    // The clock grows with the number of periods: six at 1 Hz take six times the 1000 of one.
    EXPECT_FLOAT_EQ(SamplingClock(6, 1000, 1.0f), 6000.0f);
    // The product is taken in full before the single-precision division.
    EXPECT_FLOAT_EQ(SamplingClock(1 << 30, 1000, 1000.0f), 1073741824.0f);
}

TEST(Timing, ClockWindowRefusesWhatIsNotANumber)
{
    GenerationSettings d; // min_sampling_clock 10
    // Both ends, 10 and 1000000, belong to the window. Comparisons with NaN are false, so the
    // check has to accept what lies inside rather than reject what lies outside.
    const struct {
        float clock;
        bool inside;
    } cases[] = {
        {10.0f, true}, {9.99f, false}, {1000000.0f, true}, {1000001.0f, false},
        {kNaN, false}, {kInf, false},  {-kInf, false},     {0.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockInWindow(d, c.clock), c.inside) << c.clock;
    d.min_sampling_clock = kNaN; // no device limit known: no clock passes
    EXPECT_FALSE(ClockInWindow(d, 100.0f));
}

TEST(Timing, CapacityAgainstTheWholeSamplesOfTheMemory)
{
    GenerationSettings d;
    d.channels = 16;
    // The need is channels * data_num * wave_count, compared with max_samples cut to a whole
    // number. So 256000.9 just holds 16 * 1000 * 16 = 256000 samples, and 255999 does not.
    const struct {
        float max_samples;
        int32_t data_num;
        float wave_count;
        bool fits;
    } cases[] = {
        {262144.0f, 1000, 20.0f, false}, // 320000 samples
        {262144.0f, 1000, 16.0f, true},  // 256000
        {256000.9f, 1000, 16.0f, true},
        {255999.0f, 1000, 16.0f, false},
        // 16 x 10 x 6.28 = 1004.8 exceeds the 1004 whole samples of 1004.9
        {1004.9f, 10, 6.28f, false},
        {1005.0f, 10, 6.28f, true},
        {262144.0f, 1000, kNaN, false},
    };
    for (const auto& c : cases) {
        d.max_samples = c.max_samples;
        EXPECT_EQ(FitsCapacity(d, c.data_num, c.wave_count), c.fits) << c.max_samples << " " << c.wave_count;
    }
}

TEST(Timing, WaveCountOfEachBurst)
{
    GenerationSettings d;
    d.oscillation_wave_num = 3;
    d.oscillation_stop_wave_num = 10;
    d.oscillation_stop_time = 0.5f;
    // The automatic burst adds the two wave counts, 3 + 10. The triggered ones turn the stop time
    // into waves instead, 0.5 s at 100 Hz being 50, and add the 3.
    const struct {
        int16_t type;
        float wave_count; // at 100 Hz
    } cases[] = {
        {kNoBurst, 1.0f}, {kAutoBurst, 13.0f}, {kTriggerBurstRising, 53.0f}, {kTriggerBurstFalling, 53.0f}};
    for (const auto& c : cases) {
        d.oscillation_type = c.type;
        EXPECT_FLOAT_EQ(WaveCount(d, 100.0f), c.wave_count) << c.type;
    }
}

TEST(Timing, FrequencyInHz)
{
    GenerationSettings d;
    // Type 1 takes the value as a period, so 0.5 gives 2 Hz. Unit 1 multiplies the result by 1000
    // in both types: a period of 4 gives 0.25 * 1000 = 250 Hz.
    const struct {
        float frequency;
        int16_t type;
        int16_t unit;
        float hz;
    } cases[] = {{2.0f, 0, 0, 2.0f}, {2.0f, 0, 1, 2000.0f}, {0.5f, 1, 0, 2.0f}, {4.0f, 1, 1, 250.0f}};
    for (const auto& c : cases) {
        d.frequency = c.frequency;
        d.frequency_type = c.type;
        d.frequency_unit = c.unit;
        EXPECT_FLOAT_EQ(FrequencyHz(d), c.hz) << c.frequency << " " << c.type << " " << c.unit;
    }
}

TEST(Timing, SweepPeriodCountOverChannelsInUse)
{
    GenerationSettings d;
    ResizeChannelList(d, 4);
    d.channels = 3;
    d.channel_list[0].sweep = 2;
    d.channel_list[0].sweep_time = 3;
    d.channel_list[1].sweep = 3;
    d.channel_list[1].sweep_time = 2;
    d.channel_list[3].sweep = 2; // not in use
    d.channel_list[3].sweep_time = 7;
    // The count is the least common multiple of the sweep times, here of 3 and 2. Counting the
    // channel beyond the three in use would give 42.
    EXPECT_EQ(SweepPeriodCount(d), 6);
    // A sweep time of 0 is left out rather than making the multiple 0, so only the 2 remains; with
    // no sweep at all the count is 1.
    d.channel_list[0].sweep_time = 0;
    EXPECT_EQ(SweepPeriodCount(d), 2);
    d.channel_list[1].sweep = 0;
    EXPECT_EQ(SweepPeriodCount(d), 1);

    // Beyond 32 bits the count saturates, and neither a clock nor a build fits.
    ResizeChannelList(d, 4);
    d.channels = 4;
    // Distinct primes share no factor, so their least common multiple is their product. The first
    // two give 1071514531, which still fits in 31 bits, and the third takes it far beyond.
    const int16_t primes[] = {32749, 32719, 32717};
    for (int k = 0; k < 3; ++k) {
        d.channel_list[static_cast<size_t>(k)].sweep = 1;
        d.channel_list[static_cast<size_t>(k)].sweep_time = primes[k];
    }
    EXPECT_EQ(SweepPeriodCount(d), std::numeric_limits<int32_t>::max());
}

} // namespace
} // namespace orvane
