/*
 * Keeps the channel labels in an off-screen pixmap and copies it to the widget. Updates, resizes
 * and paints all lead to Draw, which repaints the pixmap only if the labels differ from those it
 * last drew.
 */
#include "ui/view/channel_name_view.h"

#include <QPainter>
#include <QResizeEvent>

#include "ui/view/graph_render.h"

namespace orvane {

ChannelNameView::ChannelNameView(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers the whole widget itself, in black or with the pixmap, so Qt need not clear
    // it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName("ChannelNameView");
}

ChannelNameView::~ChannelNameView() = default;

void ChannelNameView::OnUpdate(uint32_t)
{
    Redraw();
}

void ChannelNameView::Redraw()
{
    // A hidden view draws when it is painted.
    if (isVisible())
        Draw();
    update();
}

void ChannelNameView::Draw()
{
    if (surface_.isNull() || !Document())
        return;
    const QSize size = surface_.deviceIndependentSize().toSize();
    std::vector<GLabel> names = ChannelNamesOf(size, Document()->Records());
    if (drawn_valid_ && names == drawn_)
        return;
    QPainter painter(&surface_);
    PaintChannelNames(painter, size, names);
    drawn_ = std::move(names);
    drawn_valid_ = true;
}

void ChannelNameView::resizeEvent(QResizeEvent* event)
{
    // Drawn in the widget's own units, at the screen's full pixel density.
    const QSize size = event->size();
    const qreal ratio = devicePixelRatioF();
    surface_ = size.isEmpty() ? QPixmap() : QPixmap(size * ratio);
    // The new pixmap holds no labels yet, so Draw must paint even if the names are unchanged.
    drawn_valid_ = false;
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
