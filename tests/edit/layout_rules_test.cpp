// The pane sizes of the main window and the document window by pixel density.
#include "edit/layout_rules.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The extra is 20 pixels for each whole step of scale above 1, so 1.5 gives 10. Bar, panels and
// names are scaled and then get the extra; the frame is only scaled. Fractions are cut: at 120 dpi
// the Basic panel is 270 * 1.25 + 5 = 342.5, stored as 342.
TEST(LayoutRules, SizesScaleWithTheDensity)
{
    const struct {
        double dpi;
        int extra, bar, basic, advanced, names, frame_w, frame_h;
    } cases[] = {
        {96.0, 0, 120, 270, 480, 50, 885, 595},
        {144.0, 10, 190, 415, 730, 85, 1327, 892},
        {120.0, 5, 155, 342, 605, 67, 1106, 743},
    };
    for (const auto& c : cases) {
        const double s = c.dpi / 96.0;
        EXPECT_EQ(DensityExtra(s), c.extra) << c.dpi;
        EXPECT_EQ(ButtonBarHeight(s), c.bar) << c.dpi;
        EXPECT_EQ(PanelWidth(s, 0), c.basic) << c.dpi;
        EXPECT_EQ(PanelWidth(s, 1), c.advanced) << c.dpi;
        EXPECT_EQ(ChannelNameWidth(s), c.names) << c.dpi;
        EXPECT_EQ(InitialFrameSize(s).width, c.frame_w) << c.dpi;
        EXPECT_EQ(InitialFrameSize(s).height, c.frame_h) << c.dpi;
    }
}

// The bar and the panel are served first, and the graph gets the rest. For 1400 by 900 in mode 0,
// 900 - 120 leaves a row of 780, 1400 - 270 leaves 1130 on the left, and 50 for the names leaves a
// graph of 1080. No size goes below zero: with 30 pixels left the names get none and the graph
// takes them all.
TEST(LayoutRules, PanesOfTheDocumentWindow)
{
    const struct {
        int width, height, mode;
        ChildLayout want;
    } cases[] = {
        {1400, 900, 0, {780, 120, 1130, 270, 50, 1080}},
        {1400, 900, 1, {780, 120, 920, 480, 50, 870}},
        {200, 600, 0, {480, 120, 0, 200, 0, 0}}, // narrower than the panel: all of it
        {300, 100, 0, {0, 100, 30, 270, 0, 30}}, // lower than the bar, room for no names
    };
    for (const auto& c : cases) {
        const ChildLayout l = ComputeChildLayout(c.width, c.height, 1.0, c.mode);
        EXPECT_EQ(l.graph_row_height, c.want.graph_row_height) << c.width << "x" << c.height;
        EXPECT_EQ(l.button_bar_height, c.want.button_bar_height) << c.width << "x" << c.height;
        EXPECT_EQ(l.left_width, c.want.left_width) << c.width << "x" << c.height;
        EXPECT_EQ(l.panel_width, c.want.panel_width) << c.width << "x" << c.height;
        EXPECT_EQ(l.names_width, c.want.names_width) << c.width << "x" << c.height;
        EXPECT_EQ(l.graph_width, c.want.graph_width) << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace orvane
