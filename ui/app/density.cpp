/*
 * Converts between the layout's physical pixels and Qt's device-independent units, and gives the
 * density relative to 96 dpi. One override, shared by the whole program, replaces the screen's
 * figures in both calculations.
 */
#include "ui/app/density.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace orvane {
namespace {

double g_dpi_override = 0.0;

const QScreen* ScreenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

double PixelRatio(const QWidget* widget)
{
    // A forced density also fixes the ratio at 1: with 144 dpi the scale is 1.5, and 300 layout
    // pixels stay 300 widget units.
    if (g_dpi_override > 0.0)
        return 1.0;
    const QScreen* screen = ScreenOf(widget);
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

void SetDensityOverride(double dpi)
{
    g_dpi_override = dpi;
}

double DensityScale(const QWidget* widget)
{
    if (g_dpi_override > 0.0)
        return g_dpi_override / 96.0;
    const QScreen* screen = ScreenOf(widget);
    if (!screen)
        return 1.0;
    return screen->logicalDotsPerInchX() * screen->devicePixelRatio() / 96.0;
}

int ToWidgetPixels(const QWidget* widget, int pixels)
{
    return static_cast<int>(std::lround(pixels / PixelRatio(widget)));
}

int ToPhysicalPixels(const QWidget* widget, int units)
{
    return static_cast<int>(std::lround(units * PixelRatio(widget)));
}

} // namespace orvane
