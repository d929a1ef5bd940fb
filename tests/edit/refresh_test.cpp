/*
 * Checks that a rebuild reports its result and redraws only when it worked, and that showing
 * levels in another unit leaves the output table as it was. RefreshOutput works on a whole
 * DocumentRecords, while the unit check calls BuildOutput directly, converts amplitude and offset,
 * and builds again to compare.
 */
#include "edit/refresh.h"

#include <gtest/gtest.h>

#include "edit/values.h"
#include "model/result_codes.h"
#include "synthesis/synthesis.h"

namespace orvane {
namespace {

TEST(RefreshOutput, BuildsThenRedrawsOnlyOnSuccess)
{
    DocumentRecords doc;
    int32_t build_result = kStatusNone;
    int redraws = 0;
    EXPECT_TRUE(RefreshOutput(doc, build_result, [&] { ++redraws; }));
    EXPECT_EQ(build_result, 0);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(doc.output.wave_count, 1.0f);
    EXPECT_EQ(doc.output.samples[0], doc.output.TableEntry(0, 0));

    // A burst that makes the buffer too long is not built and not drawn.
    doc.settings.channels = 16;
    // The record list has to grow along with the channel count, which does not resize it.
    ResizeChannelList(doc.settings, 16);
    doc.settings.oscillation_type = kAutoBurst;
    doc.settings.oscillation_wave_num = 10;
    doc.settings.oscillation_stop_wave_num = 10;
    EXPECT_FALSE(RefreshOutput(doc, build_result, [&] { ++redraws; }));
    // The earlier 0 is overwritten, and the redraw count stays at 1.
    EXPECT_EQ(build_result, result::kBuildFailed);
    EXPECT_EQ(redraws, 1);

    EXPECT_FALSE(RefreshOutput(doc, build_result, nullptr));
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
        // A quarter of the span around its middle keeps the wave inside the range. Both values are
        // also whole in LSB, 16384 and 32768 at 16 bits, so rounding in the conversion cannot
        // disturb the comparison.
        c.amplitude = static_cast<float>((span.maximum - span.minimum) / 4);
        c.offset = static_cast<float>((span.maximum + span.minimum) / 2);
        ASSERT_TRUE(BuildOutput(doc.settings, doc.output));
        // A copy, because the second build writes to the same output.
        const PeriodTable before = *doc.output.tables[0];
        const UnitSwitch s = ConvertLevelUnit(c.amplitude, c.offset, 0, 1, range, span.maximum, span.minimum,
                                              doc.settings.resolution);
        c.amplitude = s.amplitude.value;
        c.offset = s.offset.value;
        c.amplitude_unit = 1;
        ASSERT_TRUE(BuildOutput(doc.settings, doc.output));
        for (int i = 0; i < kTableLength; i += 997)
            EXPECT_NEAR(doc.output.TableEntry(0, i), before[static_cast<size_t>(i)], 1e-3)
                << range << " " << i;
    }
}

} // namespace
} // namespace orvane
