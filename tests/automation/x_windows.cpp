#include "tests/automation/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace orvane::testing {

int ShowsWindow(unsigned long pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    int shown = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !shown; ++i) {
            XWindowAttributes a;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                XGetWindowProperty(display, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data && items == 1 && format == 32)
                shown = *reinterpret_cast<unsigned long*>(data) == pid ? 1 : 0;
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

} // namespace orvane::testing
