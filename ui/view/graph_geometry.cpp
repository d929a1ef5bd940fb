#include "ui/view/graph_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/settings.h"
#include "model/texts.h"

namespace orvane {
namespace {

template <typename... Args> std::string Format(const char* format, Args... args)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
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

GraphFeed FeedForBuffer(int32_t data_num, float wave_count, int32_t period_count, int channels,
                        size_t samples)
{
    GraphFeed feed;
    const float product = static_cast<float>(data_num) * wave_count;
    int64_t rows =
        std::isfinite(product) && product > 0.0f ? static_cast<int64_t>(std::min(product, 2.0e9f)) : 0;
    if (channels > 0)
        rows = std::min<int64_t>(rows, static_cast<int64_t>(samples / static_cast<size_t>(channels)));
    else
        rows = 0;
    feed.rows = static_cast<int32_t>(rows);
    feed.points = std::clamp(feed.rows, kMinPlotPoints, kMaxPlotPoints);
    feed.plot_points = std::max(1, std::min(feed.rows, kMaxPlotPoints));
    const float periods = static_cast<float>(period_count) * wave_count;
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
        const float per_point = static_cast<float>(rows) / static_cast<float>(kMaxPlotPoints);
        for (int i = 0; i < kMaxPlotPoints; ++i)
            indices.push_back(std::min(static_cast<int32_t>(per_point * static_cast<float>(i)), rows - 1));
    } else {
        indices.reserve(static_cast<size_t>(rows) + 1);
        for (int32_t i = 0; i < rows; ++i)
            indices.push_back(i);
    }
    indices.push_back(0);
    return indices;
}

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
    const float y = (y_max - value) / span * static_cast<float>(height);
    if (!(y >= 0.0f)) // below the top, or not a number
        return 0;
    if (y >= static_cast<float>(height))
        return height;
    return static_cast<int>(y);
}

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

std::vector<GLabel> ScreenLabels(int width, int height, const AxisLimits& axis, const std::string& unit,
                                 int32_t period_count, float wave_count, float frequency_hz)
{
    std::vector<GLabel> labels;
    const int d = axis.decimals;
    labels.push_back({Format(" %.*f ", d, static_cast<double>(axis.y_max)), {5, 20}});
    labels.push_back({Format("%.*f ", d, static_cast<double>(axis.y_min)), {5, height - 60}});
    labels.push_back({Format("%.*f ", d, static_cast<double>((axis.y_min + axis.y_max) * 0.5f)),
                      {10, (height - 70) / 2 + 10}});
    labels.push_back({"  [" + unit + "]", {5, 40}});
    labels.push_back({"0", {55, height - 40}});
    labels.push_back({"[sec] ", {width - 40, height - 20}});

    const double total = static_cast<double>(static_cast<float>(period_count) * wave_count) / frequency_hz;
    const double period = 1.0 / frequency_hz;
    const char* middle = "%.0f ";
    const char* end = "%.0f";
    if (period < 0.1) {
        middle = "%.5f ";
        end = "%.5f";
    } else if (period < 10) {
        middle = "%.3f ";
        end = "%.3f";
    } else if (period < 100) {
        middle = "%.2f ";
        end = "%.2f";
    }
    const int plot_width = width - 75;
    const bool short_period = period < 0.1;
    labels.push_back({Format(middle, total / 2), {plot_width / 2 + (short_period ? 35 : 45), height - 40}});
    labels.push_back({Format(end, total), {short_period ? width - 60 : width - 40, height - 40}});
    return labels;
}

std::vector<GLine> GridLines(const GRect& plot, float periods)
{
    std::vector<GLine> lines;
    const int width = plot.width();
    const int height = plot.height();
    for (int i = 1; i < kGraphDivisions; ++i) {
        const int y = plot.top + height * i / kGraphDivisions;
        lines.push_back({{plot.left, y}, {plot.right, y}, i == kGraphDivisions / 2});
    }
    if (width <= 0 || !(periods > 0.0f))
        return lines;

    // Every half period while the lines stay apart; else only the whole
    // periods; else every k-th whole period (k = 2, 5, 10, 20, ...), so that
    // many periods never turn the grid into a hatch.
    const double halves = 2.0 * static_cast<double>(periods);
    if (static_cast<double>(width) / halves >= kMinGridSpacing) {
        for (int i = 1; i < halves; ++i) {
            const int x = plot.left + static_cast<int>(static_cast<double>(width) * i / halves);
            lines.push_back({{x, plot.top}, {x, plot.bottom}, i % 2 == 0});
        }
        return lines;
    }
    const double per_period = static_cast<double>(width) / static_cast<double>(periods);
    const double k = GridPeriodStep(per_period);
    for (double p = k; p < static_cast<double>(periods); p += k) {
        const int x =
            plot.left + static_cast<int>(static_cast<double>(width) * p / static_cast<double>(periods));
        lines.push_back({{x, plot.top}, {x, plot.bottom}, true});
    }
    return lines;
}

double GridPeriodStep(double pixels_per_period)
{
    if (!(pixels_per_period > 0.0))
        return 1.0;
    double k = 1.0;
    for (int i = 0; k * pixels_per_period < kMinGridSpacing && i < 60; ++i)
        k *= i % 3 == 1 ? 2.5 : 2.0; // 1, 2, 5, 10, 20, 50, ...
    return k;
}

TraceTarget ScreenTraceTarget(const GRect& plot, const GraphFeed& feed)
{
    TraceTarget t;
    t.width = plot.width();
    t.height = plot.height();
    t.x_step = static_cast<float>(t.width) / static_cast<float>(std::max(1, feed.plot_points));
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
    t.x_start = static_cast<float>(t.width);
    t.page = true;
    return t;
}

void PlotTraces(const TraceInput& input, const TraceTarget& target, TraceSink& sink)
{
    if (!input.samples || input.channels <= 0 || input.rows <= 0 || target.width <= 0 || target.height <= 0)
        return;
    const int channels = input.channels;
    const bool codes = !input.code_spans.empty();
    // The board holds each code until the next sample: steps, also when dense.
    const bool steps = codes || input.points <= kStepOutlineMaxPoints;
    std::vector<int> last_y(static_cast<size_t>(channels), 0);
    std::vector<std::vector<GPoint>> traces(static_cast<size_t>(channels));
    std::vector<float> zeros(static_cast<size_t>(channels), 0.0f);

    auto flush = [&] {
        for (int k = 0; k < channels; ++k) {
            std::vector<GPoint>& t = traces[static_cast<size_t>(k)];
            if (t.size() >= 2)
                sink.Trace(k, t);
            t.clear();
        }
    };

    float x_sum = target.x_start;
    int x_pos = static_cast<int>(target.x_start);
    for (const int32_t row : PlotRowIndices(input.rows)) {
        const float* values = input.samples + static_cast<size_t>(row) * static_cast<size_t>(channels);
        if (input.zero_rule && RowZeroed(values[0], input.resolution))
            values = zeros.data();

        int x_prev = x_pos;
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
            if (codes)
                value = static_cast<float>(
                    DacCodeValue(value, input.code_spans[static_cast<size_t>(k) % input.code_spans.size()],
                                 input.resolution));
            const int y = TraceY(value, input.y_max, input.y_min, target.height);
            int& prev_y = last_y[static_cast<size_t>(k)];
            if (x_new == 1)
                prev_y = y;
            if (target.page && x_prev == 0) {
                prev_y = y;
                continue;
            }
            std::vector<GPoint>& t = traces[static_cast<size_t>(k)];
            if (t.empty() || t.back() != GPoint{x_prev, prev_y})
                t.push_back({x_prev, prev_y});
            if (steps)
                t.push_back({x_new, prev_y});
            t.push_back({x_new, y});
            prev_y = y;
        }
    }
    flush();
}

AxisLimits DacStepAxis(const TraceInput& input, const AxisLimits& axis)
{
    AxisLimits zoomed = axis;
    if (!input.samples || input.channels <= 0 || input.rows <= 0 || input.code_spans.empty() ||
        !(axis.y_max > axis.y_min))
        return zoomed;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double lsb = 0.0;
    for (const int32_t row : PlotRowIndices(input.rows))
        for (int k = 0; k < input.channels; ++k) {
            const RangeSpan& span = input.code_spans[static_cast<size_t>(k) % input.code_spans.size()];
            const float raw = input.samples[static_cast<size_t>(row) * static_cast<size_t>(input.channels) +
                                            static_cast<size_t>(k)];
            if (!std::isfinite(raw))
                continue;
            const double v = DacCodeValue(raw, span, input.resolution);
            low = std::min(low, v);
            high = std::max(high, v);
            lsb = std::max(lsb, (span.maximum - span.minimum) /
                                    std::ldexp(1.0, std::clamp(input.resolution, 1, 31)));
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
    zoomed.decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(tenth))), 1, 6);
    return zoomed;
}

PageGeometry PageLayout(const PageInput& in)
{
    PageGeometry g;
    const GRect& page = in.page;
    g.header = {page.left, page.top, page.right, page.top + in.big_h};
    g.header_text = in.header;

    const int box_top = page.top + in.big_h + 5;
    const int fitted =
        page.bottom - 3 * in.big_h - 7 * in.small_h - box_top - in.channels * (in.small_h + 1) - 14;
    const int middle = (box_top + page.bottom) / 2;
    const int box_bottom = std::max(fitted, middle);
    g.box = {page.left, box_top, page.right, box_bottom};
    g.plot = {page.left + 20, box_top + 20, page.right - 55, box_bottom - 20};

    // Value labels down the left side, one per grid line. The values follow
    // the range (ten divisions of its span), so they match the grid for every
    // range, not only for a span of 20.
    const int y_spacing = (g.box.height() - 50) / kGraphDivisions;
    const float span = in.y_max - in.y_min;
    for (int i = 0; i <= kGraphDivisions; ++i) {
        const double value = static_cast<double>(in.y_max) - static_cast<double>(span) * i / kGraphDivisions;
        g.y_labels.push_back({Format("%.4g", std::fabs(value) < 1e-9 ? 0.0 : value),
                              {g.plot.left - 3, g.plot.top + i * y_spacing}});
    }

    // Time labels along the bottom at every whole period.
    const int label_top = g.plot.bottom + 3;
    g.x_labels.push_back({"0", {g.plot.left, label_top}});
    if (in.periods > 0.0f && std::isfinite(in.periods)) {
        const int x_spacing =
            static_cast<int>(std::floor((g.box.width() - 75) / static_cast<double>(in.periods)));
        const double period = 1.0 / static_cast<double>(in.frequency_hz);
        // Each label stays at its period; one that would run into the label
        // before it is left out (the text's trailing blank is the gap).
        int free_from = g.plot.left + in.small_w;
        if (x_spacing >= 1)
            for (int i = 1; i < in.periods; ++i) {
                const int x = g.plot.left + i * x_spacing;
                if (x < free_from)
                    continue;
                std::string text = Format("%.3f ", i * period);
                free_from = x + static_cast<int>(text.size()) * in.small_w;
                g.x_labels.push_back({std::move(text), {x, label_top}});
            }
    }

    // Information block.
    g.column_width = page.width() / 4;
    int y = box_bottom + in.big_h + 1; // a blank line first
    auto heading = [&](int id) {
        g.info.push_back({true, LoadText(id), "", y});
        y += in.big_h + 1;
    };
    auto row = [&](std::string label, std::string value) {
        g.info.push_back({false, std::move(label), std::move(value), y});
        y += in.small_h + 1;
    };
    heading(kInfoHeading);
    row(LoadText(kInfoFileName), in.file_name);
    row(LoadText(kInfoChannels), Format("%d", in.channels));
    row(LoadText(kInfoDevice), in.device);
    heading(kInfoChannelHeading);
    row(LoadText(kInfoChannelNumber), LoadText(kInfoWaveform));
    for (const auto& [channel, waveform] : in.channel_rows)
        row(Format("channel %d", channel), Format("%d", waveform));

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
    return static_cast<int>(units * 20.0 / millimetres);
}

std::vector<GLabel> ChannelNameLabels(int height, int channels, float first_table_value)
{
    std::vector<GLabel> labels;
    if (channels < 1 || !(first_table_value >= -50.0f && first_table_value <= 50.0f))
        return labels;
    const int a = height / (channels + 1);
    for (int k = 0; k < channels; ++k)
        labels.push_back({Format("CH:%d ", k), {2, a * (k + 1)}});
    return labels;
}

} // namespace orvane
