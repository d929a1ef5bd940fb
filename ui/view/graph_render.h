// Painting of the graph, the printed page and the channel names with QPainter,
// shared by the views, the printing paths and the command-line renderers.
#pragma once

#include <functional>
#include <string>

#include <QDateTime>
#include <QSize>
#include <QString>

#include "model/document.h"
#include "ui/view/graph_geometry.h"

class QImage;
class QPageLayout;
class QPainter;
class QPrinter;

namespace orvane {

// The graph state of one view: limits, unit and the buffer shape, taken from
// the document by Configure and kept between paints.
class GraphRenderer {
  public:
    // Takes the limits from channel 0's range and the shape of the buffer.
    // False when the range is unknown (the limits are then both 0).
    bool Configure(const DocumentRecords& doc);

    // Paints the whole graph into a surface of `size`. `zero_rule` is the
    // screen paint's row-zeroing rule (not used by the graph feed).
    void PaintScreen(QPainter& painter, QSize size, const DocumentRecords& doc, bool zero_rule) const;

    // Paints the one-page printout. `page_px` is the paper in device pixels at
    // `device_dpi`, `paper_mm` its size in millimetres; logical units are
    // screen pixels at `screen_dpi`.
    struct PageDevice {
        QSize page_px;
        double device_dpi = 1200.0;
        QSizeF paper_mm{210.0, 297.0};
        double screen_dpi = 96.0;
    };
    void PaintPage(QPainter& painter, const PageDevice& device, const DocumentRecords& doc,
                   const QString& title, const QDateTime& now) const;
    // The page geometry PaintPage uses, in logical units; `small_measure`
    // gives the advance of a text in the small font (else small_w a
    // character).
    PageGeometry PageFor(const PageDevice& device, const DocumentRecords& doc, const QString& title,
                         const QDateTime& now, int big_h, int small_h, int small_w = 6,
                         std::function<int(const std::string&)> small_measure = {}) const;

    // The DAC-steps view: each channel drawn as the codes the board outputs
    // at the device's resolution, on an axis zoomed in on them (screen and
    // page alike). Off by default.
    void SetDacSteps(bool on) { dac_steps_ = on; }
    bool DacSteps() const { return dac_steps_; }

    const AxisLimits& Axis() const { return axis_; }
    const GraphFeed& Feed() const { return feed_; }
    QString UnitText() const;

  private:
    AxisLimits axis_;
    GraphFeed feed_;
    bool dac_steps_ = false;
};

// The channel names of a surface of `size`, and their painting.
std::vector<GLabel> ChannelNamesOf(QSize size, const DocumentRecords& doc);
void PaintChannelNames(QPainter& painter, QSize size, const std::vector<GLabel>& names);

// The page of a printer or PDF writer as PaintPage sees it: the full paper of
// `layout` (the painter's origin at the paper's corner) at `dpi`.
GraphRenderer::PageDevice PageDeviceFor(const QPageLayout& layout, int dpi);

// The graph as the view draws it after RefreshGraph, as an image of `size`.
// `range_known` (optional) tells whether channel 0's range has a span.
QImage RenderGraphImage(const DocumentRecords& doc, QSize size, bool* range_known = nullptr);
// The printed page as a one-page PDF (A4 portrait) at `path`; an existing
// file is replaced only once the new one is complete. False when it cannot
// be written.
bool WritePagePdf(const DocumentRecords& doc, const QString& title, const QString& path,
                  const QDateTime& now);
// Pixels per inch of the screen (96 when there is none).
double ScreenDpi();

// The printer settings shared by every print job of the program (the printer
// set-up command edits the same object).
QPrinter& SharedPrinter();

// A channel or pen colour (0x00BBGGRR) as a Qt colour.
QColor ColorOf(uint32_t bbggrr);

} // namespace orvane
