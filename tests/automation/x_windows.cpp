/*
 * Finds a process's window and reads its picture by asking the X server directly through Xlib.
 * Both public functions open a display connection of their own, walk the root window's children,
 * match the process by the _NET_WM_PID property and close the connection again, so no state is
 * kept between calls. GrabWindow goes on to copy the found window's pixels into the caller's
 * vector, whereas ShowsWindow stops at the yes or no.
 */
#include "tests/automation/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orvane::testing {
namespace {

// The mapped top-level window of `pid`, or 0.
Window WindowOf(Display* display, unsigned long pid)
{
    const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // For a property of format 32 Xlib hands back an array of C longs, 8 bytes each on
            // 64-bit Linux, hence the unsigned long cast. The data, item and format tests come
            // before it so that a missing or differently sized property is not read.
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                XGetWindowProperty(display, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data && items == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) == pid)
                found = children[i];
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    return found;
}

} // namespace

bool GrabWindow(unsigned long pid, int& width, int& height, std::vector<unsigned int>& pixels)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool grabbed = false;
    XWindowAttributes a;
    const Window w = WindowOf(display, pid);
    if (w && XGetWindowAttributes(display, w, &a) && a.width > 0 && a.height > 0) {
        if (XImage* image = XGetImage(display, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap)) {
            // The three outputs are written after XGetImage has succeeded, so on false they keep
            // the caller's values.
            width = a.width;
            height = a.height;
            pixels.resize(static_cast<size_t>(width) * height);
            // XGetPixel takes care of the image's byte order and row padding; the mask drops the
            // bits above 24. With width 4, the pixel x = 1, y = 2 lands at 2 * 4 + 1 = 9.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[static_cast<size_t>(y) * width + x] =
                        static_cast<unsigned int>(XGetPixel(image, x, y) & 0xFFFFFF);
            XDestroyImage(image);
            grabbed = true;
        }
    }
    XCloseDisplay(display);
    return grabbed;
}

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
