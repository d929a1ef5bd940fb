// Graph geometry and label maths, checked without painting.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "model/texts.h"
#include "ui/view/graph_geometry.h"

namespace orvane {
namespace {

// Feeds fixed sizes, ranges and sample buffers to the geometry functions and compares the returned
// coordinates, texts and polylines with hand-worked values. Label tests look a label up by its
// exact text and then check its position. Trace tests size a feed from the buffer, turn it into a
// screen or page target, and let the plotter write into a recording sink whose polylines are
// inspected afterwards. Page tests start from one shared A4 input and vary a few fields. The
// interface language is global state, so tests that compare translated page texts set it first.
const GLabel* Find(const std::vector<GLabel>& labels, const std::string& text)
{
    // The match is exact, padding spaces included, and the first hit wins. The returned pointer
    // refers into the caller's vector, so that vector must outlive it.
    for (const GLabel& l : labels)
        if (l.text == text)
            return &l;
    return nullptr;
}

// An unknown code still gets a unit: 30 and 999 both return 0 to 0 limits with known false, yet 30
// gives text 42026 and 999 gives 42027, the same split as the known codes on either side of 100.
TEST(GraphAxis, LimitsAndUnitFollowChannelZeroRange)
{
    struct Case {
        int code;
        float y_max, y_min;
        int unit;
        bool known;
    } cases[] = {
        {0, 10, -10, 42026, true}, {50, 10, 0, 42026, true},  {14, 0.01f, -0.01f, 42026, true},
        {100, 20, 0, 42027, true}, {101, 20, 4, 42027, true}, {150, 5, 1, 42027, true},
        {999, 0, 0, 42027, false}, {30, 0, 0, 42026, false},
    };
    for (const Case& c : cases) {
        const AxisLimits a = AxisForRange(c.code);
        EXPECT_FLOAT_EQ(a.y_max, c.y_max) << c.code;
        EXPECT_FLOAT_EQ(a.y_min, c.y_min) << c.code;
        EXPECT_EQ(a.unit_text, c.unit) << c.code;
        EXPECT_EQ(a.known, c.known) << c.code;
    }
}

TEST(GraphLabels, OneKilohertzOnTenVoltRange)
{
    // The default font of the geometry: 7 units a character, 13 high.
    const AxisLimits axis = AxisForRange(0);
    const std::vector<GLabel> labels = ScreenLabels(800, 500, axis, "V", 1, 1.0f, 1000.0f);
    struct Expect {
        const char* text;
        // Top-left corner of the text, so centring is undone by half its size. "0.00050" is 7 * 7
        // = 49 wide and 417 - 24 = 393. "0.00100" would start at 780 - 24 = 756 but is held to 798
        // - 49 = 749.
        int x, y;
    } expect[] = {
        // Value labels centred on the plot's top (20), bottom (450) and middle (235).
        {" 10.0 ", 5, 14},
        {"-10.0 ", 5, 444},
        {"0.0 ", 10, 229},
        {"  [V]", 5, 40},
        {"[sec] ", 760, 480},
        // Time labels centred on the left edge, the half-period line (417)
        // and the right edge (780), kept inside the 800 wide surface.
        {"0", 52, 460},
        {"0.00050", 393, 460},
        {"0.00100", 749, 460},
    };
    // The count catches surplus labels, which the lookups below would not notice.
    ASSERT_EQ(labels.size(), std::size(expect));
    for (const Expect& e : expect) {
        const GLabel* l = Find(labels, e.text);
        ASSERT_NE(l, nullptr) << e.text;
        // The parentheses around the braced point are needed: without them the preprocessor would
        // split the macro argument at the comma inside the braces.
        EXPECT_EQ(l->at, (GPoint{e.x, e.y})) << e.text;
    }
}

// The length of one period, not the duration shown, picks the number of decimals. The duration is
// period count times wave count over frequency: 2 * 1.5 / 1000 Hz is 0.003 s, written "0.00300"
// because the period is 0.001 s.
TEST(GraphLabels, TimeFormatFollowsThePeriod)
{
    struct Case {
        float frequency_hz;
        int32_t period_count;
        float wave_count;
        const char* middle;
        const char* end;
    } cases[] = {
        {1000.0f, 2, 1.5f, "0.00150", "0.00300"}, // p < 0.1
        {10.0f, 1, 1.0f, "0.050", "0.100"},       // p = 0.1: three decimals
        {1.0f, 1, 1.0f, "0.500", "1.000"},        {0.5f, 3, 1.0f, "3.000", "6.000"},
        {0.05f, 1, 1.0f, "10.00", "20.00"}, // p 20
        {0.001f, 1, 1.0f, "500", "1000"},   // p 1000
    };
    for (const Case& c : cases) {
        const std::vector<GLabel> labels =
            ScreenLabels(800, 500, AxisForRange(0), "V", c.period_count, c.wave_count, c.frequency_hz);
        const GLabel* m = Find(labels, c.middle);
        const GLabel* e = Find(labels, c.end);
        ASSERT_NE(m, nullptr) << c.frequency_hz << " " << c.middle;
        ASSERT_NE(e, nullptr) << c.frequency_hz << " " << c.end;
        // The middle of the plot is a grid line in each of these.
        EXPECT_EQ(m->at.x + static_cast<int>(std::string(c.middle).size()) * 7 / 2, 55 + 725 / 2)
            << c.frequency_hz;
        // The end on the right edge (780), kept inside the surface.
        const int end_width = static_cast<int>(std::string(c.end).size()) * 7;
        // Short texts stay centred, long ones are pushed left. "1000" is 28 wide and keeps 780 -
        // 14 = 766, while "0.00300" is 49 wide and takes 798 - 49 = 749.
        EXPECT_EQ(e->at.x, std::min(780 - end_width / 2, 798 - end_width)) << c.frequency_hz;
    }
    // The second argument is the period that sets the precision, so 28.2 s still gets three
    // decimals when a period lasts 0.1 s.
    EXPECT_EQ(FormatTime(28.2, 0.1), "28.200");
    EXPECT_EQ(FormatTime(0.0005, 0.001), "0.00050");
}

TEST(GraphLabels, ValueLabelsHaveNoNegativeZero)
{
    // The DAC-steps axis of a signal symmetric about 0 V has its middle a
    // rounding error below zero.
    struct Case {
        float y_max, y_min;
        int decimals;
        const char* middle;
    } cases[] = {
        {0.5003052f, -0.50030524f, 1, "0.0 "},
        {0.0020142f, -0.0020143f, 4, "0.0000 "},
        {10.0f, -10.0f, 1, "0.0 "},
        {10.0f, 0.0f, 1, "5.0 "},
        {-0.01f, -0.03f, 2, "-0.02 "},
    };
    for (const Case& c : cases) {
        AxisLimits axis = AxisForRange(0);
        axis.y_max = c.y_max;
        axis.y_min = c.y_min;
        axis.decimals = c.decimals;
        const std::vector<GLabel> labels = ScreenLabels(800, 500, axis, "V", 1, 1.0f, 1.0f);
        // Index 2 is the middle value label, so this relies on the order in which ScreenLabels
        // emits its labels. The text is the mean of the limits, for example (10 + 0) / 2 = 5.0.
        EXPECT_EQ(labels[2].text, c.middle) << c.y_max;
        // The space at the end of the pattern matters: it lets a real negative such as "-0.02 "
        // pass and rejects "-0.0 " alone.
        for (const GLabel& l : labels)
            EXPECT_EQ(l.text.find("-0.0 "), std::string::npos) << l.text;
    }
    // The DAC-steps axis of a 1 V sine 20 mV below zero: its middle is -0.02,
    // shown with the one decimal of a 2 V span.
    std::vector<float> samples(1000);
    // One whole sine cycle over 1000 rows, shifted down, so the samples run from about 0.98 to
    // -1.02.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(6.2831853f * static_cast<float>(i) / 1000.0f) - 0.02f;
    TraceInput in;
    in.samples = samples.data();
    in.channels = 1;
    in.rows = 1000;
    // One span is given per channel, and this input has a single channel.
    in.code_spans = {LookupRange(0)};
    const AxisLimits steps = DacStepAxis(in, AxisForRange(0));
    EXPECT_EQ(steps.decimals, 1);
    EXPECT_EQ(ScreenLabels(800, 500, steps, "V", 1, 1.0f, 1.0f)[2].text, "0.0 ");

    // The sign goes only when the rounded digits are all zero. -0.00001 becomes "0.0", but -0.05
    // keeps its minus because the double nearest 0.05 lies slightly above it and rounds to 0.1.
    EXPECT_EQ(FormatLabel(-0.00001, 1), "0.0");
    EXPECT_EQ(FormatLabel(-0.05, 1), "-0.1");
    EXPECT_EQ(FormatLabel(-0.0, 3), "0.000");
}

// The range from 4 to 20 does not start at zero, so its middle label is (20 + 4) / 2 = 12. The
// unit reaches ScreenLabels as ready text, and the last check ties the axis's text id to that same
// word.
TEST(GraphLabels, UnitAndLimitsOfOtherRanges)
{
    const std::vector<GLabel> ma = ScreenLabels(600, 400, AxisForRange(101), "mA", 1, 1.0f, 1.0f);
    EXPECT_NE(Find(ma, "  [mA]"), nullptr);
    EXPECT_NE(Find(ma, " 20.0 "), nullptr);
    EXPECT_NE(Find(ma, "4.0 "), nullptr);
    EXPECT_NE(Find(ma, "12.0 "), nullptr);
    EXPECT_EQ(LoadText(AxisForRange(101).unit_text, kLcidEnglish), "mA");
}

TEST(GraphLayout, ScreenFrameAndPlotArea)
{
    // The plot leaves 55 units on the left, 20 at the top and right, and 50 at the bottom. The
    // frame runs one unit outside it, so a trace on the plot's edge does not overwrite the frame.
    const ScreenGeometry g = ScreenLayout(800, 500);
    EXPECT_EQ(g.plot, (GRect{55, 20, 780, 450}));
    EXPECT_EQ(g.plot.width(), 725);
    EXPECT_EQ(g.plot.height(), 430);
    EXPECT_EQ(g.frame_top[0], (GPoint{781, 19}));
    EXPECT_EQ(g.frame_top[2], (GPoint{54, 451}));
    EXPECT_EQ(g.frame_bottom[1], (GPoint{781, 451}));
}

// Rows are data_num times wave_count, and period_count enters only the periods: 1000 * 2.5 gives
// 2500 rows, while 2.5 * 2 gives 5 periods. Both point counts stop at 1000 but have different
// floors: 5 rows give 10 points and 5 plot points, and 0 rows give 10 and 1.
TEST(GraphFeedTest, RowsPointsAndPeriods)
{
    struct Case {
        int32_t data_num;
        float wave_count;
        int32_t period_count;
        int channels;
        int32_t rows;
        int points, plot_points;
        float periods;
    } cases[] = {
        {500, 1.0f, 1, 1, 500, 500, 500, 1.0f},
        {150, 1.0f, 1, 2, 150, 150, 150, 1.0f},
        {1000, 2.5f, 2, 1, 2500, 1000, 1000, 5.0f},
        {5, 1.0f, 1, 1, 5, 10, 5, 1.0f},
        {262144, 1.0f, 1, 1, 262144, 1000, 1000, 1.0f},
        {1000, 1.0f, -3, 1, 1000, 1000, 1000, 1.0f}, // a negative product counts as one period
        // A wave count a refused build left behind: only the rows the buffer holds.
        {1000, 500.0f, 1, 4, 65536, 1000, 1000, 500.0f},
        {0, 1.0f, 1, 1, 0, 10, 1, 1.0f},
        {1000, 1.0f, 1, 0, 0, 10, 1, 1.0f},
    };
    for (const Case& c : cases) {
        // The last argument counts samples over all channels. With 4 channels, 262144 / 4 leaves
        // 65536 rows, although 1000 * 500 were asked for. The period count is not reduced along
        // with the rows.
        const GraphFeed f = FeedForBuffer(c.data_num, c.wave_count, c.period_count, c.channels, 262144);
        EXPECT_EQ(f.rows, c.rows) << c.data_num << " x " << c.wave_count;
        EXPECT_EQ(f.points, c.points) << c.data_num << " x " << c.wave_count;
        EXPECT_EQ(f.plot_points, c.plot_points) << c.data_num << " x " << c.wave_count;
        EXPECT_FLOAT_EQ(f.periods, c.periods) << c.data_num << " x " << c.wave_count;
    }
}

TEST(GraphRows, SampledRowsEndWithTheClosingRow)
{
    // Up to 1000 rows are taken one by one, and a final index 0 is added so that the curve closes
    // on its first value: 150 rows give 151 entries.
    const std::vector<int32_t> small = PlotRowIndices(150);
    ASSERT_EQ(small.size(), 151u);
    EXPECT_EQ(small[149], 149);
    EXPECT_EQ(small.back(), 0);

    const std::vector<int32_t> big = PlotRowIndices(262144);
    ASSERT_EQ(big.size(), 1001u);
    EXPECT_EQ(big[1], 262);
    // The stride stays fractional and each index is truncated: 262.144 * 999 is about 261881.9,
    // hence row 261881. A whole stride of 262 would end at 261738 and miss the tail of the buffer.
    EXPECT_EQ(big[999], static_cast<int32_t>(262.144f * 999.0f));
    EXPECT_LT(big[999], 262144);
    EXPECT_EQ(big.back(), 0);

    // An empty buffer has no row 0 to return to, so the closing index is left out as well.
    EXPECT_TRUE(PlotRowIndices(0).empty());
}

// The limit is strict and applies to the magnitude: with resolution 16 it is 256, so 256.0 stays
// while 256.5 and -300 are zeroed. Resolution 0 switches the rule off; otherwise its limit of 0
// would zero 1e9.
TEST(GraphRows, ZeroingRuleUsesTheSquareOfTheResolution)
{
    EXPECT_FALSE(RowZeroed(256.0f, 16));
    EXPECT_TRUE(RowZeroed(256.5f, 16));
    EXPECT_TRUE(RowZeroed(-300.0f, 16));
    EXPECT_FALSE(RowZeroed(10.0f, 12));
    EXPECT_TRUE(RowZeroed(145.0f, 12));
    EXPECT_FALSE(RowZeroed(1e9f, 0));
}

TEST(GraphTrace, ValueToRow)
{
    struct Case {
        float value, y_max, y_min;
        int height, y;
    } cases[] = {
        {10, 10, -10, 400, 0},       {-10, 10, -10, 400, 400},
        {0, 10, -10, 400, 200},      {5, 10, -10, 400, 100},
        {20, 10, -10, 400, 0},       {-20, 10, -10, 400, 400},
        {2.5f, 10, 0, 100, 75},      {NAN, 10, -10, 400, 0},
        {INFINITY, 10, -10, 400, 0}, {-INFINITY, 10, -10, 400, 400},
        {5, 0, 0, 400, 0}, // unknown range: every trace on the top edge
        {-5, 0, 0, 400, 0},
    };
    // The row is the distance below the upper limit as a share of the span: 2.5 on 0 to 10 with
    // height 100 gives (10 - 2.5) / 10 * 100 = 75. Values outside the limits land on the nearest
    // edge, and NaN or an empty span lands on row 0.
    for (const Case& c : cases)
        EXPECT_EQ(TraceY(c.value, c.y_max, c.y_min, c.height), c.y) << c.value;
}

TEST(GraphGrid, LinesFollowDivisionsAndPeriods)
{
    const GRect plot{55, 20, 780, 450};
    const std::vector<GLine> one = GridLines(plot, 2.0f);
    std::vector<GLine> horizontal, vertical;
    // Lines come back in one list, so direction is read from the end points: equal y means
    // horizontal.
    for (const GLine& l : one)
        (l.from.y == l.to.y ? horizontal : vertical).push_back(l);
    // Ten divisions need nine inner lines, because the plot's edges are not part of the grid. Only
    // the fifth, halfway down, is major.
    ASSERT_EQ(horizontal.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(horizontal[static_cast<size_t>(i)].from.y, 20 + 430 * (i + 1) / 10);
        EXPECT_EQ(horizontal[static_cast<size_t>(i)].major, i == 4);
    }
    // Two periods hold four half periods, which leaves three lines inside the plot, at 236, 417
    // and 598. Whole periods are major, so here only the middle one is.
    ASSERT_EQ(vertical.size(), 3u);
    EXPECT_EQ(vertical[0].from.x, 55 + 725 / 4);
    EXPECT_EQ(vertical[1].from.x, 55 + 725 / 2);
    EXPECT_FALSE(vertical[0].major);
    EXPECT_TRUE(vertical[1].major);
    EXPECT_FALSE(vertical[2].major);
    EXPECT_EQ(vertical[1].from.y, 20);
    EXPECT_EQ(vertical[1].to.y, 450);

    // These totals include the nine horizontal lines. At 1.5 periods the third half period falls
    // on the right edge and is dropped, and at 0.25 the first one already lies beyond it.
    EXPECT_EQ(GridLines(plot, 1.0f).size(), 10u); // one half-period line
    EXPECT_EQ(GridLines(plot, 1.5f).size(), 11u); // i = 1, 2
    EXPECT_EQ(GridLines(plot, 0.25f).size(), 9u); // no vertical line
}

TEST(GraphGrid, ManyPeriodsNeverMakeAHatch)
{
    // The screen at 800 and at 636 wide (1002 periods: 0.56 px a period) and
    // the printed plot; 1 ... 1000 periods and beyond.
    for (const GRect plot : {GRect{55, 20, 780, 450}, GRect{55, 20, 616, 450}, GRect{95, 123, 663, 600}}) {
        std::vector<float> counts;
        for (int n = 1; n <= 1000; ++n)
            counts.push_back(static_cast<float>(n));
        for (float n : {0.25f, 1.5f, 2.5f, 1002.0f, 5000.0f, 3.0e6f})
            counts.push_back(n);
        for (const float periods : counts) {
            std::vector<GLine> v;
            for (const GLine& l : GridLines(plot, periods))
                if (l.from.x == l.to.x)
                    v.push_back(l);
            const double per_period = plot.width() / static_cast<double>(periods);
            // Far enough to the left that the first major line passes the distance check.
            int last_major = -1000;
            for (size_t i = 0; i < v.size(); ++i) {
                ASSERT_GT(v[i].from.x, plot.left) << periods;
                ASSERT_LT(v[i].from.x, plot.right) << periods;
                if (i > 0) { // 6 px, truncated
                    ASSERT_GE(v[i].from.x - v[i - 1].from.x, 5) << periods << " at " << v[i].from.x;
                }
                if (v[i].major) {
                    // One pixel of slack again: both positions are truncated, so a spacing of 24
                    // can show up as 23.
                    ASSERT_GE(v[i].from.x - last_major, 23) << periods << " at " << v[i].from.x;
                    last_major = v[i].from.x;
                }
            }
            if (per_period >= kMinMajorSpacing) {
                // Wide periods: every half period, whole periods major.
                ASSERT_EQ(v.size(), static_cast<size_t>(std::ceil(2.0 * periods)) - 1) << periods;
                for (size_t i = 0; i < v.size(); ++i) {
                    // Index i stands for i + 1 half periods, so odd indices are whole periods.
                    EXPECT_EQ(v[i].major, i % 2 == 1) << periods;
                    EXPECT_EQ(v[i].from.x,
                              plot.left + static_cast<int>(plot.width() * static_cast<double>(i + 1) /
                                                           (2 * periods)));
                }
            } else if (periods >= 2.0f && periods <= 1002.0f) {
                ASSERT_FALSE(v.empty()) << periods; // thinned, never gone
            }
        }
    }
    // Majors in steps of 1, 2, 5, 10, ... periods, whole divisions between.
    struct Case {
        double pixels_per_period;
        double step;
        int per_major;
    } cases[] = {
        {362.5, 0.5, 2}, {24.0, 0.5, 2}, {20.0, 1.0, 2},  {8.06, 1.0, 5},
        {5.0, 5.0, 1},   {2.42, 5.0, 2}, {0.56, 25.0, 2}, {0.3, 20.0, 5},
    };
    for (const Case& c : cases) {
        const PeriodGrid g = PeriodGridFor(c.pixels_per_period);
        EXPECT_DOUBLE_EQ(g.step, c.step) << c.pixels_per_period;
        EXPECT_EQ(g.per_major, c.per_major) << c.pixels_per_period;
    }
}

// Records what the plotter draws.
struct Recorder : TraceSink {
    int restarts = 0;
    // Keyed by channel, with one polyline for each Trace call, in call order. Tests therefore see
    // how often a channel was drawn as well as where.
    std::map<int, std::vector<std::vector<GPoint>>> traces;
    void Restart() override { ++restarts; }
    void Trace(int channel, const std::vector<GPoint>& points) override { traces[channel].push_back(points); }
};

// Builds a trace input over interleaved samples. It stores a raw pointer, so the vector must
// outlive the result and must not be resized. Channels must not be zero, and the division drops an
// incomplete last row. Fields not set here keep their defaults.
TraceInput Input(const std::vector<float>& samples, int channels, int points)
{
    TraceInput in;
    in.samples = samples.data();
    in.channels = channels;
    in.rows = static_cast<int32_t>(samples.size()) / channels;
    in.points = points;
    return in;
}

TEST(GraphTrace, FiveHundredRowsAreStraightAcrossTheWholeWidth)
{
    std::vector<float> samples(500);
    // The factor is 2 pi / 500, so the rows hold one full sine cycle.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 10.0f * std::sin(static_cast<float>(i) * 0.0125664f);
    const GRect plot{55, 20, 1055, 420};
    const GraphFeed feed = FeedForBuffer(500, 1.0f, 1, 1, samples.size());
    Recorder r;
    PlotTraces(Input(samples, 1, feed.points), ScreenTraceTarget(plot, feed), r);
    EXPECT_EQ(r.restarts, 1);
    ASSERT_EQ(r.traces[0].size(), 1u);
    const std::vector<GPoint>& t = r.traces[0][0];
    // The restart point, then one point per plotted row: 500 rows and the closing row.
    ASSERT_EQ(t.size(), 502u);
    EXPECT_EQ(t[0].x, 0);
    EXPECT_EQ(t[1].x, 1);
    EXPECT_EQ(t.back().x, 1000);
    EXPECT_EQ(t.back().y, t[1].y); // the closing row repeats row 0
    // The loop starts at 3 because the first steps differ: x runs 0, 1, 2, 4, 6 and so on up to
    // 1000. From there, 500 rows on a width of 1000 advance by two units each.
    for (size_t i = 3; i < t.size(); ++i)
        EXPECT_EQ(t[i].x - t[i - 1].x, 2);
}

TEST(GraphTrace, ShortBuffersAreStepOutlines)
{
    std::vector<float> samples(150 * 2);
    // Samples are interleaved, so even indices belong to channel 0, which climbs from -10 to 8 in
    // steps of 2 and starts again, and odd ones to channel 1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 ? -5.0f : static_cast<float>(i % 20) - 10.0f;
    const GRect plot{0, 0, 600, 200};
    const GraphFeed feed = FeedForBuffer(150, 1.0f, 1, 2, samples.size());
    Recorder r;
    PlotTraces(Input(samples, 2, feed.points), ScreenTraceTarget(plot, feed), r);
    ASSERT_EQ(r.traces.size(), 2u);
    for (auto& [channel, polylines] : r.traces) {
        ASSERT_EQ(polylines.size(), 1u);
        const std::vector<GPoint>& t = polylines[0];
        // In a step outline one coordinate stays the same from each point to the next. A slanted
        // segment would mean that the rows had been joined directly.
        for (size_t i = 1; i < t.size(); ++i)
            EXPECT_TRUE(t[i].x == t[i - 1].x || t[i].y == t[i - 1].y) << "channel " << channel << " at " << i;
        EXPECT_EQ(t.back().x, 600);
    }
    // Channel 1 is constant: its trace stays on one row.
    for (const GPoint& p : r.traces[1][0])
        EXPECT_EQ(p.y, 150);
}

TEST(GraphTrace, ScreenZeroingAndPageFirstRow)
{
    // Channel 0 jumps beyond resolution squared on row 1.
    std::vector<float> samples = {1.0f, 2.0f, 300.0f, 3.0f, 1.0f, 2.0f};
    const GRect plot{0, 0, 300, 200};
    const GraphFeed feed = FeedForBuffer(3, 1.0f, 1, 2, samples.size());
    TraceInput in = Input(samples, 2, feed.points);
    in.zero_rule = true;
    Recorder screen;
    PlotTraces(in, ScreenTraceTarget(plot, feed), screen);
    // Channel 1 holds only 2 and 3, so a point at value 0 can come only from channel 0's outlier
    // zeroing the whole row, for every channel.
    const std::vector<GPoint>& c1 = screen.traces[1][0];
    bool zero_row = false;
    for (const GPoint& p : c1)
        zero_row |= p.y == 100; // value 0 in the middle
    EXPECT_TRUE(zero_row);

    // With the rule off the outlier no longer touches its neighbour, so channel 1 must never reach
    // the middle row.
    in.zero_rule = false;
    Recorder page;
    PlotTraces(in, PageTraceTarget(plot, feed), page);
    EXPECT_EQ(page.restarts, 1);
    // The row after the restart only sets the y: the trace starts at x 1.
    EXPECT_EQ(page.traces[0][0].front().x, 1);
    for (const GPoint& p : page.traces[1][0])
        EXPECT_NE(p.y, 100);

    // More points than units of width (1000 rows on a 568 wide printed
    // plot): still nothing before the restart, no line down the right edge.
    std::vector<float> many(2 * 10000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = i % 2 == 0 ? 0.0f : 3.0f;
    // 10000 rows are thinned to 1000 points on 568 units of width, so several points share one x.
    // That is where a start or wrap test based on x could fire too early or too late.
    const GraphFeed dense = FeedForBuffer(10000, 1.0f, 1, 2, many.size());
    struct First : Recorder {
        bool traced_before_restart = false;
        void Trace(int channel, const std::vector<GPoint>& points) override
        {
            // Looks at the restart count before recording, so one early polyline is enough to set
            // the flag for good.
            traced_before_restart |= restarts == 0;
            Recorder::Trace(channel, points);
        }
    } first;
    PlotTraces(Input(many, 2, dense.points), PageTraceTarget(GRect{95, 123, 663, 600}, dense), first);
    EXPECT_EQ(first.restarts, 1);
    EXPECT_FALSE(first.traced_before_restart);
    for (const auto& [channel, traces] : first.traces)
        for (const std::vector<GPoint>& t : traces)
            for (const GPoint& p : t)
                EXPECT_LE(p.x, 568) << channel;
}

TEST(GraphTrace, NothingToDraw)
{
    std::vector<float> samples(10, 1.0f);
    Recorder r;
    // Zero width and zero rows both end before any call to the sink: not even Restart is issued,
    // so an existing picture would not be cleared. One recorder serves both cases because it must
    // stay untouched.
    PlotTraces(Input(samples, 1, 10), TraceTarget{0, 100, 1.0f, 1.0f, false}, r);
    TraceInput none = Input(samples, 1, 10);
    none.rows = 0;
    PlotTraces(none, TraceTarget{100, 100, 10.0f, 101.0f, false}, r);
    EXPECT_EQ(r.restarts, 0);
    EXPECT_TRUE(r.traces.empty());
}

// A buffer stores its used extent; the rows past it are its zeros, drawn as
// they were when the whole buffer was stored, also from a row the extent
// ends inside of and from a buffer that stores nothing.
TEST(GraphTrace, RowsPastTheStoredSamplesAreZeros)
{
    const std::vector<RangeSpan> spans(3, LookupRange(0));
    // With 3 channels, 1 ends inside the first row, 500 is 166 whole rows and two samples of the
    // next, and 750 is exactly 250 rows. With 0, data() may be null, so nothing may be read
    // through it.
    for (size_t stored : {size_t{0}, size_t{1}, size_t{500}, size_t{3 * 250}}) {
        std::vector<float> extent(stored);
        // Stored values lie between 4.00 and 4.96, never zero, so a sample wrongly taken as
        // missing, or the reverse, changes the trace.
        for (size_t i = 0; i < stored; ++i)
            extent[i] = 4.0f + 0.01f * static_cast<float>(i % 97);
        std::vector<float> full = extent;
        full.resize(3 * 400, 0.0f);
        for (bool dac_steps : {false, true}) {
            TraceInput whole = Input(full, 3, 400);
            if (dac_steps)
                whole.code_spans = spans;
            // Only the pointer and the stored count change. The row count stays at 400, which is
            // what makes the missing tail count as zeros rather than as a shorter trace.
            TraceInput part = whole;
            part.samples = extent.data();
            part.stored = extent.size();
            const AxisLimits axis = AxisForRange(0);
            const AxisLimits a = DacStepAxis(whole, axis);
            const AxisLimits b = DacStepAxis(part, axis);
            // Compared without tolerance: both inputs describe the same values, so the limits must
            // agree to the bit.
            EXPECT_EQ(a.y_max, b.y_max) << stored;
            EXPECT_EQ(a.y_min, b.y_min) << stored;
            const GraphFeed feed = FeedForBuffer(400, 1.0f, 1, 3, full.size());
            for (const TraceTarget& target :
                 {ScreenTraceTarget({0, 0, 700, 300}, feed), PageTraceTarget({0, 0, 300, 200}, feed)}) {
                Recorder x, y;
                PlotTraces(whole, target, x);
                PlotTraces(part, target, y);
                EXPECT_EQ(x.restarts, y.restarts) << stored;
                EXPECT_EQ(x.traces, y.traces) << stored << (dac_steps ? " codes" : "");
            }
        }
    }
}

// Names divide the height into channels + 1 equal gaps: 3 channels on 300 give 75, 150 and 225.
// The third value only decides whether names appear: beyond 50 in either direction, or NaN, there
// are none, while exactly 50 still shows them.
TEST(ChannelNames, LabelsSpacedByHeight)
{
    struct Case {
        int height, channels;
        float first;
        std::vector<int> ys;
    } cases[] = {
        {300, 1, 0.0f, {150}},
        {300, 3, 5.0f, {75, 150, 225}},
        {300, 3, 50.0f, {75, 150, 225}},
        {300, 3, -50.0f, {75, 150, 225}},
        {300, 3, 50.5f, {}},
        {300, 0, 0.0f, {}},
        {300, 2, NAN, {}},
    };
    for (const Case& c : cases) {
        const std::vector<GLabel> labels = ChannelNameLabels(c.height, c.channels, c.first);
        ASSERT_EQ(labels.size(), c.ys.size()) << c.channels << " " << c.first;
        for (size_t k = 0; k < labels.size(); ++k) {
            EXPECT_EQ(labels[k].at, (GPoint{2, c.ys[k]}));
            EXPECT_EQ(labels[k].text, "CH:" + std::to_string(k) + " ");
        }
    }
    const std::vector<GLabel> sixteen = ChannelNameLabels(340, 16, 0.0f);
    ASSERT_EQ(sixteen.size(), 16u);
    EXPECT_EQ(sixteen[15].at.y, 20 * 16);
}

// Shared page input with the margins already taken off, so the usable area runs from 75 to 718 and
// from 75 to 1047. Value limits and the small font's width keep their defaults.
PageInput A4Page(int channels, float periods)
{
    PageInput in;
    // A4 at 96 dpi is 793 x 1122 units; 20 mm margins are 75 and 75 units.
    in.page = {75, 75, 793 - 75, 1122 - 75};
    in.big_h = 23;
    in.small_h = 12;
    in.channels = channels;
    in.periods = periods;
    in.frequency_hz = 10.0f;
    in.header = PrintHeader(2026, 3, 4, 5, 6, 7);
    in.file_name = "sine.ini";
    in.device = "DAC000 SIM-DA16";
    // Pairs a channel number with its waveform type, which the information block prints as the
    // row's value. The type cycles through 0 to 6.
    for (int k = 0; k < channels; ++k)
        in.channel_rows.emplace_back(k, k % 7);
    return in;
}

TEST(PrintedPage, HeaderBoxAndFooter)
{
    SetLanguage(kLcidEnglish);
    EXPECT_EQ(PrintHeader(2026, 3, 4, 5, 6, 7), "2026/03/04 05:06:07 Print Out");
    // 20 mm of a 210 mm page that is 793 units wide is 75.5, truncated to 75.
    EXPECT_EQ(MarginUnits(793, 210.0), 75);
    EXPECT_EQ(MarginUnits(1122, 297.0), 75);

    for (int channels : {1, 16}) {
        const PageInput in = A4Page(channels, 3.0f);
        const PageGeometry g = PageLayout(in);
        EXPECT_EQ(g.header_text, "2026/03/04 05:06:07 Print Out");
        EXPECT_EQ(g.header.top, 75);
        EXPECT_EQ(g.box.top, 75 + 23 + 5);
        // Space left for the graph after the text below it, at 13 units a channel. One channel
        // gives 764. Sixteen give 569, which is less than the halfway line at 575, so the box
        // stops shrinking there.
        const int fitted = 1047 - 3 * 23 - 7 * 12 - g.box.top - channels * 13 - 14;
        EXPECT_EQ(g.box.bottom, std::max(fitted, (g.box.top + 1047) / 2)) << channels;
        EXPECT_EQ(g.plot, (GRect{95, g.box.top + 20, 718 - 55, g.box.bottom - 20}));
        EXPECT_EQ(g.footer_text, "- 1 -");
        EXPECT_EQ(g.footer.bottom, 1047);
        // The information block stays on the page.
        ASSERT_FALSE(g.info.empty());
        EXPECT_LT(g.info.back().y + in.small_h, g.footer.top) << channels;
    }
}

TEST(PrintedPage, InformationBlockRows)
{
    SetLanguage(kLcidEnglish);
    const PageGeometry g = PageLayout(A4Page(2, 1.0f));
    struct Row {
        bool heading;
        const char* label;
        const char* value;
    } rows[] = {
        {true, "<Generating information>", ""},
        {false, "File name", "sine.ini"},
        {false, "Total number of channels", "2"},
        {false, "Device name", "DAC000 SIM-DA16"},
        {true, "<Channel information>", ""},
        {false, "Channel number", "Waveform type"},
        {false, "channel 0", "0"},
        {false, "channel 1", "1"},
    };
    ASSERT_EQ(g.info.size(), std::size(rows));
    // Each row starts one unit below the previous one, and headings use the taller font: a heading
    // advances 24, an ordinary row 13.
    int y = g.box.bottom + 23 + 1;
    for (size_t i = 0; i < g.info.size(); ++i) {
        EXPECT_EQ(g.info[i].heading, rows[i].heading) << i;
        EXPECT_EQ(g.info[i].label, rows[i].label) << i;
        EXPECT_EQ(g.info[i].value, rows[i].value) << i;
        EXPECT_EQ(g.info[i].y, y) << i;
        y += (rows[i].heading ? 23 : 12) + 1;
    }
    EXPECT_EQ(g.column_width, (718 - 75) / 4);

    SetLanguage(kLcidJapanese);
    const PageGeometry ja = PageLayout(A4Page(1, 1.0f));
    EXPECT_EQ(ja.info[0].label, "<ジェネレーティング情報>");
    EXPECT_EQ(ja.info[1].label, "ファイル名");
    // The language is process-wide, so English is put back for the tests that run after this one.
    SetLanguage(kLcidEnglish);
}

TEST(PrintedPage, NoticesFollowTheChannelRows)
{
    SetLanguage(kLcidEnglish);
    PageInput in = A4Page(3, 1.0f);
    in.notices = {"CH 0: a", "CH 1: b", "CH 2: c"};
    in.notice_summary = {"summary"};
    const PageGeometry g = PageLayout(in);
    // Eight rows is the two-channel block, one more is for the third channel, and then come the
    // three notices. The last channel row is therefore index 8 and the notices start at 9.
    ASSERT_EQ(g.info.size(), 8u + 1u + 3u);
    for (size_t i = 0; i < 3; ++i) {
        const PageInfoRow& row = g.info[9 + i];
        EXPECT_TRUE(row.wide);
        EXPECT_EQ(row.label, in.notices[i]);
        EXPECT_EQ(row.y, g.info[8].y + static_cast<int>(i + 1) * 13);
    }
    // The graph makes room for them.
    EXPECT_EQ(g.box.bottom, PageLayout(A4Page(6, 1.0f)).box.bottom);

    // 16 channels with two notices each: a row per kind, all on the page.
    in = A4Page(16, 1.0f);
    // At 13 units a row, 32 notices would need 416 units, more than is left below 16 channels, so
    // the summary lines are printed in their place.
    in.notices.assign(32, "CH n: notice");
    in.notice_summary = {"few points on ...", "clipped on ..."};
    const PageGeometry full = PageLayout(in);
    ASSERT_EQ(full.info.back().label, "clipped on ...");
    EXPECT_LT(full.info.back().y + in.small_h, full.footer.top);
}

TEST(PrintedPage, AxisLabels)
{
    PageInput in = A4Page(1, 3.0f);
    const PageGeometry ten = PageLayout(in);
    ASSERT_EQ(ten.y_labels.size(), 11u);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(ten.y_labels[static_cast<size_t>(i)].text, std::to_string(10 - 2 * i));
        // On the plot's edges and its horizontal grid lines.
        EXPECT_EQ(ten.y_labels[static_cast<size_t>(i)].at.y, ten.plot.top + ten.plot.height() * i / 10);
    }
    // 3 periods of 0.1 s: a label at every half-period line, the end at the right edge.
    const char* times[] = {"0", "0.050", "0.100", "0.150", "0.200", "0.250", "0.300"};
    ASSERT_EQ(ten.x_labels.size(), std::size(times));
    for (size_t i = 0; i < std::size(times); ++i) {
        const GLabel& l = ten.x_labels[i];
        EXPECT_EQ(l.text, times[i]);
        const int centre = l.at.x + static_cast<int>(l.text.size()) * in.small_w / 2;
        // Label i stands i half periods from the left: i = 3 is 1.5 periods, or 0.150 s at 10 Hz.
        EXPECT_EQ(centre, PeriodX(ten.plot, 0.5 * static_cast<double>(i), 3.0f)) << l.text;
        EXPECT_EQ(l.at.y, ten.plot.bottom + 3);
    }

    // A 0 to 10 range is labelled in tenths of its span, matching the grid.
    in.y_max = 10.0f;
    in.y_min = 0.0f;
    const PageGeometry uni = PageLayout(in);
    EXPECT_EQ(uni.y_labels[1].text, "9");
    EXPECT_EQ(uni.y_labels[10].text, "0");
    in.y_max = 5.0f;
    EXPECT_EQ(PageLayout(in).y_labels[1].text, "4.5");

    // More periods than units of width: a few labels at thinned lines, no pile.
    in.periods = 5.0e6f;
    const PageGeometry far = PageLayout(in);
    ASSERT_GE(far.x_labels.size(), 2u);
    EXPECT_LE(far.x_labels.size(), 12u);
    // 5.0e6 periods of 0.1 s are 500000 s. The three decimals follow from the short period, not
    // from the long duration.
    EXPECT_EQ(far.x_labels.back().text, "500000.000");
}

// Where a time label stands: the x its text is centred on.
int Centre(const GLabel& l, int char_width)
{
    return l.at.x + static_cast<int>(l.text.size()) * char_width / 2;
}

// The time axis of a plot of `periods` periods of `period` seconds: "0" at
// the left edge, the duration at the right edge, every label between them on
// a vertical grid line at the time it names, none over another, all within
// left .. right.
void ExpectTimeAxis(const std::vector<GLabel>& labels, const GRect& plot, float periods, double period,
                    int char_width, int left, int right)
{
    const std::string at = std::to_string(periods);
    // An ASSERT here leaves only this helper, not the calling test, so callers must check
    // HasFailure afterwards.
    ASSERT_GE(labels.size(), 2u) << at;
    EXPECT_EQ(labels.front().text, "0") << at;
    EXPECT_EQ(labels.back().text, FormatTime(periods * period, period)) << at;
    // The edges are added by hand because the grid leaves them out.
    std::vector<int> lines{plot.left, plot.right};
    for (const GLine& l : GridLines(plot, periods))
        if (l.from.x == l.to.x)
            lines.push_back(l.from.x);
    for (size_t i = 0; i < labels.size(); ++i) {
        const GLabel& l = labels[i];
        const int width = static_cast<int>(l.text.size()) * char_width;
        ASSERT_GE(l.at.x, left) << at << " " << l.text;
        ASSERT_LE(l.at.x + width, right) << at << " " << l.text;
        if (i > 0) {
            // Neighbours need a gap of at least one character, not merely no overlap.
            ASSERT_GE(l.at.x, labels[i - 1].at.x + static_cast<int>(labels[i - 1].text.size()) * char_width +
                                  char_width)
                << at << " " << l.text << " runs into " << labels[i - 1].text;
        }
        // Where its time is (the ends may be moved inside the bounds, never off their line).
        const int x = PeriodX(plot, std::stod(l.text) / period, periods);
        if (i == 0 || i + 1 == labels.size()) {
            EXPECT_TRUE(l.at.x <= x && x <= l.at.x + width) << at << " " << l.text;
            continue;
        }
        EXPECT_NEAR(Centre(l, char_width), x, 1) << at << " " << l.text;
        bool on_line = false;
        for (int line : lines)
            on_line = on_line || std::abs(line - x) <= 1;
        EXPECT_TRUE(on_line) << at << " " << l.text;
    }
}

TEST(TimeAxis, LabelsStandAtTheirGridLinesFromOneToAThousandPeriods)
{
    for (int n = 1; n <= 1000; ++n) {
        const float periods = static_cast<float>(n);
        for (const float frequency : {10.0f, 1000.0f}) {
            const double period = 1.0 / static_cast<double>(frequency);
            // The printed page (and the PDF): every label that fits.
            PageInput in = A4Page(2, periods);
            in.frequency_hz = frequency;
            const PageGeometry page = PageLayout(in);
            ExpectTimeAxis(page.x_labels, page.plot, periods, period, in.small_w, page.box.left + 1,
                           page.box.right - 1);
            // Stops at the first failing case and names it, rather than repeating similar failures
            // through a thousand period counts. HasFailure counts EXPECT failures too.
            ASSERT_FALSE(HasFailure()) << "page, " << n << " periods at " << frequency << " Hz";
            if (n <= 30) { // the plot holds a label at each of a few lines
                // Few periods must show at least one label more than there are periods, up to six:
                // 3 periods need 4 labels, and 5 or more need 6.
                EXPECT_GE(page.x_labels.size(), std::min<size_t>(static_cast<size_t>(n) + 1, 6u)) << n;
            }

            // The window at two sizes: start, middle line, end.
            for (const auto& [w, h] : {std::pair{800, 500}, std::pair{420, 300}}) {
                const ScreenGeometry g = ScreenLayout(w, h);
                std::vector<GLabel> time;
                // Time labels share one row 40 units above the bottom, 460 on a height of 500.
                // Filtering on it drops the value labels and the units, which sit on other rows.
                for (const GLabel& l : ScreenLabels(w, h, AxisForRange(0), "V", n, 1.0f, frequency))
                    if (l.at.y == h - 40)
                        time.push_back(l);
                ExpectTimeAxis(time, g.plot, periods, period, 7, 0, w - 2);
                ASSERT_FALSE(HasFailure()) << "window " << w << ", " << n << " periods at " << frequency;
            }
        }
    }
}

} // namespace
} // namespace orvane
