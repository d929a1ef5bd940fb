// The screen's pixel density as the layout rules use it.
#pragma once

class QWidget;

namespace orvane {

// s = horizontal physical pixels per logical inch / 96 of the screen `widget`
// is on (the primary screen when it has none yet).
double DensityScale(const QWidget* widget);

// Pixels of the layout rules (physical pixels) in the widget's own units
// (device-independent pixels, which differ under high-DPI scaling).
int ToWidgetPixels(const QWidget* widget, int pixels);

// The widget's own units in physical pixels (the inverse of ToWidgetPixels).
int ToPhysicalPixels(const QWidget* widget, int units);

// Forces a density in dots per inch (0 returns to the screen's); for tests
// and for screens that report a wrong density.
void SetDensityOverride(double dpi);

} // namespace orvane
