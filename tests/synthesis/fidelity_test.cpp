// The fidelity notices: too few points per period, samples beyond the range;
// on set-ups built as the editors build them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/texts.h"
#include "synthesis/fidelity.h"
#include "synthesis/synthesis.h"

namespace orvane {
namespace {

// One notice that a case must produce. Notices are compared by position, so a case lists them in
// the order FidelityNotices returns them, which for the three-channel sweep below is by channel.
struct Expected {
    // Index into channel_list, counted from 0.
    int channel;
    FidelityKind kind;
    double value; // points per period, or the highest sample of a clipped channel
};

// One set-up and the complete list of notices it must give. An empty list means that no notice may
// appear, so those cases guard against false alarms.
struct Case {
    const char* name;
    int channels;
    float frequency;
    // Runs after the channel list has its size and the frequency is set, but before the timing is
    // solved, so it may edit the records as well as the burst settings.
    std::function<void(GenerationSettings&)> set;
    std::vector<Expected> notices;
};

// Each case goes through timing, build and notices in turn, because the points per period depend
// on the solved data_num and the clipping on the samples actually built. The limit is 4 points:
// 10/3 gives a notice, 10/2 = 5 does not.
TEST(Fidelity, NoticesOfBuiltSetUps)
{
    const Case cases[] = {
        {"default sine", 1, 1.0f, [](GenerationSettings&) {}, {}},
        {"full-scale sine is not clipped",
         1,
         1.0f,
         [](GenerationSettings& s) { s.channel_list[0].amplitude = 10.0f; },
         {}},
        {"10 kHz sine, 10 points", 1, 10000.0f, [](GenerationSettings&) {}, {}},
        {"10 kHz, frequency x3",
         1,
         10000.0f,
         [](GenerationSettings& s) { s.channel_list[0].freqrate = 2; },
         {{0, FidelityKind::kFewPoints, 10.0 / 3.0}}},
        // The users' set-up: a sweep over 10 waves makes the others run 10
        // periods in the 10 points of a block: square and triangle play DC.
        {"1 kHz with a frequency sweep over 10 waves",
         3,
         1000.0f,
         [](GenerationSettings& s) {
             // The swept channel is judged at its fastest end. Ten waves at the 1000 Hz base would
             // leave 10/10 = 1 point each, as on the other two channels, but at 2000 Hz a period
             // gets only half of that, 0.5.
             ChannelSetting& sweep = s.channel_list[0];
             sweep.sweep = 1;
             sweep.sweep_time = 10;
             sweep.sweep_item1 = 1000.0f;
             sweep.sweep_item2 = 2000.0f;
             s.channel_list[1].waveform = kSquare;
             s.channel_list[2].waveform = kTriangle;
         },
         {{0, FidelityKind::kFewPoints, 0.5},
          {1, FidelityKind::kFewPoints, 1.0},
          {2, FidelityKind::kFewPoints, 1.0}}},
        {"amplitude sweep of 3 waves at 1 kHz",
         1,
         1000.0f,
         [](GenerationSettings& s) {
             // The block must hold all 3 waves of the sweep, so its 10 points are shared out as
             // 10/3 per period although the frequency itself does not change.
             s.channel_list[0].sweep = 2;
             s.channel_list[0].sweep_time = 3;
         },
         {{0, FidelityKind::kFewPoints, 10.0 / 3.0}}},
        {"duty sweep of 2 waves at 1 kHz keeps 5 points",
         1,
         1000.0f,
         [](GenerationSettings& s) {
             s.channel_list[0].waveform = kSquare;
             s.channel_list[0].sweep = 1;
             s.channel_list[0].sweep_time = 2;
         },
         {}},
        {"constant and noise have no period",
         2,
         10000.0f,
         [](GenerationSettings& s) {
             s.channel_list[0].waveform = kConstant;
             s.channel_list[1].waveform = kNoise;
             s.channel_list[1].amplitude = 1.0f;
             // With freqrate 9 a periodic waveform would run 10 times in 10 points, 1 point per
             // period, and be reported. These two waveforms must stay silent all the same.
             s.channel_list[0].freqrate = 9;
             s.channel_list[1].freqrate = 9;
         },
         {}},
        {"amplitude + offset beyond +-10 V",
         2,
         1.0f,
         [](GenerationSettings& s) {
             // The peak is 8 + 3 = 11 V, past the upper limit, while the trough of 3 - 8 = -5 V is
             // still inside.
             s.channel_list[1].amplitude = 8.0f;
             s.channel_list[1].offset = 3.0f;
         },
         {{1, FidelityKind::kClipped, 11.0}}},
        {"a sine below 0 on 0..10 V",
         1,
         1.0f,
         [](GenerationSettings& s) {
             // The sine runs from -5 to 5 V, so only its low side leaves the range. The expected
             // value is still the highest sample, 5, which by itself would be allowed.
             s.channel_list[0].range = 50;
             s.channel_list[0].amplitude = 5.0f;
         },
         {{0, FidelityKind::kClipped, 5.0}}},
        {"a constant above its range",
         1,
         1.0f,
         [](GenerationSettings& s) {
             s.channel_list[0].waveform = kConstant;
             s.channel_list[0].offset = 12.0f;
         },
         {{0, FidelityKind::kClipped, 12.0}}},
        {"an unknown range is not judged",
         1,
         1.0f,
         [](GenerationSettings& s) {
             s.channel_list[0].range = 30;
             s.channel_list[0].amplitude = 50.0f;
         },
         {}},
        {"a burst keeps the points of its waves",
         1,
         1000.0f,
         [](GenerationSettings& s) {
             // The burst lasts 3 + 2 = 5 waves, but each wave keeps its own 10 points. Dividing by
             // the burst length would give 2 and a false notice.
             s.oscillation_type = kAutoBurst;
             s.oscillation_wave_num = 3;
             s.oscillation_stop_wave_num = 2;
         },
         {}},
    };
    for (const Case& c : cases) {
        auto s = std::make_unique<GenerationSettings>();
        ResizeChannelList(*s, c.channels);
        s->channels = static_cast<int16_t>(c.channels);
        s->frequency = c.frequency;
        c.set(*s);
        auto out = std::make_unique<OutputBuffer>();
        // The period count comes from the sweeps and has to be passed in here, since the solver
        // fits the clock to that many periods per block.
        ASSERT_TRUE(SolveTiming(*s, SweepPeriodCount(*s)).ok) << c.name;
        ASSERT_TRUE(BuildOutput(*s, *out)) << c.name;
        const std::vector<FidelityNotice> notices = FidelityNotices(*s, *out);
        // Must be an ASSERT: the loop below indexes c.notices by the position in notices, so
        // unequal sizes would read past the end.
        ASSERT_EQ(notices.size(), c.notices.size()) << c.name;
        for (size_t i = 0; i < notices.size(); ++i) {
            const FidelityNotice& n = notices[i];
            EXPECT_EQ(n.channel, c.notices[i].channel) << c.name;
            EXPECT_EQ(n.kind, c.notices[i].kind) << c.name;
            if (n.kind == FidelityKind::kFewPoints) {
                // A plain ratio of counts, hence the tight tolerance; the clipped values below
                // come from float samples and get a wider one.
                EXPECT_NEAR(n.points_per_period, c.notices[i].value, 1e-9) << c.name;
            } else {
                EXPECT_NEAR(n.high, c.notices[i].value, 1e-3) << c.name;
                // Either side may be the one that is exceeded, as in the 0..10 V case, where only
                // the low side is.
                EXPECT_TRUE(n.high > n.maximum || n.low < n.minimum) << c.name;
            }
        }
        // The set-up is left as it was made: nothing is refused or changed.
        EXPECT_TRUE(out->built) << c.name;
    }
}

TEST(Fidelity, AFailedBuildHasNoNotices)
{
    auto s = std::make_unique<GenerationSettings>();
    s->channel_list[0].offset = 50.0f;
    auto out = std::make_unique<OutputBuffer>();
    // The build succeeds although the offset of 50 V lies far outside the range: clipping is
    // reported as a notice and does not fail the build.
    ASSERT_TRUE(BuildOutput(*s, *out));
    EXPECT_EQ(FidelityNotices(*s, *out).size(), 1u);
    // Only the flag changes; the settings and samples that just gave a notice stay, so the empty
    // result is due to the flag alone.
    out->built = false;
    EXPECT_TRUE(FidelityNotices(*s, *out).empty());
    EXPECT_EQ(PointsPerPeriod(*s, 5, 1), 0.0); // no such record
}

// The buffer stores its used extent: rows past it are its zeros, which count
// in a channel's lowest and highest sample as they did when the whole buffer
// was stored (here: a constant above the range, whose rows past the extent
// read 0 when the settings ask for more than was built).
TEST(Fidelity, RowsPastTheStoredSamplesAreZeros)
{
    GenerationSettings s;
    ResizeChannelList(s, 3);
    s.channels = 3;
    // Every channel lies outside the range, two below and one above, so a zero counted by mistake,
    // or left out, shows up in the high of the negative channels or the low of the positive one.
    for (ChannelSetting& ch : s.channel_list) {
        ch.waveform = kConstant;
        ch.offset = -12.0f;
    }
    s.channel_list[1].offset = 15.0f;
    ASSERT_TRUE(SolveTiming(s, 1).ok);
    auto built = std::make_unique<OutputBuffer>();
    ASSERT_TRUE(BuildOutput(s, *built));
    // The build stores 3 channels x 1000 frames = 3000 values. The other sizes cut a frame in the
    // middle (1, 2, 2999), add a single zero (3001) or store nothing at all (0).
    for (const int stored : {0, 1, 2, 3000, 2999, 3001}) {
        // 1.0 asks for just the 1000 frames built, 1.5 for 1500 and so for 500 rows of zeros, and
        // 400 for 1,200,000 values, more than the buffer's capacity.
        for (const float wave_count : {1.0f, 1.5f, 400.0f}) {
            OutputBuffer part = *built;
            part.samples.resize(static_cast<size_t>(stored));
            part.wave_count = wave_count;
            // Copied from part after its changes, so both have the same wave_count and differ only
            // in whether the trailing zeros are stored or implied.
            OutputBuffer whole = part;
            whole.samples.resize(kBufferSamples, 0.0f);
            const std::vector<FidelityNotice> a = FidelityNotices(s, part);
            const std::vector<FidelityNotice> b = FidelityNotices(s, whole);
            ASSERT_EQ(a.size(), b.size()) << stored << " " << wave_count;
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].channel, b[i].channel);
                EXPECT_EQ(a[i].kind, b[i].kind);
                // Compared exactly, without a tolerance, as both buffers present the same values.
                EXPECT_EQ(a[i].low, b[i].low) << stored << " " << wave_count << " channel " << a[i].channel;
                EXPECT_EQ(a[i].high, b[i].high) << stored << " " << wave_count << " channel " << a[i].channel;
            }
        }
    }
    // A copy made without the samples has none to look at.
    OutputBuffer none = *built;
    none.samples.clear();
    // This flag tells an absent copy from the stored size of 0 above, which is read as a buffer
    // full of zeros.
    none.samples_copied = false;
    EXPECT_TRUE(FidelityNotices(s, none).empty());
}

TEST(Fidelity, TextsInBothLanguages)
{
    // The kind is left at its default, which the text expected below shows to be the few-points
    // notice.
    FidelityNotice few;
    few.channel = 2;
    few.points_per_period = 1.0;
    FidelityNotice clip;
    clip.channel = 1;
    clip.kind = FidelityKind::kClipped;
    clip.low = -4.0;
    clip.high = 12.0;
    clip.minimum = -10.0;
    clip.maximum = 10.0;
    EXPECT_EQ(FidelityText(few, kLcidEnglish),
              "CH 2: fewer than 4 points per period (1): the waveform is not reproduced.");
    EXPECT_EQ(FidelityText(clip, kLcidEnglish),
              "CH 1: the output reaches -4 to 12 V, beyond the range of -10 to 10 V: the board clips it.");
    EXPECT_NE(FidelityText(clip, kLcidJapanese).find("クリップ"), std::string::npos);
    // The flag changes the unit in the text only; the number 12 is printed as it is, without
    // conversion.
    clip.milliamperes = true;
    EXPECT_NE(FidelityText(clip, kLcidEnglish).find("12 mA"), std::string::npos);

    // Notices are grouped by kind, one line per kind, so three notices give two lines. Channels
    // within a line are not merged: CH 2 was passed twice and is named twice.
    const std::vector<std::string> summary = FidelitySummary({few, clip, few}, kLcidEnglish);
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0], "Fewer than 4 points per period on CH 2, CH 2: the waveform is not reproduced.");
    EXPECT_EQ(summary[1], "Beyond the output range on CH 1: the board clips the output.");
    EXPECT_TRUE(FidelitySummary({}, kLcidEnglish).empty());
}

} // namespace
} // namespace orvane
