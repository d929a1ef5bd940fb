// The keyboard's lock states for the status bar's CAP, NUM and SCRL panes.
#pragma once

#include <optional>

namespace orvane {

struct LockStates {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The states as the window system reports them; nothing where it does not
// (the offscreen platform, Wayland, a build without X11).
std::optional<LockStates> QueryLockStates();

} // namespace orvane
