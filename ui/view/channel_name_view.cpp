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
    PaintChannelNames(painter, surface_.size(), *Document());
}

void ChannelNameView::resizeEvent(QResizeEvent* event)
{
    const QSize size = event->size();
    surface_ = size.isEmpty() ? QPixmap() : QPixmap(size);
    if (!surface_.isNull())
        surface_.fill(Qt::black);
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
