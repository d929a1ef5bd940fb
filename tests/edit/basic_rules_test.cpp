// The Basic-mode rules: one channel, the Basic shape, the frequency and the
// waveform of the Basic panel.
#include "edit/basic_rules.h"

#include <gtest/gtest.h>

#include "model/result_codes.h"

namespace orvane {
namespace {

TEST(BasicRules, ForceOneChannelKeepsTheFirstRecord)
{
    const struct {
        int channels;
        int records;
        size_t left;
    } cases[] = {{1, 1, 1}, {3, 3, 1}, {3, 5, 3}, {16, 16, 1}, {1, 0, 1}, {0, 0, 1}};
    for (const auto& c : cases) {
        GenerationSettings d;
        ResizeChannelList(d, c.records);
        if (c.records > 0)
            d.channel_list[0].amplitude = 2.5f;
        d.channels = static_cast<int16_t>(c.channels);
        ForceOneChannel(d);
        EXPECT_EQ(d.channels, 1) << c.channels << "/" << c.records;
        EXPECT_EQ(d.channel_list.size(), c.left) << c.channels << "/" << c.records;
        if (c.records > 0) {
            EXPECT_EQ(d.channel_list[0].amplitude, 2.5f);
        }
    }
}

TEST(BasicRules, TheBasicShapeIsOneRuleForEveryCaller)
{
    GenerationSettings d;
    ResizeChannelList(d, 2);
    d.channels = 2;
    d.oscillation_type = kAutoBurst;
    d.start_trigger = 1;
    d.flag_data_num = 1;
    d.data_num = 77;
    d.frequency_hz = 100.0f;
    ChannelSetting& c = d.channel_list[0];
    c.phase = 90.0f;
    c.freqrate = 3;
    c.duty = 20.0f;
    c.sweep = 1;
    c.sweep_time = 4;
    d.channel_list[1].duty = 20.0f;
    EXPECT_FALSE(HasBasicChannelShape(c));

    GenerationSettings coerced = d;
    EXPECT_EQ(CoerceToBasic(coerced), result::kBasicNotice);
    EXPECT_TRUE(HasBasicChannelShape(coerced.channel_list[0]));
    EXPECT_EQ(coerced.channels, 1);
    EXPECT_EQ(CoerceToBasic(coerced), result::kOk);
}

TEST(BasicRules, FrequencyWhileStopped)
{
    GenerationSettings d; // one channel, 262144 samples, 10 us
    const struct {
        float hz;
        int16_t burst;
        float max_samples;
        int32_t period_count;
        BasicFrequency::Verdict verdict;
        int32_t data_num;
        float clock;
    } cases[] = {
        {100.0f, kNoBurst, 262144.0f, 1, BasicFrequency::kAccepted, 100, 100.0f},
        {1000.0f, kNoBurst, 262144.0f, 3, BasicFrequency::kAccepted, 10, 300.0f},
        {10000.0f, kNoBurst, 262144.0f, 1, BasicFrequency::kAccepted, 10, 10.0f},
        // 20 auto-burst blocks of 1000 samples need 20000 samples
        {1.0f, kAutoBurst, 19999.0f, 1, BasicFrequency::kOverCapacity, 1000, 0.0f},
        {1.0f, kAutoBurst, 20000.0f, 1, BasicFrequency::kAccepted, 1000, 1000.0f},
        // 0.1 Hz with 1000 samples clocks at 10000 us; a period count of 200 exceeds 10^6
        {0.1f, kNoBurst, 262144.0f, 200, BasicFrequency::kClockOutside, 1000, 2000000.0f},
    };
    for (const auto& c : cases) {
        d.oscillation_type = c.burst;
        d.oscillation_wave_num = 10;
        d.oscillation_stop_wave_num = 10;
        d.max_samples = c.max_samples;
        const BasicFrequency r = CheckBasicFrequency(d, c.hz, c.period_count);
        EXPECT_EQ(r.verdict, c.verdict) << c.hz;
        EXPECT_EQ(r.data_num, c.data_num) << c.hz;
        EXPECT_FLOAT_EQ(r.clock, c.clock) << c.hz;
    }
}

TEST(BasicRules, WaveformChoice)
{
    const struct {
        int16_t before;
        int chosen;
        bool data_taken;
        int after;
        bool rebuild;
    } cases[] = {
        {kSine, kSquare, false, kSquare, true},
        {kSquare, kSquare, false, kSquare, false},         // unchanged: nothing to do
        {kSine, kArbitrary, true, kArbitrary, true},       // a file was read
        {kSine, kArbitrary, false, kSine, false},          // no file: the waveform stays
        {kArbitrary, kArbitrary, true, kArbitrary, true},  // a new file takes effect
        {kArbitrary, kArbitrary, false, kArbitrary, true}, // rebuilt from the data it has
        {kSine, -1, false, -1, false},
        {kSine, kArbitrary + 1, false, -1, false},
    };
    for (const auto& c : cases) {
        GenerationSettings d;
        d.channel_list[0].waveform = c.before;
        const BasicWaveform r = SelectBasicWaveform(d, c.chosen, c.data_taken);
        EXPECT_EQ(r.waveform, c.after) << c.before << " -> " << c.chosen;
        EXPECT_EQ(r.rebuild, c.rebuild) << c.before << " -> " << c.chosen;
        EXPECT_EQ(d.channel_list[0].waveform, c.after < 0 ? c.before : c.after);
    }
    GenerationSettings empty;
    empty.channel_list.clear();
    EXPECT_EQ(SelectBasicWaveform(empty, kSine, false).waveform, -1);
}

TEST(BasicRules, FrequencyUnitAndTypeChanges)
{
    const struct {
        float frequency;
        int type;
        int old_unit;
        int new_unit;
        const char* text;
    } units[] = {
        {500.0f, 0, 0, 1, "  0.5000"}, // Hz -> kHz
        {0.5f, 0, 1, 0, "   500.0"},   // kHz -> Hz
        {2.0f, 1, 0, 1, "  2000.0"},   // sec -> msec
        {2000.0f, 1, 1, 0, "  2.0000"}, {5.0f, 0, 0, 0, "     5.0"},
    };
    for (const auto& c : units)
        EXPECT_EQ(ConvertFrequencyUnit(c.frequency, c.type, c.old_unit, c.new_unit).text, c.text)
            << c.frequency;

    // The value is the frequency itself, not its rounded text: 1/70 sec in
    // msec and back to sec is still 1/70 sec.
    const Clamped msec = ConvertFrequencyUnit(1.0f / 70.0f, 1, 0, 1);
    EXPECT_EQ(msec.text, "    14.3");
    EXPECT_FLOAT_EQ(ConvertFrequencyUnit(msec.value, 1, 1, 0).value, 1.0f / 70.0f);
    EXPECT_FLOAT_EQ(ConvertFrequencyType(ConvertFrequencyType(70.0f, 1, 1).value, 0, 1).value, 70.0f);

    const Clamped period = ConvertFrequencyType(2.0f, 1, 0); // 2 Hz -> 0.5 sec
    EXPECT_EQ(period.text, "  0.5000");                      // eight wide, as the edits show it
    EXPECT_FLOAT_EQ(period.value, 0.5f);
    const Clamped zero = ConvertFrequencyType(0.0f, 1, 0); // no reciprocal: what is shown stays
    EXPECT_FLOAT_EQ(zero.value, ParseNumber(zero.text));
}

} // namespace
} // namespace orvane
