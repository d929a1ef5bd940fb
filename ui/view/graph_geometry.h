// Geometry and label maths of the waveform graph, on screen and on the printed
// page, kept apart from the painting so it can be checked without a display.
// Coordinates are integer pixels (on the page: logical units of one screen
// pixel), origin top left; text positions are the top left of the text cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/settings.h"
#include "model/texts.h"

namespace orvane {

inline constexpr int kGraphDivisions = 10;  // horizontal grid divisions
inline constexpr int kMaxPlotPoints = 1000; // rows sampled for one plot
inline constexpr int kMinPlotPoints = 10;
inline constexpr int kStepOutlineMaxPoints = 200; // up to here traces are drawn as steps

// Colours as 0x00BBGGRR.
inline constexpr uint32_t kGraphBackground = 0x000000;
inline constexpr uint32_t kGraphFrame = 0xFFFFFF;
inline constexpr uint32_t kGridMinor = 0x808080;
inline constexpr uint32_t kGridMajor = 0xA9A9A9;
inline constexpr uint32_t kGraphLabel = 0xFFFFFF;

struct GPoint {
    int x = 0;
    int y = 0;
    bool operator==(const GPoint&) const = default;
};

struct GRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const GRect&) const = default;
};

struct GLine {
    GPoint from;
    GPoint to;
    bool major = false;
    bool operator==(const GLine&) const = default;
};

struct GLabel {
    std::string text;
    GPoint at;
    bool operator==(const GLabel&) const = default;
};

// Vertical axis from the range code of channel 0. An unknown code gives limits
// of 0 and `known` false (the caller warns).
struct AxisLimits {
    float y_max = 10.0f;
    float y_min = -10.0f;
    int unit_text = text::kVolt; // "V" below range code 100, else text::kMilliampere "mA"
    bool known = true;
    int decimals = 1; // of the value labels: more when zoomed in on a few codes
};
AxisLimits AxisForRange(int range_code);

// What the graph shows of one output buffer.
struct GraphFeed {
    int32_t rows = 0;     // rows the plot reads, R = data_num x wave_count
    int points = 1000;    // rows clamped to 10..1000: step or straight outline
    int plot_points = 1;  // N = min(R, 1000): the x step divides by it
    float periods = 1.0f; // signal periods across the plot
};
// `samples` (the buffer's length, OutputBuffer::Length()) and `channels`
// bound the rows to what the buffer really holds, so a wave count that a
// refused build left behind never reads past its end.
GraphFeed FeedForBuffer(int32_t data_num, float wave_count, int32_t period_count, int channels,
                        size_t samples);

// Row indices plotted: 1000 sampled rows when R >= 1000, else every row, and
// row 0 once more to close the period at the right edge.
std::vector<int32_t> PlotRowIndices(int32_t rows);

// The screen's row-zeroing rule: a row whose first value is larger in
// magnitude than resolution squared is plotted as zeros.
bool RowZeroed(float first_value, int resolution);

// y of a value inside a plot of `height`, clamped to 0..height; all traces sit
// on the top edge when the limits coincide.
int TraceY(float value, float y_max, float y_min, int height);

// Screen: plot frame (two polylines of three points), plot area, labels, grid.
struct ScreenGeometry {
    GRect plot;             // 55..W-20 x 20..H-50
    GPoint frame_top[3];    // (W-19,19) (54,19) (54,H-49)
    GPoint frame_bottom[3]; // (54,H-49) (W-19,H-49) (W-19,19)
};
ScreenGeometry ScreenLayout(int width, int height);

// The font a set of labels is drawn in: the advance of a text and the height
// of its cell. Without a measure a character counts `char_width` units.
struct LabelFont {
    std::function<int(const std::string&)> measure;
    int char_width = 7;
    int height = 13;
    int Width(const std::string& text) const;
};

// A value label of `decimals` decimals, "%.*f"; never "-0.0" for a value
// that rounds to zero.
std::string FormatLabel(double value, int decimals);

// Labels of the screen graph; `unit` is the unit text ("V" or "mA"). The
// value labels stand centred on their lines (top, middle, bottom of the
// plot); the time labels centred on vertical grid lines, "0" at the left edge
// of the plot and the whole duration at its right edge, all inside the
// surface.
std::vector<GLabel> ScreenLabels(int width, int height, const AxisLimits& axis, const std::string& unit,
                                 int32_t period_count, float wave_count, float frequency_hz,
                                 const LabelFont& font = {});
// The same for a plot of `periods` periods (the grid's).
std::vector<GLabel> ScreenLabelsFor(int width, int height, const AxisLimits& axis, const std::string& unit,
                                    float periods, float frequency_hz, const LabelFont& font);

// The vertical grid: a line every `step` periods (0.5: half periods), every
// `per_major`-th of them major. Major lines stand at least kMinMajorSpacing
// apart, in steps of 1, 2, 5, 10, 20, ... periods; the lines between them at
// least kMinMinorSpacing apart, or none. Wide periods keep half-period lines
// and major whole periods.
inline constexpr double kMinMajorSpacing = 24.0; // pixels
inline constexpr double kMinMinorSpacing = 6.0;
struct PeriodGrid {
    double step = 0.5;
    int per_major = 2;
    double major() const { return step * per_major; }
};
PeriodGrid PeriodGridFor(double pixels_per_period);

// Grid inside `plot`: 9 horizontal lines (the fifth major) and the vertical
// lines of PeriodGridFor.
std::vector<GLine> GridLines(const GRect& plot, float periods);
// x of the point `at` periods into a plot of `periods` periods: where the
// grid line stands and its label is centred.
int PeriodX(const GRect& plot, double at, float periods);

// Time labels along the bottom of `plot`, their tops at `top`: "0" at the
// left edge, the duration (periods x 1 / frequency_hz) at the right edge and
// between them grid lines with their times, centred on the line and moved
// only as far as needed to stay within `left` .. `right`. `dense`: every
// line (or every major line, or every 2nd, 5th, ... one) whose labels keep a
// character apart; else only the line nearest the middle.
std::vector<GLabel> TimeLabels(const GRect& plot, float periods, float frequency_hz, int top,
                               const LabelFont& font, int left, int right, bool dense);
// A time in seconds as the labels show it, by the period p: below 0.1
// "%.5f", below 10 "%.3f", below 100 "%.2f", else "%.0f".
std::string FormatTime(double seconds, double period);

// The trace plotter. Points are relative to the plot's top left; the sink gets
// one continuous polyline per channel between restarts.
class TraceSink {
  public:
    virtual ~TraceSink() = default;
    // The plot restarts at its left edge (screen: the background is redrawn).
    virtual void Restart() = 0;
    virtual void Trace(int channel, const std::vector<GPoint>& points) = 0;
};

struct TraceInput {
    const float* samples = nullptr;
    // Samples stored at `samples`: the buffer's samples past them are zeros
    // (its used extent is stored, not its capacity).
    size_t stored = SIZE_MAX;
    int channels = 0;
    int32_t rows = 0;
    float y_max = 10.0f;
    float y_min = -10.0f;
    int points = 1000;      // step outlines up to 200
    bool zero_rule = false; // screen paint only
    int resolution = 16;
    // The DAC-steps view: per channel the range whose codes are drawn (each
    // value as the code the board outputs, held until the next row); empty
    // for the plain view.
    std::vector<RangeSpan> code_spans;
};
// The vertical axis of the DAC-steps view: the extent of the codes that the
// plotted rows output, one LSB of room on either side, within the range of
// `axis`; decimals enough to tell the limits apart.
AxisLimits DacStepAxis(const TraceInput& input, const AxisLimits& axis);

struct TraceTarget {
    int width = 0;
    int height = 0;
    float x_step = 1.0f;
    float x_start = 0.0f; // beyond `width`, so that the first row restarts
    bool page = false;    // printed page: the first row after a restart only sets the y
};
// Screen: x step (W-75)/N, start beyond the plot. Page: plot width / points,
// start beyond the plot as well.
TraceTarget ScreenTraceTarget(const GRect& plot, const GraphFeed& feed);
TraceTarget PageTraceTarget(const GRect& plot, const GraphFeed& feed);

void PlotTraces(const TraceInput& input, const TraceTarget& target, TraceSink& sink);

// The printed page, in logical units; `page` is the area inside the margins.
struct PageInfoRow {
    bool heading = false; // large font across the page
    bool wide = false;    // small font across the page (a notice)
    std::string label;    // column 1 (headings: the whole row)
    std::string value;    // column 2
    int y = 0;            // top of the row
};
struct PageInput {
    GRect page;
    int big_h = 20;                                       // height of a blank in the large font
    int small_h = 10;                                     // and in the small font
    int small_w = 6;                                      // width of a digit in the small font
    std::function<int(const std::string&)> small_measure; // advance of a text (else small_w a character)
    int channels = 1;
    float y_max = 10.0f;
    float y_min = -10.0f;
    float periods = 1.0f;
    float frequency_hz = 1.0f;
    std::string header; // the time stamp line
    std::string file_name;
    std::string device;                            // "%s %s" of devname_name and devname
    std::vector<std::pair<int, int>> channel_rows; // channel field, waveform
    std::vector<std::string> notices;              // what the board will not play as set, a row each
    std::vector<std::string> notice_summary;       // the same in a row per kind, where those do not fit
};
struct PageGeometry {
    GRect header; // right-aligned text
    std::string header_text;
    GRect box;
    GRect plot;
    std::vector<GLabel> y_labels; // right-aligned to their x, vertically centred on y (their line)
    std::vector<GLabel> x_labels; // top left of the text, centred on their line
    std::vector<PageInfoRow> info;
    int column_width = 0; // a quarter of the page width
    GRect footer;         // centred text
    std::string footer_text;
};
PageGeometry PageLayout(const PageInput& input);

// "%04d/%02d/%02d %02d:%02d:%02d Print Out"
std::string PrintHeader(int year, int month, int day, int hour, int minute, int second);

// Margin of 20 mm on one side, in logical units: `units` across `millimetres`.
int MarginUnits(int units, double millimetres);

// The channel-name view: "CH:%d " labels at (2, a x (k + 1)), a = H / (channels + 1),
// shown only when channel 0's table starts within -50..50.
std::vector<GLabel> ChannelNameLabels(int height, int channels, float first_table_value);

} // namespace orvane
