#include "edit/refresh.h"

#include <gtest/gtest.h>

#include "edit/values.h"
#include "synthesis/synthesis.h"

namespace orvane {
namespace {

TEST(TimingTests, DataCountClockAndCapacity)
{
    struct Case {
        float f;
        int32_t data_num;
        float clock;
    };
    const Case cases[] = {
        {1.0f, 1000, 1000.0f},  {800.0f, 25, 50.0f},  {800.1f, 10, 124.98438f}, {10000.0f, 10, 10.0f},
        {0.1f, 1000, 10000.0f}, {20.0f, 1000, 50.0f}, {20.5f, 500, 97.56097f},  {1000.0f, 10, 100.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutomaticDataNum(c.f), c.data_num) << c.f;
        EXPECT_FLOAT_EQ(SamplingClock(1, c.data_num, c.f), c.clock) << c.f;
    }
    EXPECT_FLOAT_EQ(SamplingClock(6, 1000, 1.0f), 6000.0f);

    Data d;
    EXPECT_TRUE(ClockInWindow(d, 10.0f));
    EXPECT_FALSE(ClockInWindow(d, 9.99f));
    EXPECT_TRUE(ClockInWindow(d, 1000000.0f));
    EXPECT_FALSE(ClockInWindow(d, 1000001.0f));

    d.channels = 16;
    d.oscillation_type = kAutoBurst;
    d.oscillation_wave_num = 10;
    d.oscillation_stop_wave_num = 10;
    EXPECT_FLOAT_EQ(WaveFactor(d, 1.0f), 20.0f);
    EXPECT_FALSE(FitsCapacity(d, 1000, WaveFactor(d, 1.0f))); // 320000 samples
    EXPECT_TRUE(FitsCapacity(d, 1000, 16.0f));                // 256000
    d.max_samples = 256000.9f;
    EXPECT_TRUE(FitsCapacity(d, 1000, 16.0f));
    d.max_samples = 255999.0f;
    EXPECT_FALSE(FitsCapacity(d, 1000, 16.0f));

    Data t;
    t.oscillation_type = kTriggerBurstRising;
    t.oscillation_stop_time = 0.5f;
    t.oscillation_wave_num = 3;
    EXPECT_FLOAT_EQ(WaveFactor(t, 100.0f), 53.0f);
}

TEST(TimingTests, SweepPeriodCountOverChannelsInUse)
{
    Data d;
    ResizeChannelList(d, 4);
    d.channels = 3;
    d.channel_list[0].sweep = 2;
    d.channel_list[0].sweep_time = 3;
    d.channel_list[1].sweep = 3;
    d.channel_list[1].sweep_time = 2;
    d.channel_list[3].sweep = 2; // not in use
    d.channel_list[3].sweep_time = 7;
    EXPECT_EQ(SweepPeriodCount(d), 6);
    d.channel_list[0].sweep_time = 0;
    EXPECT_EQ(SweepPeriodCount(d), 2);
    d.channel_list[1].sweep = 0;
    EXPECT_EQ(SweepPeriodCount(d), 1);
}

TEST(RefreshOutput, BuildsThenRedrawsOnlyOnSuccess)
{
    DocumentRecords doc;
    int32_t last_status = kStatusNone;
    int redraws = 0;
    EXPECT_TRUE(RefreshOutput(doc, last_status, [&] { ++redraws; }));
    EXPECT_EQ(last_status, 0);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(doc.output.wave_count, 1.0f);
    EXPECT_EQ(doc.output.samples[0], doc.settings.channel_list[0].table[0]);

    // A burst that makes the buffer too long is not built and not drawn.
    doc.settings.channels = 16;
    ResizeChannelList(doc.settings, 16);
    doc.settings.oscillation_type = kAutoBurst;
    doc.settings.oscillation_wave_num = 10;
    doc.settings.oscillation_stop_wave_num = 10;
    EXPECT_FALSE(RefreshOutput(doc, last_status, [&] { ++redraws; }));
    EXPECT_EQ(last_status, kStatusNotBuilt);
    EXPECT_EQ(redraws, 1);

    EXPECT_FALSE(RefreshOutput(doc, last_status, nullptr));
}

TEST(LevelUnit, SwitchingUnitsKeepsTheTable)
{
    // What the board outputs must not change when only the displayed unit does.
    for (int range : {0, 50, 101}) {
        DocumentRecords doc;
        ChannelSetting& c = doc.settings.channel_list[0];
        c.range = static_cast<int16_t>(range);
        c.waveform = kTriangle;
        const RangeSpan span = LookupRange(range);
        c.amplitude = static_cast<float>((span.maximum - span.minimum) / 4);
        c.offset = static_cast<float>((span.maximum + span.minimum) / 2);
        ASSERT_TRUE(BuildOutput(doc.settings, doc.output));
        const PeriodTable before = c.table;
        const UnitSwitch s = ConvertLevelUnit(c.amplitude, c.offset, 0, 1, range, span.maximum, span.minimum,
                                              doc.settings.resolution);
        c.amplitude = s.amplitude.value;
        c.offset = s.offset.value;
        c.amplitude_unit = 1;
        ASSERT_TRUE(BuildOutput(doc.settings, doc.output));
        for (int i = 0; i < kTableLength; i += 997)
            EXPECT_NEAR(c.table[static_cast<size_t>(i)], before[static_cast<size_t>(i)], 1e-3)
                << range << " " << i;
    }
}

} // namespace
} // namespace orvane
