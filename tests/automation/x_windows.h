// What the X display shows, for the one test with a screen (kept apart: the
// X headers' macros clash with Qt's).
#pragma once

namespace orvane::testing {

// 1 when a mapped top-level window of process `pid` is on the display named
// by DISPLAY, 0 when none is, -1 when there is no display.
int ShowsWindow(unsigned long pid);

} // namespace orvane::testing
