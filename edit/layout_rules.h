// Sizes of the main window and of the document window's panes, derived from
// the screen's pixel density. Plain arithmetic, no Qt.
#pragma once

namespace orvane {

// s = horizontal pixels per logical inch / 96.
struct FrameSize {
    int width = 0;
    int height = 0;
};
// 885 × 595 at 96 dpi, scaled by s and truncated.
FrameSize InitialFrameSize(double s);

// Extra pixels added to every scaled pane size: trunc(20 × (s − 1)).
int DensityExtra(double s);
// Width of the settings panel: Basic (mode 0) or Advanced (mode 1).
int PanelWidth(double s, int mode);
int ButtonBarHeight(double s);
int ChannelNameWidth(double s);

// Pane sizes of a document window of width × height pixels.
struct ChildLayout {
    int graph_row_height = 0;  // row 0 of the inner splitter (names + graph)
    int button_bar_height = 0; // row 1 of the inner splitter
    int left_width = 0;        // column 0 of the outer splitter (graph side)
    int panel_width = 0;       // column 1 of the outer splitter (settings panel)
    int names_width = 0;       // column 0 of the graph splitter
    int graph_width = 0;       // column 1 of the graph splitter
};
ChildLayout ComputeChildLayout(int width, int height, double s, int mode);

} // namespace orvane
