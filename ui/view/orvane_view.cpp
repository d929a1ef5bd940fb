/*
 * Keeps the graph in an off-screen image that paintEvent copies to the widget, and prints the same
 * records as one page. RefreshGraph draws into that image at once and marks it fresh, while
 * OnUpdate and a resize only clear the mark, leaving the drawing to the next paint. All three
 * print commands end in PrintTo.
 */
#include "ui/view/orvane_view.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResizeEvent>

#include "model/texts.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"
#include "ui/view/channel_name_view.h"

namespace orvane {

COrvaneView::COrvaneView(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the background, so paintEvent has to cover the whole widget itself, with
    // black when there is nothing to draw.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName("COrvaneView");
}

COrvaneView::~COrvaneView() = default;

void COrvaneView::RefreshGraph()
{
    COrvaneDoc* doc = Document();
    if (!doc)
        return;
    // A refused range only warns; the drawing below still runs.
    if (!renderer_.Configure(doc->Records()))
        ShowMessageBox(this, Text(text::kRangeForOutput), AppTitle(), BoxIcon::kWarning);
    if (names_)
        names_->Redraw();
    if (surface_.isNull())
        return;
    // A hidden window (an automation client's) is painted when it is shown;
    // drawing it now would cost every method call a redraw nobody sees.
    if (!isVisible()) {
        fresh_ = false;
        return;
    }
    {
        QPainter painter(&surface_);
        renderer_.PaintScreen(painter, surface_.deviceIndependentSize().toSize(), doc->Records(), false);
    }
    // Spares the paint that follows from drawing the same graph twice.
    fresh_ = true;
    update();
}

void COrvaneView::SetDacSteps(bool on)
{
    if (renderer_.DacSteps() == on)
        return;
    renderer_.SetDacSteps(on);
    RefreshGraph();
}

void COrvaneView::OnInitialUpdate()
{
    update();
}

void COrvaneView::OnUpdate(uint32_t)
{
    if (!Document())
        return;
    fresh_ = false;
    update();
}

void COrvaneView::resizeEvent(QResizeEvent* event)
{
    // Drawn in the widget's own units, at the screen's full pixel density.
    const QSize size = event->size();
    const qreal ratio = devicePixelRatioF();
    // A 300 by 200 widget at ratio 1.5 gets 450 by 300 pixels, and deviceIndependentSize later
    // gives 300 by 200 back to the renderer. An empty size leaves a null image, which the drawing
    // code tests for.
    surface_ = size.isEmpty() ? QImage() : QImage(size * ratio, QImage::Format_RGB32);
    if (!surface_.isNull()) {
        surface_.setDevicePixelRatio(ratio);
        surface_.fill(Qt::black);
    }
    fresh_ = false;
}

void COrvaneView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    COrvaneDoc* doc = Document();
    if (!doc || surface_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (!fresh_) {
        QPainter surface(&surface_);
        renderer_.PaintScreen(surface, surface_.deviceIndependentSize().toSize(), doc->Records(), true);
    }
    // The mark serves one paint only: a later expose with no RefreshGraph before it draws the
    // records anew.
    fresh_ = false;
    painter.drawImage(0, 0, surface_);
}

void COrvaneView::contextMenuEvent(QContextMenuEvent* event)
{
    // The graph has no context menu of its own.
    event->accept();
}

void COrvaneView::PrintTo(QPrinter& printer)
{
    COrvaneDoc* doc = Document();
    if (!doc)
        return;
    // Puts the painter's origin at the paper's corner instead of the printable area's.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    renderer_.PaintPage(painter, PageDeviceFor(printer.pageLayout(), printer.resolution()), doc->Records(),
                        doc->Title(), QDateTime::currentDateTime());
    painter.end();
}

void COrvaneView::FilePrint()
{
    QPrinter& printer = SharedPrinter();
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, 1);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    PrintTo(printer);
}

void COrvaneView::FilePrintDirect()
{
    PrintTo(SharedPrinter());
}

void COrvaneView::FilePrintPreview()
{
    QPrintPreviewDialog dialog(&SharedPrinter(), this);
    // The preview can ask for the page more than once, and each request draws it again from the
    // current records and time.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintTo(*printer); });
    RunModal(dialog);
}

} // namespace orvane
