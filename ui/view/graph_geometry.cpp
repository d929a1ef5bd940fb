/*
 * Computes what the waveform graph needs before anything is painted: axis limits, rows to read,
 * grid, labels, page layout and trace polylines. FeedForBuffer bounds the rows, its result sets
 * the x step of a TraceTarget, and PlotTraces walks the sampled rows and hands the polylines to a
 * TraceSink. Grid lines and time labels both take their places from VerticalPositions and PeriodX,
 * so they agree on x. PageLayout puts the same time labels on paper. Nothing is kept between
 * calls.
 */
#include "ui/view/graph_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/settings.h"
#include "model/texts.h"

namespace orvane {
namespace {

// snprintf cuts the result at 127 characters, so only short texts of bounded length, such as
// channel numbers and the time stamp, go through here.
template <typename... Args> std::string Format(const char* format, Args... args)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Whether the input has samples to read: stored ones, or only zeros.
bool HasSamples(const TraceInput& in)
{
    // A null pointer passes only with nothing stored, when RowOf fills in zeros without reading
    // it. `stored` defaults to SIZE_MAX, so an input left at its defaults is refused.
    return in.samples != nullptr || in.stored == 0;
}

// The values of row `row`: in place where they are stored, else copied into
// `past` (channels entries) with zeros for the samples past the stored ones.
const float* RowOf(const TraceInput& in, int32_t row, std::vector<float>& past)
{
    const size_t channels = static_cast<size_t>(in.channels);
    const size_t at = static_cast<size_t>(row) * channels;
    // Only a row stored in full is used in place. With 2 channels and 5 stored samples, row 2
    // starts at 4 and is copied as sample 4 and a zero. That copy lasts until the next call with
    // the same `past`.
    if (at + channels <= in.stored)
        return in.samples + at;
    for (size_t k = 0; k < channels; ++k)
        past[k] = at + k < in.stored ? in.samples[at + k] : 0.0f;
    return past.data();
}

// Text ids of the printed information block.
constexpr int kInfoHeading = 42000;
constexpr int kInfoFileName = 42001;
constexpr int kInfoChannels = 42002;
constexpr int kInfoDevice = 42003;
constexpr int kInfoChannelHeading = 42004;
constexpr int kInfoChannelNumber = 42005;
constexpr int kInfoWaveform = 42006;

} // namespace

AxisLimits AxisForRange(int range_code)
{
    const RangeSpan span = LookupRange(range_code);
    AxisLimits axis;
    axis.known = span.known;
    axis.y_max = static_cast<float>(span.maximum);
    axis.y_min = static_cast<float>(span.minimum);
    axis.unit_text = range_code < 100 ? text::kVolt : text::kMilliampere;
    return axis;
}

// A data_num of 500 and a wave_count of 3 ask for 1500 rows, but 2000 samples in 2 channels hold
// only 1000, so `rows` becomes 1000.
GraphFeed FeedForBuffer(int32_t data_num, float wave_count, int32_t period_count, int channels,
                        size_t samples)
{
    GraphFeed feed;
    const float product = static_cast<float>(data_num) * wave_count;
    // The cap comes before the cast because converting a float beyond the integer's range is
    // undefined. It also keeps `rows` within int32_t.
    int64_t rows =
        std::isfinite(product) && product > 0.0f ? static_cast<int64_t>(std::min(product, 2.0e9f)) : 0;
    if (channels > 0)
        rows = std::min<int64_t>(rows, static_cast<int64_t>(samples / static_cast<size_t>(channels)));
    else
        rows = 0;
    feed.rows = static_cast<int32_t>(rows);
    // With 4 rows `points` rises to 10 while `plot_points` stays 4; with no rows `plot_points` is
    // still 1, so it can serve as a divisor.
    feed.points = std::clamp(feed.rows, kMinPlotPoints, kMaxPlotPoints);
    feed.plot_points = std::max(1, std::min(feed.rows, kMaxPlotPoints));
    const float periods = static_cast<float>(period_count) * wave_count;
    // Zero passes through unchanged; the grid and label code treats it as having no time span.
    feed.periods = periods < 0.0f || !std::isfinite(periods) ? 1.0f : periods;
    return feed;
}

std::vector<int32_t> PlotRowIndices(int32_t rows)
{
    std::vector<int32_t> indices;
    if (rows <= 0)
        return indices;
    if (rows >= kMaxPlotPoints) {
        indices.reserve(kMaxPlotPoints + 1);
        // 2500 rows give 2.5 rows per point and so the indices 0, 2, 5, 7 and on to 2497.
        const float per_point = static_cast<float>(rows) / static_cast<float>(kMaxPlotPoints);
        for (int i = 0; i < kMaxPlotPoints; ++i)
            indices.push_back(std::min(static_cast<int32_t>(per_point * static_cast<float>(i)), rows - 1));
    } else {
        indices.reserve(static_cast<size_t>(rows) + 1);
        for (int32_t i = 0; i < rows; ++i)
            indices.push_back(i);
    }
    // The extra entry makes N + 1 rows. On the screen the first one restarts the plot and the N
    // steps after it reach the right edge.
    indices.push_back(0);
    return indices;
}

// At resolution 16 the limit is 256: a row starting with -300 is zeroed, one starting with exactly
// 256 is kept. A resolution of zero or less switches the rule off.
bool RowZeroed(float first_value, int resolution)
{
    if (resolution <= 0)
        return false;
    const float limit = static_cast<float>(resolution) * static_cast<float>(resolution);
    return std::fabs(first_value) > limit;
}

int TraceY(float value, float y_max, float y_min, int height)
{
    const float span = y_max - y_min;
    if (span == 0.0f || height <= 0)
        return 0;
    // y grows downwards from the maximum: with limits 10 and -10 and a height of 400, the value 5
    // gives 5 / 20 * 400 = 100.
    const float y = (y_max - value) / span * static_cast<float>(height);
    if (!(y >= 0.0f)) // below the top, or not a number
        return 0;
    // Compared as floats before the cast, since an infinite or huge y does not fit an int.
    if (y >= static_cast<float>(height))
        return height;
    return static_cast<int>(y);
}

// The frame runs one pixel outside the plot's edges, so lines drawn within the plot do not cover
// it. A 600 x 400 surface gives a plot 525 wide and 330 high. At 75 pixels across or fewer the
// width is no longer positive, and both PlotTraces and VerticalPositions then return early.
ScreenGeometry ScreenLayout(int width, int height)
{
    ScreenGeometry g;
    g.plot = {55, 20, width - 20, height - 50};
    g.frame_top[0] = {width - 19, 19};
    g.frame_top[1] = {54, 19};
    g.frame_top[2] = {54, height - 49};
    g.frame_bottom[0] = {54, height - 49};
    g.frame_bottom[1] = {width - 19, height - 49};
    g.frame_bottom[2] = {width - 19, 19};
    return g;
}

int LabelFont::Width(const std::string& text) const
{
    if (measure)
        return measure(text);
    return static_cast<int>(text.size()) * char_width;
}

std::string FormatLabel(double value, int decimals)
{
    // Whatever the locale: "." is the decimal separator.
    char buffer[400];
    // Even the largest double needs only 309 digits before the point, so with a sign, the point
    // and at most 20 decimals it fits the buffer.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                 std::clamp(decimals, 0, 20));
    // to_chars writes infinity and NaN as words without reporting an error, hence the separate
    // test.
    if (r.ec != std::errc() || !std::isfinite(value))
        return "0";
    // With one decimal, -0.04 arrives here as "-0.0" and leaves as "0.0", while -0.06 stays
    // "-0.1".
    std::string text(buffer, r.ptr);
    // A value just below zero rounds to "-0.0": zero has no sign.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// The decimals follow the period and not the time shown, so labels on one axis have equally many.
// At 50 Hz the period is 0.02 s, and half of it reads "0.01000".
std::string FormatTime(double seconds, double period)
{
    int decimals = 0;
    if (period < 0.1)
        decimals = 5;
    else if (period < 10)
        decimals = 3;
    else if (period < 100)
        decimals = 2;
    return FormatLabel(seconds, decimals);
}

std::vector<GLabel> ScreenLabels(int width, int height, const AxisLimits& axis, const std::string& unit,
                                 int32_t period_count, float wave_count, float frequency_hz,
                                 const LabelFont& font)
{
    // A negative or non-finite product becomes 0 periods, which leaves "0" as the only time label.
    const float periods = static_cast<float>(period_count) * wave_count;
    return ScreenLabelsFor(width, height, axis, unit,
                           std::isfinite(periods) && periods > 0.0f ? periods : 0.0f, frequency_hz, font);
}

std::vector<GLabel> ScreenLabelsFor(int width, int height, const AxisLimits& axis, const std::string& unit,
                                    float periods, float frequency_hz, const LabelFont& font)
{
    const ScreenGeometry g = ScreenLayout(width, height);
    std::vector<GLabel> labels;
    const int d = axis.decimals;
    // Centred on the plot's top and bottom edges and on its middle line.
    const int half = font.height / 2;
    // The same integer arithmetic as in GridLines for its fifth line, so the middle value stands
    // level with the major line.
    const int middle_y = g.plot.top + g.plot.height() * (kGraphDivisions / 2) / kGraphDivisions;
    labels.push_back({" " + FormatLabel(axis.y_max, d) + " ", {5, g.plot.top - half}});
    labels.push_back({FormatLabel(axis.y_min, d) + " ", {5, g.plot.bottom - half}});
    labels.push_back({FormatLabel((axis.y_min + axis.y_max) * 0.5f, d) + " ", {10, middle_y - half}});
    labels.push_back({"  [" + unit + "]", {5, 40}});
    labels.push_back({"[sec] ", {width - 40, height - 20}});
    // Not dense, so at most three labels come back: the start, one near the middle and the end.
    for (GLabel& l : TimeLabels(g.plot, periods, frequency_hz, height - 40, font, 0, width - 2, false))
        labels.push_back(std::move(l));
    return labels;
}

PeriodGrid PeriodGridFor(double pixels_per_period)
{
    PeriodGrid grid;
    if (!(pixels_per_period > 0.0) || !std::isfinite(pixels_per_period))
        return grid;
    double major = 1.0;
    // The factors 2, 2.5 and 2 repeat. At 4 pixels per period, 5 periods span only 20 pixels, so
    // the loop goes on to 10 periods with 40. The limit of 80 rounds ends it for tiny scales.
    for (int i = 0; major * pixels_per_period < kMinMajorSpacing && i < 80; ++i)
        major *= i % 3 == 1 ? 2.5 : 2.0; // 1, 2, 5, 10, 20, 50, ...
    // The finest whole division of the major step whose lines stay apart:
    // half periods only between whole periods.
    for (const int n : {10, 5, 4, 2}) {
        // Continuing with a major step of 10 at 4 pixels: a tenth is 1 period or 4 pixels, too
        // close; a fifth is 2 periods or 8 pixels, so the result is a step of 2 with every fifth
        // line major.
        const double step = major / n;
        const bool whole = step >= 1.0 && std::floor(step) == step;
        if ((whole || (major == 1.0 && step == 0.5)) && step * pixels_per_period >= kMinMinorSpacing)
            return {step, n};
    }
    // No division leaves enough room, so every line is a major one.
    return {major, 1};
}

int PeriodX(const GRect& plot, double at, float periods)
{
    // Zero, negative or NaN periods land on the left edge instead of reaching the division.
    // Otherwise 0.5 of 2 periods on a plot 525 wide from x 55 gives 131.25, cut to 131, so x is
    // 186.
    if (!(periods > 0.0f))
        return plot.left;
    return plot.left +
           static_cast<int>(static_cast<double>(plot.width()) * at / static_cast<double>(periods));
}

namespace {

struct GridPosition {
    double at = 0.0; // periods from the start
    bool major = false;
};

// The vertical lines inside the plot, left to right.
std::vector<GridPosition> VerticalPositions(const GRect& plot, float periods)
{
    std::vector<GridPosition> positions;
    if (plot.width() <= 0 || !(periods > 0.0f) || !std::isfinite(periods))
        return positions;
    const double pixels_per_period = static_cast<double>(plot.width()) / static_cast<double>(periods);
    const PeriodGrid grid = PeriodGridFor(pixels_per_period);
    if (!(grid.step * pixels_per_period >= kMinMinorSpacing))
        return positions; // periods beyond any step: no lines rather than a hatch
    // Starts at 1 and stops short of `periods`, as the plot's edges get no grid line. Multiplying
    // by j keeps rounding errors from adding up, and the spacing test above bounds the number of
    // lines by the plot's width.
    for (int64_t j = 1;; ++j) {
        const double at = static_cast<double>(j) * grid.step;
        if (!(at < static_cast<double>(periods)))
            break;
        positions.push_back({at, j % grid.per_major == 0});
    }
    return positions;
}

} // namespace

std::vector<GLine> GridLines(const GRect& plot, float periods)
{
    std::vector<GLine> lines;
    const int height = plot.height();
    for (int i = 1; i < kGraphDivisions; ++i) {
        // Multiplying before dividing keeps the rounding local: a height of 335 puts the first
        // lines at 33, 67 and 100, where a fixed step of 33 would drift further with each line.
        const int y = plot.top + height * i / kGraphDivisions;
        lines.push_back({{plot.left, y}, {plot.right, y}, i == kGraphDivisions / 2});
    }
    for (const GridPosition& p : VerticalPositions(plot, periods)) {
        const int x = PeriodX(plot, p.at, periods);
        lines.push_back({{x, plot.top}, {x, plot.bottom}, p.major});
    }
    return lines;
}

std::vector<GLabel> TimeLabels(const GRect& plot, float periods, float frequency_hz, int top,
                               const LabelFont& font, int left, int right, bool dense)
{
    // A frequency of zero or below gives a period of 0, which `has_span` then rejects.
    const double period = frequency_hz > 0.0f ? 1.0 / static_cast<double>(frequency_hz) : 0.0;
    const bool has_span = periods > 0.0f && std::isfinite(periods) && period > 0.0 && std::isfinite(period);
    // Centred on x, moved inside left..right.
    auto place = [&](std::string text, int x) {
        const int w = font.Width(text);
        // A text 40 wide centred on 580 with `right` at 598 moves from 560 to 558. If the text is
        // wider than the room, `left` wins and it may run past `right`.
        const int at = std::max(left, std::min(x - w / 2, right - w));
        return GLabel{std::move(text), {at, top}};
    };
    auto end_of = [&](const GLabel& l) { return l.at.x + font.Width(l.text); };
    const int gap = font.Width("0");

    std::vector<GLabel> labels;
    labels.push_back(place("0", plot.left));
    if (!has_span)
        return labels;
    const double total = static_cast<double>(periods) * period;
    // Built before the labels in between, because they must keep clear of it, but appended last so
    // that the list runs from left to right.
    GLabel last = place(FormatTime(total, period), plot.right);

    const std::vector<GridPosition> lines = VerticalPositions(plot, periods);
    std::vector<double> chosen;
    if (dense && !lines.empty()) {
        // The widest label decides how far apart labels must stand.
        const double pixels_per_period = static_cast<double>(plot.width()) / static_cast<double>(periods);
        const int widest = std::max(font.Width(last.text), font.Width(FormatTime(total / 2, period)));
        const double needed = static_cast<double>(widest + gap);
        const PeriodGrid grid = PeriodGridFor(pixels_per_period);
        // With 40 pixels per period and labels needing 56, half periods (20) and whole ones (40)
        // are too tight, so every second period gets a label, 80 pixels apart. Only multiples of
        // the major step are tried, which keeps each label on a grid line.
        double step = grid.step;
        if (step * pixels_per_period < needed) {
            step = grid.major();
            for (int i = 0; step * pixels_per_period < needed && i < 80; ++i)
                step *= i % 3 == 1 ? 2.5 : 2.0; // majors x 1, 2, 5, 10, ...
        }
        // The spacing test does not depend on j: it skips the loop altogether if even the widest
        // step tried was too narrow.
        for (int64_t j = 1; step * pixels_per_period >= needed; ++j) {
            const double at = static_cast<double>(j) * step;
            if (!(at < static_cast<double>(periods)))
                break;
            chosen.push_back(at);
        }
    } else if (!dense) {
        // The one line nearest the middle; the middle itself without lines.
        double best = static_cast<double>(periods) / 2;
        double distance = -1.0;
        for (const GridPosition& p : lines) {
            const double d = std::fabs(p.at - static_cast<double>(periods) / 2);
            // Strictly smaller, so the left of two equally near lines wins: for 2.5 periods with
            // half-period lines the middle is 1.25, and the line at 1 is kept over the one at 1.5.
            if (distance < 0.0 || d < distance) {
                distance = d;
                best = p.at;
            }
        }
        chosen.push_back(best);
    }
    for (const double at : chosen) {
        GLabel l = place(FormatTime(at * period, period), PeriodX(plot, at, periods));
        // Never over the label before it, nor over the end label.
        if (l.at.x < end_of(labels.back()) + gap || end_of(l) + gap > last.at.x)
            continue;
        labels.push_back(std::move(l));
    }
    // Only "0" needs checking, since the labels between were already kept clear of this one. On a
    // narrow plot the duration is dropped rather than drawn over "0".
    if (last.at.x >= end_of(labels.front()) + gap)
        labels.push_back(std::move(last));
    return labels;
}

TraceTarget ScreenTraceTarget(const GRect& plot, const GraphFeed& feed)
{
    TraceTarget t;
    t.width = plot.width();
    t.height = plot.height();
    t.x_step = static_cast<float>(t.width) / static_cast<float>(std::max(1, feed.plot_points));
    // Any x past the width makes PlotTraces restart on its first row, before a point has been
    // collected.
    t.x_start = static_cast<float>(t.width + 1);
    t.page = false;
    return t;
}

TraceTarget PageTraceTarget(const GRect& plot, const GraphFeed& feed)
{
    TraceTarget t;
    t.width = plot.width();
    t.height = plot.height();
    t.x_step = static_cast<float>(t.width) / static_cast<float>(std::max(1, feed.points));
    // Beyond the right edge, as on the screen: from the edge itself a step
    // below one unit (more points than units) would not restart the plot,
    // and the first row would draw a line down the right edge.
    t.x_start = static_cast<float>(t.width + 1);
    t.page = true;
    return t;
}

// Each row moves x on by x_step. When x passes the width, the collected polylines go to the sink,
// Restart is called and x returns to 1. With the targets built above, the first row already does
// this with nothing to hand over, so the sink gets Restart before its first Trace.
void PlotTraces(const TraceInput& input, const TraceTarget& target, TraceSink& sink)
{
    if (!HasSamples(input) || input.channels <= 0 || input.rows <= 0 || target.width <= 0 ||
        target.height <= 0)
        return;
    const int channels = input.channels;
    const bool codes = !input.code_spans.empty();
    // The board holds each code until the next sample: steps, also when dense.
    const bool steps = codes || input.points <= kStepOutlineMaxPoints;
    std::vector<int> last_y(static_cast<size_t>(channels), 0);
    std::vector<std::vector<GPoint>> traces(static_cast<size_t>(channels));
    std::vector<float> zeros(static_cast<size_t>(channels), 0.0f);
    std::vector<float> past(static_cast<size_t>(channels), 0.0f);

    auto flush = [&] {
        for (int k = 0; k < channels; ++k) {
            std::vector<GPoint>& t = traces[static_cast<size_t>(k)];
            // A single point makes no line and is dropped; the vector is cleared either way for
            // the next pass.
            if (t.size() >= 2)
                sink.Trace(k, t);
            t.clear();
        }
    };

    float x_sum = target.x_start;
    int x_pos = static_cast<int>(target.x_start);
    for (const int32_t row : PlotRowIndices(input.rows)) {
        const float* values = RowOf(input, row, past);
        // Channel 0 alone decides, but the whole row is replaced. In the codes view these zeros
        // still pass through DacCodeValue below.
        if (input.zero_rule && RowZeroed(values[0], input.resolution))
            values = zeros.data();

        int x_prev = x_pos;
        // The sum keeps its fraction and only the pixel is cut, so rounding does not build up: a
        // step of 2.625 gives 2, 5, 7, 10.
        x_sum += target.x_step;
        int x_new = static_cast<int>(x_sum);
        if (x_new > target.width) {
            flush();
            sink.Restart();
            x_prev = 0;
            x_new = 1;
            x_sum = 0.0f;
        }
        x_pos = x_new;

        for (int k = 0; k < channels; ++k) {
            float value = values[k];
            // Channels beyond the listed spans reuse them in turn: with 2 spans, channel 2 takes
            // the first.
            if (codes)
                value = static_cast<float>(
                    DacCodeValue(value, input.code_spans[static_cast<size_t>(k) % input.code_spans.size()],
                                 input.resolution));
            const int y = TraceY(value, input.y_max, input.y_min, target.height);
            int& prev_y = last_y[static_cast<size_t>(k)];
            // At the left edge the stored y may belong to the previous pass, so it is replaced and
            // the first segment runs level.
            if (x_new == 1)
                prev_y = y;
            if (target.page && x_prev == 0) {
                prev_y = y;
                continue;
            }
            std::vector<GPoint>& t = traces[static_cast<size_t>(k)];
            // A row usually starts where the last one ended, and that point is not repeated. It is
            // added when the trace is empty or the stored y was just replaced.
            if (t.empty() || t.back() != GPoint{x_prev, prev_y})
                t.push_back({x_prev, prev_y});
            // Level first, then upright: from (10, 40) to (15, 60) the corner (15, 40) goes in
            // between.
            if (steps)
                t.push_back({x_new, prev_y});
            t.push_back({x_new, y});
            prev_y = y;
        }
    }
    // Inside the loop only a restart hands traces over, so the last pass is still waiting here.
    flush();
}

// Returns `axis` unchanged when no zoom can be worked out: without samples, rows, channels or code
// spans, with no finite value, or with a range that is empty or upside down.
AxisLimits DacStepAxis(const TraceInput& input, const AxisLimits& axis)
{
    AxisLimits zoomed = axis;
    if (!HasSamples(input) || input.channels <= 0 || input.rows <= 0 || input.code_spans.empty() ||
        !(axis.y_max > axis.y_min))
        return zoomed;
    // An inverted extent, so the first finite value sets both ends. If none turns up, `high` stays
    // below `low` and the test after the loop catches it.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double lsb = 0.0;
    std::vector<float> past(static_cast<size_t>(input.channels), 0.0f);
    for (const int32_t row : PlotRowIndices(input.rows)) {
        const float* values = RowOf(input, row, past);
        for (int k = 0; k < input.channels; ++k) {
            const RangeSpan& span = input.code_spans[static_cast<size_t>(k) % input.code_spans.size()];
            const float raw = values[k];
            if (!std::isfinite(raw))
                continue;
            const double v = DacCodeValue(raw, span, input.resolution);
            low = std::min(low, v);
            high = std::max(high, v);
            // A span from -10 to 10 at resolution 16 gives 20 / 65536, about 0.000305. The largest
            // step among the channels is kept, so the room suits them all.
            lsb = std::max(lsb, (span.maximum - span.minimum) /
                                    std::ldexp(1.0, std::clamp(input.resolution, 1, 31)));
        }
    }
    if (!(high >= low))
        return zoomed;
    const double top = std::min<double>(axis.y_max, high + lsb);
    const double bottom = std::max<double>(axis.y_min, low - lsb);
    if (!(top > bottom))
        return zoomed;
    zoomed.y_max = static_cast<float>(top);
    zoomed.y_min = static_cast<float>(bottom);
    // Enough decimals for a tenth of the span to show.
    const double tenth = (top - bottom) / 10.0;
    // A span of 0.0009 has a tenth of 0.00009, whose negative logarithm of about 4.05 rounds up to
    // 5 decimals. A span of 20 would give 0 and is raised to 1.
    zoomed.decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(tenth))), 1, 6);
    return zoomed;
}

// The box ends where the rows below it need to begin, so the choice of notices has to be settled
// before the plot and its labels can be placed.
PageGeometry PageLayout(const PageInput& in)
{
    PageGeometry g;
    const GRect& page = in.page;
    g.header = {page.left, page.top, page.right, page.top + in.big_h};
    g.header_text = in.header;

    const int box_top = page.top + in.big_h + 5;
    const int middle = (box_top + page.bottom) / 2;
    auto fitted_for = [&](size_t notes) {
        const int rows = in.channels + static_cast<int>(notes);
        // For a page from 0 to 1000 with heights 20 and 10, 2 channels and no notices, this is
        // 1000 - 60 - 70 - 25 - 22 - 14 = 809, below the middle at 512, so the box ends at 809.
        return page.bottom - 3 * in.big_h - 7 * in.small_h - box_top - rows * (in.small_h + 1) - 14;
    };
    // A row per channel's notice while they fit below a graph of half the
    // page; else a row per kind.
    const bool details =
        in.notices.size() <= in.notice_summary.size() || fitted_for(in.notices.size()) >= middle;
    const std::vector<std::string>& notices = details ? in.notices : in.notice_summary;
    const int fitted = fitted_for(notices.size());
    // However many rows follow, the box does not end above the middle.
    const int box_bottom = std::max(fitted, middle);
    g.box = {page.left, box_top, page.right, box_bottom};
    g.plot = {page.left + 20, box_top + 20, page.right - 55, box_bottom - 20};

    // Value labels down the left side, one per horizontal line, the plot's
    // edges included. The values follow the range (ten divisions of its
    // span), so they match the grid for every range, not only for a span of 20.
    const float span = in.y_max - in.y_min;
    for (int i = 0; i <= kGraphDivisions; ++i) {
        const double value = static_cast<double>(in.y_max) - static_cast<double>(span) * i / kGraphDivisions;
        char text[64];
        // Four significant digits; a value within 1e-9 of zero prints as 0, so a rounding
        // remainder does not appear as a tiny number with an exponent.
        const auto r = std::to_chars(text, text + sizeof text, std::fabs(value) < 1e-9 ? 0.0 : value,
                                     std::chars_format::general, 4);
        g.y_labels.push_back({std::string(text, r.ptr),
                              {g.plot.left - 3, g.plot.top + g.plot.height() * i / kGraphDivisions}});
    }

    // Time labels below the plot at its grid lines, within the box.
    LabelFont small;
    small.measure = in.small_measure;
    small.char_width = in.small_w;
    small.height = in.small_h;
    g.x_labels = TimeLabels(g.plot, in.periods, in.frequency_hz, g.plot.bottom + 3, small, g.box.left + 1,
                            g.box.right - 1, true);

    // Information block.
    g.column_width = page.width() / 4;
    int y = box_bottom + in.big_h + 1; // a blank line first
    // heading and row both write at the shared `y` and then move it down, so the order of the
    // calls below is the order on the page.
    auto heading = [&](int id) {
        g.info.push_back({true, false, LoadText(id), "", y});
        y += in.big_h + 1;
    };
    auto row = [&](std::string label, std::string value) {
        g.info.push_back({false, false, std::move(label), std::move(value), y});
        y += in.small_h + 1;
    };
    heading(kInfoHeading);
    row(LoadText(kInfoFileName), in.file_name);
    row(LoadText(kInfoChannels), Format("%d", in.channels));
    row(LoadText(kInfoDevice), in.device);
    heading(kInfoChannelHeading);
    row(LoadText(kInfoChannelNumber), LoadText(kInfoWaveform));
    // fitted_for reserved in.channels rows for this loop, so channel_rows is expected to hold that
    // many.
    for (const auto& [channel, waveform] : in.channel_rows)
        row(Format("channel %d", channel), Format("%d", waveform));
    // The list whose length went into `fitted`, so the room reserved matches the rows written.
    for (const std::string& notice : notices) {
        g.info.push_back({false, true, notice, "", y});
        y += in.small_h + 1;
    }

    // Placed from the page's bottom edge and not from `y`, so it stays put whatever the block
    // above holds.
    g.footer = {page.left, page.bottom - in.small_h, page.right, page.bottom};
    g.footer_text = Format("- %d -", 1);
    return g;
}

std::string PrintHeader(int year, int month, int day, int hour, int minute, int second)
{
    return Format("%04d/%02d/%02d %02d:%02d:%02d Print Out", year, month, day, hour, minute, second);
}

int MarginUnits(int units, double millimetres)
{
    if (!(millimetres > 0.0))
        return 0;
    // 2000 units across 200 mm are 10 per millimetre, so the margin is 200 units.
    return static_cast<int>(units * 20.0 / millimetres);
}

std::vector<GLabel> ChannelNameLabels(int height, int channels, float first_table_value)
{
    std::vector<GLabel> labels;
    // Written as a negated range so that NaN, too, yields no labels.
    if (channels < 1 || !(first_table_value >= -50.0f && first_table_value <= 50.0f))
        return labels;
    // One share more than there are channels leaves space below the last label: a height of 300
    // with 2 channels gives 100 and labels at y 100 and 200.
    const int a = height / (channels + 1);
    for (int k = 0; k < channels; ++k)
        labels.push_back({Format("CH:%d ", k), {2, a * (k + 1)}});
    return labels;
}

} // namespace orvane
