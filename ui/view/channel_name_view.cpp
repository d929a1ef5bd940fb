#include "ui/view/channel_name_view.h"

#include <QPainter>
#include <QResizeEvent>

#include "ui/view/graph_render.h"

namespace orvane {

ChannelNameView::ChannelNameView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName("ChannelNameView");
}

ChannelNameView::~ChannelNameView() = default;

void ChannelNameView::OnUpdate(CView*)
{
    Redraw();
}

void ChannelNameView::Redraw()
{
    Draw();
    update();
}

void ChannelNameView::Draw()
{
    if (surface_.isNull() || !Document())
        return;
    QPainter painter(&surface_);
    PaintChannelNames(painter, surface_.deviceIndependentSize().toSize(), *Document());
}

void ChannelNameView::resizeEvent(QResizeEvent* event)
{
    // Drawn in the widget's own units, at the screen's full pixel density.
    const QSize size = event->size();
    const qreal ratio = devicePixelRatioF();
    surface_ = size.isEmpty() ? QPixmap() : QPixmap(size * ratio);
    if (!surface_.isNull()) {
        surface_.setDevicePixelRatio(ratio);
        surface_.fill(Qt::black);
    }
    Draw();
}

void ChannelNameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (surface_.isNull() || !Document()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    Draw();
    painter.drawPixmap(0, 0, surface_);
}

} // namespace orvane
