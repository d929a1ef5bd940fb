/*
 * Turns a document's sample buffer into a picture: onto a widget or image for the screen, onto a
 * single printed or PDF page, and as a strip of channel names. Configure stores the axis and the
 * buffer shape; the paints then read the document again, so Configure has to run before the first
 * of them and its points and periods stay in force until the next. Geometry, labels and trace
 * points come from the layout functions, while the code here measures text, picks pens and draws.
 * PlotTraces hands the points to a sink, which either strokes lines through the painter or writes
 * straight into image pixels. In the DAC-steps view the axis is zoomed on a local copy, the same
 * way for labels and traces, so that they agree.
 */
#include "ui/view/graph_render.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygon>
#include <QPrinter>
#include <QSaveFile>
#include <QTransform>

#include <QScreen>
#include <cmath>

#include "model/settings.h"
#include "model/texts.h"
#include "synthesis/fidelity.h"

namespace orvane {
namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

Qt::PenStyle PenStyleOf(int16_t style)
{
    // Values outside 1 to 4, negative ones included, fall through to a solid line.
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

QPen ChannelPen(int channel)
{
    const PenEntry& e = PenTable::pen(channel);
    // The width is held to at least 1 because Qt treats a pen of width 0 as cosmetic: it would
    // stay one device pixel wide under the page's scaling and come out as a hairline on paper.
    QPen pen(ColorOf(e.color), std::max<int16_t>(e.width, 1), PenStyleOf(e.style));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void DrawGrid(QPainter& painter, const GRect& plot, float periods)
{
    const QPen minor(ColorOf(kGridMinor), 1, Qt::DotLine);
    const QPen major(ColorOf(kGridMajor), 2, Qt::SolidLine);
    for (const GLine& l : GridLines(plot, periods)) {
        // The pen is set for each line, as major and minor lines may come in any order; the
        // painter is left with whichever pen was used last, so callers set their own afterwards.
        painter.setPen(l.major ? major : minor);
        painter.drawLine(l.from.x, l.from.y, l.to.x, l.to.y);
    }
}

// Text whose cell has its top left at `at`, as the labels are laid out.
void DrawTextAt(QPainter& painter, const GPoint& at, const QString& text)
{
    // Qt places text by its baseline, so the font's ascent is added to the top: a cell at y 100
    // with an ascent of 9 has its baseline at 109. The ascent is that of the painter's current
    // font, which must be the one the labels were laid out with.
    painter.drawText(QPoint(at.x, at.y + painter.fontMetrics().ascent()), text);
}

// Draws the traces as polylines offset by the plot's top left.
class PainterSink : public TraceSink {
  public:
    // Keeps a reference to the painter, which must outlive the sink. An empty `restart` is allowed
    // and leaves what is already painted in place.
    PainterSink(QPainter& painter, GPoint origin, std::function<void()> restart)
        : painter_(painter), origin_(origin), restart_(std::move(restart))
    {
    }
    void Restart() override
    {
        if (restart_)
            restart_();
    }
    void Trace(int channel, const std::vector<GPoint>& points) override
    {
        // Separate segments: a wide polyline of a thousand points is stroked
        // as one self-crossing outline, many times slower to fill.
        // Where the buffer is denser than the plot, several points share a
        // column: its first, lowest, highest and last point draw the same.
        columns_.clear();
        // Each pass takes one run of neighbouring points with equal x, from i to j. Only adjacent
        // points are merged, so a trace that comes back to a column later keeps its order.
        for (size_t i = 0; i < points.size();) {
            size_t j = i;
            int low = points[i].y;
            int high = low;
            while (j + 1 < points.size() && points[j + 1].x == points[i].x) {
                ++j;
                low = std::min(low, points[j].y);
                high = std::max(high, points[j].y);
            }
            columns_.push_back(points[i]);
            // With three or more points the extremes go in between the first and the last, in the
            // order that follows the run's direction. y grows downwards, so for y values 5, 9, 2,
            // 4 the last lies above the first and the column becomes 5, 9, 2, 4: the highest y
            // first, then the lowest.
            if (j > i + 1) {
                const bool rising = points[j].y < points[i].y;
                columns_.push_back({points[i].x, rising ? high : low});
                columns_.push_back({points[i].x, rising ? low : high});
            }
            // A run of one point has already been stored as its first point; adding it again would
            // make a segment of no length.
            if (j > i)
                columns_.push_back(points[j]);
            i = j + 1;
        }
        lines_.clear();
        lines_.reserve(columns_.size());
        // Starting at 1 makes n points into n - 1 segments, and none for an empty or single-point
        // trace. The last point of one column joins the first of the next, so the trace has no
        // gaps.
        for (size_t i = 1; i < columns_.size(); ++i)
            lines_.emplace_back(origin_.x + columns_[i - 1].x, origin_.y + columns_[i - 1].y,
                                origin_.x + columns_[i].x, origin_.y + columns_[i].y);
        painter_.setPen(ChannelPen(channel));
        painter_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
    }

  private:
    QPainter& painter_;
    GPoint origin_;
    std::function<void()> restart_;
    std::vector<GPoint> columns_;
    std::vector<QLine> lines_;
};

// Draws the traces straight into the pixels of a 32-bit image: each segment
// as a run of the pen's width per pixel column (or row, for steep segments),
// which is what a non-antialiased wide pen gives on a raster, without the
// general stroker's cost per segment. The painter's transform must be a pure
// scale and shift (the surface's pixel ratio).
class RasterSink : public TraceSink {
  public:
    // The image must outlive the sink, and its buffer must stay where it is, because the pixel
    // pointer, stride and size are read once at construction. `to_device` has to be a transform
    // that Target accepted, since Trace uses just its scale and shift.
    RasterSink(QImage& image, const QTransform& to_device, GPoint origin, std::function<void()> restart)
        : image_(image), to_device_(to_device), origin_(origin), restart_(std::move(restart))
    {
    }
    // Whether `painter` paints a surface this sink can draw on directly.
    static QImage* Target(QPainter& painter)
    {
        // A null result sends the caller to the painter-based sink. The device type is checked
        // before the cast, as a widget, printer or PDF writer is not a QImage.
        QPaintDevice* device = painter.device();
        if (!device || device->devType() != QInternal::Image)
            return nullptr;
        auto* image = static_cast<QImage*>(device);
        const QImage::Format f = image->format();
        // In these three formats a pixel is one 32-bit QRgb, which is what the drawing writes. Any
        // other format would need its colours converted.
        if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied &&
            f != QImage::Format_ARGB32)
            return nullptr;
        // The device transform also contains the pixel ratio of the surface, which the painter's
        // world transform alone leaves out. Rotation, shear and mirroring are refused because
        // Trace maps x and y separately and scales the pen width by m11.
        const QTransform t = painter.deviceTransform();
        if (t.type() > QTransform::TxScale || t.m11() <= 0.0 || t.m22() <= 0.0)
            return nullptr;
        return image;
    }
    void Restart() override
    {
        if (restart_)
            restart_();
    }
    void Trace(int channel, const std::vector<GPoint>& points) override
    {
        const PenEntry& e = PenTable::pen(channel);
        // rgb() gives full alpha, so the same value is valid with and without premultiplication,
        // and pixels can be overwritten without blending.
        const QRgb colour = ColorOf(e.color).rgb();
        const double sx = to_device_.m11();
        const double sy = to_device_.m22();
        // The pen width follows the horizontal scale and stays at least one pixel: width 1 at a
        // ratio of 1.5 rounds to 2, and at 0.25 it would round to 0 and vanish.
        const int width = std::max(1, static_cast<int>(std::lround(std::max<int>(e.width, 1) * sx)));
        // Maps a plot point to an image pixel. Rounding comes after the scaling, so at a ratio of
        // 2 with no shift, an origin of 10 and a point at 5 give pixel 30.
        auto device = [&](const GPoint& p) {
            return QPoint(static_cast<int>(std::lround((origin_.x + p.x) * sx + to_device_.dx())),
                          static_cast<int>(std::lround((origin_.y + p.y) * sy + to_device_.dy())));
        };
        QPoint from = device(points.front());
        for (size_t i = 1; i < points.size(); ++i) {
            const QPoint to = device(points[i]);
            // Both ends of a segment are painted, so neighbours share a pixel run. As the colour
            // is opaque, painting it twice leaves no mark and the joint has no gap.
            Segment(from, to, width, colour);
            from = to;
        }
    }

  private:
    // A run of the pen's width across the segment's main direction at every
    // step along it (integer steps, as a raster line is walked); the width is
    // centred on the line as Qt centres a wide pen.
    void Segment(QPoint a, QPoint b, int width, QRgb colour)
    {
        // Pixels before the centre line: a width of 3 covers y - 1 to y + 1, an even width of 2
        // covers y - 1 and y.
        const int before = width / 2;
        int dx = b.x() - a.x();
        int dy = b.y() - a.y();
        // Stepping along the longer axis gives every step a run and leaves no holes. Equal points
        // come here too, with both differences 0, and paint a single run.
        if (std::abs(dx) >= std::abs(dy)) {
            // Swapping the ends lets the loop count upwards. Both differences change sign with the
            // swap, so the slope stays the same.
            if (dx < 0) {
                std::swap(a, b);
                dx = -dx;
                dy = -dy;
            }
            const int step = dy < 0 ? -1 : 1;
            const int ady = std::abs(dy);
            int y = a.y();
            // Integer error walk, starting at half the length so that the steps are centred. From
            // (0,0) to (4,1) the error runs 2, 1, 0, then -1 after x = 2, so y becomes 1 from x =
            // 3 on and the walk ends exactly on the last point.
            int error = dx / 2;
            for (int x = a.x(); x <= b.x(); ++x) {
                Column(x, y - before, y - before + width, colour);
                error -= ady;
                if (error < 0) {
                    y += step;
                    error += dx;
                }
            }
        } else {
            if (dy < 0) {
                std::swap(a, b);
                dx = -dx;
                dy = -dy;
            }
            if (dx == 0) { // the common steep case: a vertical edge
                for (int x = a.x() - before; x < a.x() - before + width; ++x)
                    Column(x, a.y(), b.y() + 1, colour);
                return;
            }
            // The same walk with the axes exchanged: y advances by one each time and x moves when
            // the error goes below 0. dy is above 0 here, as the steep case requires it to exceed
            // the horizontal distance.
            const int step = dx < 0 ? -1 : 1;
            const int adx = std::abs(dx);
            int x = a.x();
            int error = dy / 2;
            for (int y = a.y(); y <= b.y(); ++y) {
                Row(y, x - before, x - before + width, colour);
                error -= adx;
                if (error < 0) {
                    x += step;
                    error += dy;
                }
            }
        }
    }
    // Fills rows y0 up to but not including y1. Clipping to the image here lets Segment pass runs
    // that stick out at an edge; a run wholly outside ends up with y0 >= y1 and writes nothing.
    void Column(int x, int y0, int y1, QRgb colour)
    {
        if (x < 0 || x >= width_)
            return;
        y0 = std::max(y0, 0);
        y1 = std::min(y1, height_);
        QRgb* p = bits_ + static_cast<qsizetype>(y0) * stride_ + x;
        for (int y = y0; y < y1; ++y, p += stride_)
            *p = colour;
    }
    // The counterpart along a row, with x1 excluded and the same clipping.
    void Row(int y, int x0, int x1, QRgb colour)
    {
        if (y < 0 || y >= height_)
            return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width_);
        QRgb* p = bits_ + static_cast<qsizetype>(y) * stride_;
        for (int x = x0; x < x1; ++x)
            p[x] = colour;
    }

    // Must stay declared before the members below, because their initialisers read it and members
    // are initialised in declaration order.
    QImage& image_;
    QRgb* bits_ = reinterpret_cast<QRgb*>(image_.bits());
    // Counted in pixels, not bytes, since it is added to a QRgb pointer: 4 bytes to a pixel.
    qsizetype stride_ = image_.bytesPerLine() / 4;
    int width_ = image_.width();
    int height_ = image_.height();
    QTransform to_device_;
    GPoint origin_;
    std::function<void()> restart_;
};

TraceInput TracesOf(const DocumentRecords& doc, const GraphFeed& feed, const AxisLimits& axis, bool dac_steps)
{
    TraceInput in;
    if (dac_steps) {
        // Each channel on its own range; one the table does not know is drawn
        // on the axis' limits.
        const GenerationSettings& s = doc.settings;
        const int channels = std::max<int>(0, s.channels);
        // One span is stored per channel, even when the channel list is shorter than the channel
        // count, so that index k in code_spans is channel k.
        for (int k = 0; k < channels; ++k) {
            RangeSpan span = k < static_cast<int>(s.channel_list.size())
                                 ? LookupRange(s.channel_list[static_cast<size_t>(k)].range)
                                 : RangeSpan{};
            if (!span.known)
                span = {true, axis.y_max, axis.y_min};
            in.code_spans.push_back(span);
        }
    }
    // Points into the document's buffer without copying it. The result must be used before the
    // document's samples change or go away.
    in.samples = doc.output.samples.data();
    in.stored = doc.output.samples.size();
    in.channels = doc.settings.channels;
    // A buffer that could not be built for this set-up has no traces to show.
    in.rows = doc.output.built ? feed.rows : 0;
    in.y_max = axis.y_max;
    in.y_min = axis.y_min;
    in.points = feed.points;
    in.resolution = doc.settings.resolution;
    return in;
}

// The traces with the axis they are drawn on: the DAC-steps view zooms in on
// the codes the rows output.
TraceInput TracesOn(const DocumentRecords& doc, const GraphFeed& feed, AxisLimits& axis, bool dac_steps)
{
    // `axis` is read and then overwritten. The spans are filled from the limits as passed in,
    // before the zoom, so callers pass a copy of their stored axis; handing in the stored one
    // would let each paint zoom in on the previous zoom.
    TraceInput in = TracesOf(doc, feed, axis, dac_steps);
    if (dac_steps) {
        axis = DacStepAxis(in, axis);
        in.y_max = axis.y_max;
        in.y_min = axis.y_min;
    }
    return in;
}

// The rows the buffer holds now (a paint reads the current buffer).
GraphFeed CurrentFeed(const DocumentRecords& doc, const GraphFeed& configured)
{
    // The row shape follows the document as it is now, but points and periods are kept from
    // Configure, so the time grid does not shift when the buffer changes between two calls of it.
    GraphFeed now = FeedForBuffer(doc.settings.data_num, doc.output.wave_count, doc.output.period_count,
                                  doc.settings.channels, doc.output.Length());
    now.points = configured.points;
    now.periods = configured.periods;
    return now;
}

} // namespace

QColor ColorOf(uint32_t bbggrr)
{
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored and the colour is opaque.
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

bool GraphRenderer::Configure(const DocumentRecords& doc)
{
    const GenerationSettings& s = doc.settings;
    // Without channels, -1 is looked up instead of a range, and the unit text is set to volts
    // below so that UnitText still has a text to load.
    axis_ = AxisForRange(s.channel_list.empty() ? -1 : s.channel_list.front().range);
    if (s.channel_list.empty())
        axis_.unit_text = text::kVolt;
    // The feed is stored whether or not the range is known, so painting can go ahead after a false
    // result.
    feed_ = FeedForBuffer(s.data_num, doc.output.wave_count, doc.output.period_count, s.channels,
                          doc.output.Length());
    return axis_.known;
}

QString GraphRenderer::UnitText() const
{
    return Q(LoadText(axis_.unit_text));
}

void GraphRenderer::PaintScreen(QPainter& painter, QSize size, const DocumentRecords& doc,
                                bool zero_rule) const
{
    const int w = size.width();
    const int h = size.height();
    const ScreenGeometry g = ScreenLayout(w, h);
    const GraphFeed feed = CurrentFeed(doc, feed_);
    AxisLimits axis = axis_;
    // Has to come before the labels are made: it may zoom `axis`, and the labels must show the
    // limits the traces are drawn on.
    TraceInput in = TracesOn(doc, feed, axis, dac_steps_);
    // Taken from the font the painter arrives with, which is also the one the labels are drawn in.
    // The measuring function refers to this object, so it must live as long as `font` is used.
    const QFontMetrics metrics = painter.fontMetrics();
    LabelFont font;
    font.measure = [&metrics](const std::string& text) { return metrics.horizontalAdvance(Q(text)); };
    font.height = metrics.height();
    // The periods of the grid, so that the time labels stand on its lines.
    const std::vector<GLabel> labels =
        ScreenLabelsFor(w, h, axis, UnitText().toStdString(), feed.periods, doc.settings.frequency_hz, font);

    auto background = [&] {
        painter.fillRect(0, 0, w, h, ColorOf(kGraphBackground));
        QPen frame(ColorOf(kGraphFrame), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        painter.setPen(frame);
        painter.drawPolyline(
            QPolygon({QPoint(g.frame_top[0].x, g.frame_top[0].y), QPoint(g.frame_top[1].x, g.frame_top[1].y),
                      QPoint(g.frame_top[2].x, g.frame_top[2].y)}));
        painter.drawPolyline(QPolygon({QPoint(g.frame_bottom[0].x, g.frame_bottom[0].y),
                                       QPoint(g.frame_bottom[1].x, g.frame_bottom[1].y),
                                       QPoint(g.frame_bottom[2].x, g.frame_bottom[2].y)}));
        painter.setPen(ColorOf(kGraphLabel));
        // Label text fills its own cell, covering any part of the frame behind it. The mode is
        // switched back before the grid, because an opaque background would also fill the gaps of
        // the dotted lines.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(ColorOf(kGraphBackground));
        for (const GLabel& l : labels)
            DrawTextAt(painter, l.at, Q(l.text));
        painter.setBackgroundMode(Qt::TransparentMode);
        DrawGrid(painter, g.plot, feed.periods);
    };

    // The first plotted row restarts the plot, which draws the background:
    // drawn before as well, it would be drawn twice. Drawn at the end when
    // no row restarted it (nothing to plot).
    bool drawn = false;
    // Repaints the entire surface, so a trace drawn before this call is wiped out.
    auto restart = [&] {
        background();
        drawn = true;
    };
    in.zero_rule = zero_rule;
    if (QImage* image = RasterSink::Target(painter)) {
        RasterSink sink(*image, painter.deviceTransform(), {g.plot.left, g.plot.top}, restart);
        PlotTraces(in, ScreenTraceTarget(g.plot, feed), sink);
    } else {
        PainterSink sink(painter, {g.plot.left, g.plot.top}, restart);
        PlotTraces(in, ScreenTraceTarget(g.plot, feed), sink);
    }
    if (!drawn)
        background();
}

PageGeometry GraphRenderer::PageFor(const PageDevice& device, const DocumentRecords& doc,
                                    const QString& title, const QDateTime& now, int big_h, int small_h,
                                    int small_w, std::function<int(const std::string&)> small_measure) const
{
    // From device pixels to logical units: 96 / 1200 is 0.08, so a page 9921 pixels wide becomes
    // 793 units, the fraction being cut off.
    const double to_units = device.screen_dpi / device.device_dpi;
    const int width = static_cast<int>(device.page_px.width() * to_units);
    const int height = static_cast<int>(device.page_px.height() * to_units);
    const int margin_x = MarginUnits(width, device.paper_mm.width());
    const int margin_y = MarginUnits(height, device.paper_mm.height());

    const GenerationSettings& s = doc.settings;
    PageInput in;
    in.page = {margin_x, margin_y, width - margin_x, height - margin_y};
    in.big_h = big_h;
    in.small_h = small_h;
    in.small_w = small_w;
    in.small_measure = std::move(small_measure);
    in.channels = s.channels;
    AxisLimits axis = axis_;
    // Called for its effect on `axis` alone; the traces are dropped. PaintPage repeats the same
    // step before plotting, which keeps the printed y labels in line with the traces.
    TracesOn(doc, CurrentFeed(doc, feed_), axis, dac_steps_);
    in.y_max = axis.y_max;
    in.y_min = axis.y_min;
    in.periods = feed_.periods;
    in.frequency_hz = s.frequency_hz;
    const QDate d = now.date();
    const QTime t = now.time();
    in.header = PrintHeader(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    in.file_name = title.toStdString();
    in.device = s.devname_name + " " + s.devname;
    // Bounded by both the channel count and the list: 4 channels with 2 list entries give 2 rows,
    // and a negative count gives none.
    const int rows = std::clamp<int>(s.channels, 0, static_cast<int>(s.channel_list.size()));
    for (int k = 0; k < rows; ++k)
        in.channel_rows.emplace_back(s.channel_list[static_cast<size_t>(k)].channel,
                                     s.channel_list[static_cast<size_t>(k)].waveform);
    const std::vector<FidelityNotice> notices = FidelityNotices(s, doc.output);
    for (const FidelityNotice& n : notices)
        in.notices.push_back(FidelityText(n, Language()));
    in.notice_summary = FidelitySummary(notices, Language());
    return PageLayout(in);
}

void GraphRenderer::PaintPage(QPainter& painter, const PageDevice& device, const DocumentRecords& doc,
                              const QString& title, const QDateTime& now) const
{
    painter.save();
    // Logical units of one screen pixel, so the page looks as large on paper
    // as the graph on the screen.
    const double scale = device.device_dpi / device.screen_dpi;
    painter.scale(scale, scale);

    QFont big;
    // Sizes are in pixels, meaning logical units here, and grow with the scale above. Point sizes
    // would already depend on the device's resolution and be scaled a second time.
    big.setPixelSize(20);
    big.setWeight(QFont::Normal);
    QFont small;
    small.setPixelSize(10);
    small.setWeight(QFont::Normal);
    // Each font is set on the painter before it is measured, so that the metrics belong to this
    // device and match the text drawn later.
    painter.setFont(big);
    const int big_h = painter.fontMetrics().height();
    painter.setFont(small);
    const int small_h = painter.fontMetrics().height();
    const QFontMetrics small_metrics = painter.fontMetrics();
    const int small_w = small_metrics.horizontalAdvance(QLatin1Char('0'));

    const PageGeometry g =
        PageFor(device, doc, title, now, big_h, small_h, small_w, [&small_metrics](const std::string& text) {
            return small_metrics.horizontalAdvance(Q(text));
        });
    auto rect = [](const GRect& r) { return QRect(r.left, r.top, r.width(), r.height()); };

    painter.setFont(big);
    painter.setPen(Qt::black);
    painter.drawText(rect(g.header), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, Q(g.header_text));

    const QPen frame(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect(g.box));
    painter.drawRect(rect(g.plot));

    painter.setFont(small);
    for (const GLabel& l : g.y_labels)
        painter.drawText(QRect(g.box.left - 60, l.at.y - small_h / 2, 60 + l.at.x - g.box.left, small_h),
                         Qt::AlignRight | Qt::AlignVCenter, Q(l.text));
    for (const GLabel& l : g.x_labels)
        DrawTextAt(painter, l.at, Q(l.text));

    DrawGrid(painter, g.plot, feed_.periods);

    const GraphFeed feed = CurrentFeed(doc, feed_);
    // No restart action: the header, frames, labels and grid are already on the page and must not
    // be painted over.
    PainterSink sink(painter, {g.plot.left, g.plot.top}, nullptr);
    AxisLimits axis = axis_;
    PlotTraces(TracesOn(doc, feed, axis, dac_steps_), PageTraceTarget(g.plot, feed), sink);

    // The grid and the traces have left their own pens on the painter.
    painter.setPen(Qt::black);
    for (const PageInfoRow& row : g.info) {
        if (row.heading) {
            painter.setFont(big);
            painter.drawText(QRect(g.box.left, row.y, g.box.width(), big_h), Qt::AlignLeft | Qt::AlignTop,
                             Q(row.label));
        } else if (row.wide) {
            painter.setFont(small);
            painter.drawText(QRect(g.box.left, row.y, g.box.width(), small_h), Qt::AlignLeft | Qt::AlignTop,
                             Q(row.label));
        } else {
            painter.setFont(small);
            painter.drawText(QRect(g.box.left, row.y, g.column_width, small_h), Qt::AlignLeft | Qt::AlignTop,
                             Q(row.label));
            // The value starts one column in and may spread over three columns, so longer texts
            // have room.
            painter.drawText(QRect(g.box.left + g.column_width, row.y, g.column_width * 3, small_h),
                             Qt::AlignLeft | Qt::AlignTop, Q(row.value));
        }
    }
    painter.setFont(small);
    painter.drawText(rect(g.footer), Qt::AlignHCenter | Qt::AlignBottom, Q(g.footer_text));
    painter.restore();
}

std::vector<GLabel> ChannelNamesOf(QSize size, const DocumentRecords& doc)
{
    const GenerationSettings& s = doc.settings;
    if (s.channel_list.empty())
        return {};
    return ChannelNameLabels(size.height(), s.channels, doc.output.TableEntry(0, 0));
}

void PaintChannelNames(QPainter& painter, QSize size, const std::vector<GLabel>& labels)
{
    // Done even without labels, so that names from an earlier paint disappear.
    painter.fillRect(0, 0, size.width(), size.height(), ColorOf(kGraphBackground));
    if (labels.empty())
        return;
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(ColorOf(kGraphBackground));
    for (size_t k = 0; k < labels.size(); ++k) {
        // The pen is chosen by position in the list, so the labels must be in channel order for a
        // name to match its trace's colour.
        painter.setPen(ColorOf(PenTable::pen(static_cast<int>(k)).color));
        DrawTextAt(painter, labels[k].at, Q(labels[k].text));
    }
    painter.setBackgroundMode(Qt::TransparentMode);
}

GraphRenderer::PageDevice PageDeviceFor(const QPageLayout& layout, int dpi)
{
    GraphRenderer::PageDevice d;
    // A resolution of 0 or less would make the page scale meaningless or divide by zero, so 1200
    // stands in for it.
    d.device_dpi = dpi > 0 ? dpi : 1200;
    // The full sheet is taken rather than the printable area, in pixels and in millimetres alike,
    // because PageFor works out its own margins from the two.
    d.page_px = layout.fullRectPixels(static_cast<int>(d.device_dpi)).size();
    d.paper_mm = layout.fullRect(QPageLayout::Millimeter).size();
    d.screen_dpi = ScreenDpi();
    return d;
}

QImage RenderGraphImage(const DocumentRecords& doc, QSize size, bool* range_known)
{
    // A 32-bit format that RasterSink accepts, so the traces are written straight into the pixels.
    QImage image(size, QImage::Format_RGB32);
    // An empty size or a failed allocation gives a null image, which cannot be painted.
    // `range_known` is left untouched in that case.
    if (image.isNull())
        return image;
    GraphRenderer renderer;
    const bool known = renderer.Configure(doc);
    if (range_known)
        *range_known = known;
    QPainter painter(&image);
    renderer.PaintScreen(painter, size, doc, false);
    return image;
}

bool WritePagePdf(const DocumentRecords& doc, const QString& title, const QString& path, const QDateTime& now)
{
    // Data goes to a temporary file until commit. Each early return below destroys `file`
    // uncommitted, which discards the partial output and keeps an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The inner scope ends the writer and the painter before commit closes the file they write
        // to.
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        // Zero margins put the painter's origin at the corner of the paper, which is what the
        // full-sheet page device assumes.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(title);
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        GraphRenderer renderer;
        renderer.Configure(doc);
        renderer.PaintPage(painter, PageDeviceFor(writer.pageLayout(), writer.resolution()), doc, title, now);
        painter.end();
    }
    return file.commit();
}

double ScreenDpi()
{
    // Works without a GUI application object or a screen, as when rendering from the command line;
    // each missing piece, or a DPI that is not positive, leads to the fallback.
    if (qGuiApp)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            if (screen->logicalDotsPerInchX() > 0)
                return screen->logicalDotsPerInchX();
    return 96.0;
}

QPrinter& SharedPrinter()
{
    // Never destroyed: a printer outliving the application object would tear
    // down its print engine after the platform plugins are gone.
    static QPrinter* const printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

} // namespace orvane
