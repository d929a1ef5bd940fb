/*
 * Computes window and child sizes in pixels from a density scale s. ComputeChildLayout gives the
 * button bar and the panel their sizes first, and the graph and channel names share what is left.
 */
#include "edit/layout_rules.h"

#include <algorithm>

namespace orvane {
namespace {

int Scaled(int base, double s)
{
    return static_cast<int>(base * s);
}

} // namespace

FrameSize InitialFrameSize(double s)
{
    return {Scaled(885, s), Scaled(595, s)};
}

int DensityExtra(double s)
{
    // Zero at scale 1 and 10 at 1.5, so a mode 1 panel is 10 + 720 = 730 wide there.
    return static_cast<int>(20.0 * (s - 1.0));
}

int PanelWidth(double s, int mode)
{
    return DensityExtra(s) + Scaled(mode == 1 ? 480 : 270, s);
}

int ButtonBarHeight(double s)
{
    return DensityExtra(s) + Scaled(120, s);
}

int ChannelNameWidth(double s)
{
    return DensityExtra(s) + Scaled(50, s);
}

ChildLayout ComputeChildLayout(int width, int height, double s, int mode)
{
    ChildLayout l;
    const int bar = ButtonBarHeight(s);
    // A window lower than the bar gets no graph row, and the bar shrinks to the window height.
    l.graph_row_height = std::max(height - bar, 0);
    l.button_bar_height = height - l.graph_row_height;

    const int panel = PanelWidth(s, mode);
    if (width < panel) {
        l.left_width = 0;
        l.panel_width = width;
    } else {
        l.left_width = width - panel;
        l.panel_width = panel;
    }

    const int names = ChannelNameWidth(s);
    // The names are dropped whole when they do not fit; names and graph widths add up to
    // left_width either way.
    if (l.left_width < names) {
        l.names_width = 0;
        l.graph_width = l.left_width;
    } else {
        l.names_width = names;
        l.graph_width = l.left_width - names;
    }
    return l;
}

} // namespace orvane
