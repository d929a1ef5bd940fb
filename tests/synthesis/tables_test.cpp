// Period tables: the listed shapes, and the fast build against the plain
// formulas for every waveform and sweep kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "synthesis/synthesis.h"
#include "synthesis/table_work.h"
#include "tests/synthesis/reference.h"

namespace orvane {
namespace {

// Restores the build switches a test changes.
class TableTest : public ::testing::Test {
  protected:
    // The switches are set through free functions and outlast the fixture object, so without this
    // a test that ends in scalar mode would change the mode of those after it.
    void TearDown() override
    {
        detail::SetWideVectors(true);
        SetSynthesisVectorised(true);
        SetSynthesisThreads(0);
    }

    // One channel's table as a build makes it, from `before` (zeros when null).
    static std::vector<float> Build(const ChannelSetting& ch, int16_t resolution = 16, float hz = 1.0f,
                                    const PeriodTable* before = nullptr)
    {
        // make_unique value-initialises the table, which is where the zeros come from when there
        // is no earlier table.
        auto table = std::make_unique<PeriodTable>();
        if (before)
            *table = *before;
        SynthesisContext context;
        context.resolution = resolution;
        context.frequency_hz = hz;
        // The build advances this local copy, not the shared state. Successive calls therefore
        // start at the same draw, and a reference sequence started from NoiseState() lines up with
        // them.
        uint32_t state = NoiseState();
        BuildPeriodTable(context, ch, *table, state);
        return {table->begin(), table->end()};
    }
};

// The other fields keep their defaults, and the expected values rely on them: amplitude 10 in
// volts, offset and phase 0, duty 50 and no sweep.
ChannelSetting Channel(int16_t waveform)
{
    ChannelSetting ch;
    ch.waveform = waveform;
    return ch;
}

TEST_F(TableTest, ListedShapes)
{
    auto sine = Build(Channel(kSine));
    // A quarter of the table is a quarter turn, so entries 0, 25000 and 75000 are the zero, the
    // crest and the trough.
    EXPECT_FLOAT_EQ(sine[0], 0.0f);
    EXPECT_FLOAT_EQ(sine[25000], 10.0f);
    EXPECT_FLOAT_EQ(sine[75000], -10.0f);

    ChannelSetting pp = Channel(kSine);
    pp.amplitude_type = 1;
    auto peak = Build(pp);
    // The default amplitude of 10 is read as Vp-p here, so the crest is half of it.
    EXPECT_FLOAT_EQ(*std::max_element(peak.begin(), peak.end()), 5.0f);

    ChannelSetting sq = Channel(kSquare);
    sq.offset = 1.0f;
    auto square = Build(sq);
    // Offset 1 with amplitude 10 gives the levels 11 and -9. Counting exact values over each half
    // also fixes the edge at entry 50000.
    EXPECT_EQ(std::count(square.begin(), square.begin() + 50000, 11.0f), 50000);
    EXPECT_EQ(std::count(square.begin() + 50000, square.end(), -9.0f), 50000);
    // The two end duties must give a constant level, with no stray entry at the start or end of
    // the period.
    sq.duty = 0.0f;
    square = Build(sq);
    EXPECT_EQ(std::count(square.begin(), square.end(), -9.0f), kTableLength);
    sq.duty = 100.0f;
    square = Build(sq);
    EXPECT_EQ(std::count(square.begin(), square.end(), 11.0f), kTableLength);

    ChannelSetting ramp = Channel(kRamp);
    ramp.offset = 2.0f;
    ramp.phase = 90.0f;
    auto r90 = Build(ramp);
    // A phase of 90 starts the ramp a quarter of the way in: 0.25 * 20 - 10 is -5, and the offset
    // adds 2.
    EXPECT_FLOAT_EQ(r90[0], -5.0f + 2.0f);
    ramp.phase = -90.0f;
    auto r270 = Build(ramp);
    ramp.phase = 0.0f;
    auto r0 = Build(ramp);
    // A phase of -90 counts as 270, so the table starts with what entry 75000 holds at phase 0.
    // Entries are copied, not recomputed, so the comparison can be exact.
    EXPECT_EQ(r270[0], r0[75000]);
    EXPECT_EQ(r90[0], r0[25000]);

    ChannelSetting tri = Channel(kTriangle);
    tri.offset = 1.0f;
    auto t50 = Build(tri);
    EXPECT_FLOAT_EQ(t50[0], -9.0f);
    EXPECT_FLOAT_EQ(t50[50000], 11.0f);
    tri.duty = 100.0f;
    // The ramp's offset must match the triangle's before the two are compared; its phase is
    // already back at 0.
    ramp.offset = 1.0f;
    EXPECT_EQ(Build(tri), Build(ramp));
    tri.duty = 0.0f;
    auto falling = Build(tri);
    // Duty 0 is the ramp with its amplitude negated, so it starts at the top, 10 + 1, and falls.
    EXPECT_FLOAT_EQ(falling[0], 11.0f);
    EXPECT_GT(falling[10], falling[20]);
}

TEST_F(TableTest, LsbUnitsUseTheRange)
{
    struct Case {
        int16_t range;
        float offset;
        float expected;
    };
    // An offset code becomes code * width / 65536 + minimum. On range 0, 32768 gives 10 - 10 = 0
    // and code 0 gives the minimum, -10. The case with 65536 reaches the maximum itself, one step
    // past the largest 16-bit code.
    const Case cases[] = {
        {0, 32768.0f, 0.0f}, {0, 0.0f, -10.0f},    {50, 65536.0f, 10.0f},
        {101, 0.0f, 4.0f},   {15, 32768.0f, 0.0f}, // unknown range: everything 0
    };
    for (const Case& c : cases) {
        ChannelSetting ch = Channel(kConstant);
        ch.amplitude_unit = 1;
        ch.range = c.range;
        ch.offset = c.offset;
        auto t = Build(ch);
        EXPECT_EQ(std::count(t.begin(), t.end(), c.expected), kTableLength) << c.range << " " << c.offset;
    }
    // 16384 LSB of amplitude on +-10 V is 5 V; an unknown range zeroes the sine.
    ChannelSetting sine = Channel(kSine);
    sine.amplitude_unit = 1;
    sine.amplitude = 16384.0f;
    sine.offset = 32768.0f;
    EXPECT_FLOAT_EQ(Build(sine)[25000], 5.0f);
    sine.range = 15;
    auto zero = Build(sine);
    EXPECT_EQ(std::count(zero.begin(), zero.end(), 0.0f), kTableLength);
}

TEST_F(TableTest, FrequencySweepSpansTheSweepTime)
{
    // 10 Hz base, 5 periods: 0.5 s from 10 Hz to 20 Hz, that is 7.5 cycles.
    ChannelSetting ch = Channel(kSine);
    ch.sweep = 1;
    ch.sweep_time = 5;
    ch.sweep_item1 = 10.0f;
    ch.sweep_item2 = 20.0f;
    auto t = Build(ch, 16, 10.0f);
    int crossings = 0;
    for (int i = 1; i < kTableLength; ++i)
        crossings += (t[i - 1] < 0.0f) != (t[i] < 0.0f);
    // 7.5 cycles are 15 half cycles. The sign changes at the end of each of the first 14, while
    // the last one ends just past the table. The zero at entry 0 counts as not negative, so it
    // adds none.
    EXPECT_EQ(crossings, 14);
    // The phase is 2pi (10 t + 10 t^2): the first cycle ends at t^2 + t = 0.1.
    int first = 1;
    // Looks for the first change from negative to non-negative. The wave starts at zero and rises,
    // so this is the end of its first full cycle.
    while (!(t[first - 1] < 0.0f && t[first] >= 0.0f))
        ++first;
    // The table's 100000 entries span 0.5 s, so entry i lies at i / 200000 s. The positive root of
    // t^2 + t = 0.1 is about 0.0916 s, near entry 18322.
    EXPECT_NEAR(first / 200000.0, (std::sqrt(1.4) - 1.0) / 2.0, 1e-4);
}

TEST_F(TableTest, ArbitraryDataIsStretchedPastTheFirstBadEntry)
{
    auto ch = std::make_unique<ChannelSetting>(Channel(kArbitrary));
    auto data = std::make_shared<PeriodTable>();
    for (int i = 0; i < kTableLength; ++i)
        (*data)[i] = static_cast<float>(i) * 1e-4f;
    (*data)[60000] = 25.0f;
    // The channel shares this table with the test, so the edits made to data further down reach
    // the next Build without assigning it again.
    ch->arbitrary = data;
    auto t = Build(*ch);
    for (int k : {0, 1, 50000, 99999}) {
        // The product is taken in single precision, as in the build, so that it truncates to the
        // same source entry: 50000 reads 30000 and 99999 reads 59999.
        const int src = static_cast<int>(static_cast<float>(k) * 0.6f);
        EXPECT_EQ(t[k], (*data)[src]) << k;
    }
    // The sources stop short of entry 60000, so the largest value is about 5.9999 and the 25 never
    // gets into the table.
    EXPECT_LT(*std::max_element(t.begin(), t.end()), 6.0f);
    // The imported data itself stays as it was read.
    EXPECT_EQ((*data)[60000], 25.0f);

    (*data)[60000] = 1.0f; // all in range: kept as it is
    auto kept = Build(*ch);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), data->begin()));
    (*data)[0] = -11.0f; // the first is bad: it fills the table
    auto all = Build(*ch);
    EXPECT_EQ(std::count(all.begin(), all.end(), -11.0f), kTableLength);
}

TEST_F(TableTest, UnknownWaveformLeavesTheTable)
{
    auto ch = std::make_unique<ChannelSetting>(Channel(9));
    auto before = std::make_unique<PeriodTable>();
    // A value other than zero tells a table left alone from one that was cleared.
    before->fill(3.0f);
    auto t = Build(*ch, 16, 1.0f, before.get());
    EXPECT_EQ(std::count(t.begin(), t.end(), 3.0f), kTableLength);
}

// The channels compared against the plain formulas: every kind, with odd
// phases, Vp-p and LSB units.
std::vector<ChannelSetting> Variety()
{
    std::vector<ChannelSetting> out;
    // Each edit starts from a fresh default channel, so the cases are independent. Their order
    // sets the case number in the failure messages.
    auto add = [&](int16_t w, auto edit) {
        ChannelSetting ch = Channel(w);
        edit(ch);
        out.push_back(ch);
    };
    add(kSine, [](ChannelSetting&) {});
    add(kSine, [](ChannelSetting& c) { c.phase = -123.45f, c.amplitude = 3.3f, c.offset = -1.5f; });
    add(kSine, [](ChannelSetting& c) {
        c.amplitude_unit = 1, c.amplitude = 1000.0f, c.offset = 40000.0f, c.range = 52;
    });
    add(kSine, [](ChannelSetting& c) {
        c.sweep = 1, c.sweep_time = 7, c.sweep_item1 = 0.5f, c.sweep_item2 = 9.5f,
        c.sweep_unit = static_cast<int16_t>(42012);
        c.phase = 30.0f;
    });
    add(kSine, [](ChannelSetting& c) {
        // With this unit an item v means 1000 / v Hz, so the sweep falls from 100000 Hz to 500 Hz.
        c.sweep = 1, c.sweep_time = 3, c.sweep_item1 = 0.01f, c.sweep_item2 = 2.0f,
        c.sweep_unit = static_cast<int16_t>(42014);
    });
    add(kSine, [](ChannelSetting& c) {
        // Here an item v means 1 / v Hz: the sweep rises from 0.05 Hz to 1 Hz although the items
        // fall.
        c.sweep = 1, c.sweep_time = 1, c.sweep_item1 = 20.0f, c.sweep_item2 = 1.0f,
        c.sweep_unit = static_cast<int16_t>(42013);
    });
    // Long chirps: arguments near 5e7 and near 5e9 radians.
    add(kSine, [](ChannelSetting& c) {
        // At the 3.7 Hz the tests use, 30000 periods last about 8100 s. At 1100 Hz on average that
        // is some 8.9 million cycles, or 5.6e7 radians. Arguments this large test how well the
        // vector code reduces them to one turn.
        c.sweep = 1, c.sweep_time = 30000, c.sweep_item1 = 1.0f, c.sweep_item2 = 1.2f;
        c.sweep_unit = static_cast<int16_t>(42012);
    });
    add(kSine, [](ChannelSetting& c) {
        c.sweep = 1, c.sweep_time = 32000, c.sweep_item1 = 100.0f, c.sweep_item2 = 90.0f;
        c.sweep_unit = static_cast<int16_t>(42012);
    });
    add(kSine, [](ChannelSetting& c) {
        c.sweep = 2, c.sweep_time = 4, c.sweep_item1 = 0.0f, c.sweep_item2 = 7.0f, c.phase = 10.0f;
    });
    add(kSine, [](ChannelSetting& c) {
        // In LSB this sweep counts its items from mid-scale, so the two levels take another
        // conversion than the offset sweep in LSB further down.
        c.sweep = 2, c.sweep_time = 2, c.amplitude_unit = 1, c.sweep_item1 = 100.0f, c.sweep_item2 = 9000.0f;
    });
    add(kSine, [](ChannelSetting& c) {
        c.sweep = 3, c.sweep_time = 9, c.sweep_item1 = -4.0f, c.sweep_item2 = 4.0f, c.amplitude = 2.0f;
    });
    add(kSine, [](ChannelSetting& c) {
        c.sweep = 3, c.amplitude_unit = 1, c.sweep_item1 = 0.0f, c.sweep_item2 = 65535.0f;
    });
    // 7 is no sweep kind of the sine, so this must give the plain sine; the phase lies just short
    // of a full turn.
    add(kSine, [](ChannelSetting& c) { c.sweep = 7, c.phase = 359.99f; });
    add(kConstant, [](ChannelSetting& c) { c.offset = 4.321f; });
    add(kTriangle, [](ChannelSetting& c) { c.duty = 33.33f, c.phase = 200.0f, c.offset = 0.5f; });
    // This goes through the falling ramp and a negative phase together, so the rotation acts on a
    // negated amplitude.
    add(kTriangle, [](ChannelSetting& c) { c.duty = 0.0f, c.phase = -45.0f; });
    add(kRamp, [](ChannelSetting& c) { c.phase = 12.34f, c.amplitude_type = 1; });
    add(kSquare, [](ChannelSetting& c) { c.duty = 12.5f, c.phase = -300.0f; });
    add(kSquare, [](ChannelSetting& c) {
        // The duty goes from 10 to 90 percent over six cycles, so the angle passes several full
        // turns and has to be reduced.
        c.sweep = 1, c.sweep_time = 6, c.sweep_item1 = 10.0f, c.sweep_item2 = 90.0f;
    });
    add(kNoise, [](ChannelSetting& c) { c.amplitude = 5.0f, c.offset = 1.0f; });
    add(kNoise, [](ChannelSetting& c) {
        c.amplitude_unit = 1, c.amplitude = 30000.0f, c.offset = 32768.0f, c.range = 3;
    });
    return out;
}

// Largest difference in units of the single-precision step at the table's scale.
double UlpsApart(const std::vector<float>& fast, const std::vector<float>& ref)
{
    // Starting at FLT_MIN instead of 0 keeps the divisor above zero when the reference table is
    // all zeros.
    float scale = FLT_MIN;
    for (float v : ref)
        scale = std::max(scale, std::fabs(v));
    double worst = 0.0;
    // The error is measured against the table's largest value, not the entry's own, so a tiny
    // error at a zero crossing does not count as many steps. For a peak of 10 one unit is about
    // 1.2e-6.
    for (size_t i = 0; i < ref.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(fast[i]) - ref[i]) / (scale * FLT_EPSILON));
    return worst;
}

TEST_F(TableTest, FastAndScalarAgreeWithThePlainFormulas)
{
    const std::vector<ChannelSetting> channels = Variety();
    // The widest vectors, AVX2 alone, and the scalar code.
    for (int vectors : {2, 1, 0}) {
        // 2 leaves both switches on, 1 turns off only the wide vectors, and 0 turns off vector
        // code altogether.
        SetSynthesisVectorised(vectors > 0);
        detail::SetWideVectors(vectors > 1);
        for (size_t k = 0; k < channels.size(); ++k) {
            const ChannelSetting& ch = channels[k];
            // The reference starts at the state Build reads for itself. Were the two apart, the
            // noise cases would differ from the first entry.
            reference::Noise noise{NoiseState()};
            const std::vector<float> ref = reference::Table(ch, 16, 3.7f, noise);
            const std::vector<float> fast = Build(ch, 16, 3.7f);
            if (ch.waveform == kSine) {
                EXPECT_LE(UlpsApart(fast, ref), 2.0) << "case " << k << " vectors " << vectors;
            } else {
                // No transcendental function in the way: the same values.
                EXPECT_EQ(fast, ref) << "case " << k << " vectors " << vectors;
            }
        }
    }
}

TEST_F(TableTest, RangesEndingAnywhereMatchTheWholeTable)
{
    // Builds split tables at multiples of 8; the kernels also take any end.
    for (int vectors : {2, 1, 0}) {
        SetSynthesisVectorised(vectors > 0);
        detail::SetWideVectors(vectors > 1);
        for (const ChannelSetting& ch : Variety()) {
            // The whole table is built under the same switches as the parts, so even the sine must
            // match exactly here: where a range ends may not change a value.
            const std::vector<float> whole = Build(ch, 16, 3.7f);
            SynthesisContext context;
            // The resolution stays at the context's default. It has to be the 16 that Build
            // passes, or the LSB channels would not match.
            context.frequency_hz = 3.7f;
            detail::TablePlan plan = detail::PlanTable(context, ch);
            // The plan needs the noise state set by hand, to the same start that Build uses.
            plan.noise_state = NoiseState();
            std::vector<float> part(kTableLength, -99.0f);
            // The starts are multiples of 8 but the ends are not: 1003 and 2017 leave remainders
            // of 3 and 1, and the last range has only 7 entries. The gaps between ranges keep each
            // end entry unwritten by the others.
            for (auto [begin, end] : {std::pair{0, 1003}, std::pair{1008, 2017}, std::pair{99992, 99999}}) {
                detail::NoiseSeam seam;
                detail::FillRange(plan, part.data(), begin, end, &seam);
                // A noise range waits for the value before it until its first
                // complete pair.
                const int from = plan.kind == detail::TableKind::kNoise ? seam.resolved : begin;
                EXPECT_TRUE(std::equal(part.begin() + from, part.begin() + end, whole.begin() + from))
                    << "waveform " << ch.waveform << " sweep " << ch.sweep << " [" << begin << ", " << end
                    << ")";
                // The entry at end must still hold the marker, so a kernel that writes a full
                // vector past its range is caught. The last range stops at 99999 to leave such an
                // entry inside the table.
                EXPECT_EQ(part[end], -99.0f);
            }
        }
    }
}

TEST_F(TableTest, NoiseFollowsTheSharedSequence)
{
    // The sequence of the generator from state 1: 41, 18467, 6334, ...
    uint32_t s = 1;
    EXPECT_EQ(NoiseDraw(s), 41);
    EXPECT_EQ(NoiseDraw(s), 18467);
    EXPECT_EQ(NoiseDraw(s), 6334);
    // The jump must equal n single draws, from no step at all up to the 200000 of a whole table.
    for (uint64_t n : {0ull, 1ull, 7ull, 200000ull}) {
        uint32_t step = 12345u;
        for (uint64_t i = 0; i < n; ++i)
            NoiseDraw(step);
        EXPECT_EQ(NoiseAdvance(12345u, n), step) << n;
    }
    // Jumps must add up, since a split table reaches the start of a piece by jumping.
    EXPECT_EQ(NoiseAdvance(NoiseAdvance(9u, 1000), 5000), NoiseAdvance(9u, 6000));
    EXPECT_EQ(NoiseAdvance(9u, 1ull << 32), 9u); // the full period

    // A table draws exactly 200000 numbers, and the next table continues.
    ChannelSetting ch = Channel(kNoise);
    auto table = std::make_unique<PeriodTable>();
    SynthesisContext context;
    uint32_t state = 77u;
    BuildPeriodTable(context, ch, *table, state);
    EXPECT_EQ(state, NoiseAdvance(77u, kNoiseDrawsPerTable));
    reference::Noise ref{77u};
    const std::vector<float> expected = reference::Table(ch, 16, 1.0f, ref);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), table->begin()));
    // The reference consumed the same number of draws, so equal end states show that a following
    // table would continue at the same place.
    EXPECT_EQ(ref.state, state);
}

TEST_F(TableTest, NoiseKeepsItsValueOverZeroDraws)
{
    // Start states that put a pair with a zero draw at given entries of the
    // table: the first, one inside a piece and at piece starts of the
    // parallel build (a lone table goes in 4 or 8 pieces of multiples of 8).
    const int entries[] = {0, 5, 12504, 25000, 50000};
    std::vector<uint32_t> starts;
    uint32_t s = 1;
    while (starts.size() < std::size(entries)) {
        uint32_t probe = s;
        const int r1 = NoiseDraw(probe);
        const int r2 = NoiseDraw(probe);
        // Either zero makes the pair unusable. A single zero is found twice, first as the second
        // draw of a pair and one step later as the first, so both kinds occur among the starts.
        if (r1 == 0 || r2 == 0) {
            // An entry uses two draws, so its pair begins 2 * entry draws after the start. Going
            // back by that many is an advance by 2^32 less that number, because the sequence
            // repeats after 2^32 draws.
            const uint64_t back = 2ull * entries[starts.size()];
            starts.push_back(NoiseAdvance(s, (1ull << 32) - back));
        }
        // Moves on by one draw, not two, so that pairs at odd distances are tried as well.
        NoiseDraw(s);
    }
    GenerationSettings set;
    set.channel_list[0].waveform = kNoise;
    auto out = std::make_unique<OutputBuffer>();
    // An entry that keeps its value needs the one before it, which may belong to another piece:
    // entry 50000 needs 49999. The result must not depend on how many threads share the pieces.
    for (int threads : {1, 2, 8, 16}) {
        SetSynthesisThreads(threads);
        for (uint32_t start : starts) {
            // BuildOutput takes its draws from the shared state and leaves it advanced, so the
            // start is stored again before every build.
            detail::StoreNoiseState(start);
            ASSERT_TRUE(BuildOutput(set, *out));
            reference::Noise ref{start};
            const std::vector<float> expected = reference::Table(set.channel_list[0], 16, 1.0f, ref);
            const PeriodTable& got = *out->tables[0];
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()))
                << "start " << start << " threads " << threads;
            EXPECT_EQ(NoiseState(), ref.state);
        }
    }
}

} // namespace
} // namespace orvane
