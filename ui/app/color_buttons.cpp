/*
 * Paints two kinds of push button by hand: the face is filled from a packed colour value, then an
 * icon or text goes on top. Colours are converted at paint time, so a changed colour field shows
 * at the next repaint. SetIcon and SetFace call repaint() rather than update(), so on a visible
 * button the new face is drawn before they return.
 */
#include "ui/app/color_buttons.h"

#include <QPainter>

namespace orvane {

QColor FromBgr(uint32_t bgr)
{
    // Red sits in the low byte: the default face 0xFFFF00 gives red 0, green 255 and blue 255,
    // which is cyan.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

namespace {
constexpr int kIconSize = 32;
}

SetColorBmpButton::SetColorBmpButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);
}

void SetColorBmpButton::SetIcon(const QIcon& icon)
{
    // The same icon again draws the same face.
    if (icon.cacheKey() == icon_.cacheKey())
        return;
    icon_ = icon;
    repaint();
}

QSize SetColorBmpButton::sizeHint() const
{
    return {kIconSize + 2, kIconSize + 2};
}

void SetColorBmpButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FromBgr(face_colour));
    if (!icon_.isNull())
        icon_.paint(&p, QRect(0, 0, kIconSize, kIconSize), Qt::AlignLeft | Qt::AlignTop,
                    isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // Keyboard users still need to see where the focus is.
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        // One pixel comes off the right and bottom because drawRect with a 1-pixel pen covers one
        // pixel more than the rectangle's size.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

SetColorButton::SetColorButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void SetColorButton::SetFace(uint32_t bgr)
{
    face_colour = bgr;
    repaint();
}

void SetColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FromBgr(face_colour));
    if (thin_border) {
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.setPen(FromBgr(text_colour));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (!isEnabled()) {
        p.setPen(FromBgr(disabled_text_colour));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

} // namespace orvane
