// What the X display shows, for the one test with a screen (kept apart: the
// X headers' macros clash with Qt's).
#pragma once

#include <vector>

namespace orvane::testing {

// 1 when a mapped top-level window of process `pid` is on the display named
// by DISPLAY, 0 when none is, -1 when there is no display.
int ShowsWindow(unsigned long pid);

// The picture of process `pid`'s mapped top-level window: `pixels` gets
// width x height 0xRRGGBB values, row by row. False when there is none.
bool GrabWindow(unsigned long pid, int& width, int& height, std::vector<unsigned int>& pixels);

} // namespace orvane::testing
