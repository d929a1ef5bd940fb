/*
 * Asks the X server for the keyboard's indicators and turns the lowest three bits into lock
 * states. A step that fails, or a build without X11, gives an empty result instead of three false
 * values, so that the caller can tell unknown from off.
 */
#include "ui/app/lock_keys.h"

#include <QGuiApplication>

#ifdef ORVANE_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace orvane {

std::optional<LockStates> QueryLockStates()
{
#ifdef ORVANE_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    unsigned int indicators = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &indicators) != Success)
        return std::nullopt;
    // The core keyboard's first three indicators are Caps, Num and Scroll Lock.
    return LockStates{(indicators & 1u) != 0, (indicators & 2u) != 0, (indicators & 4u) != 0};
#else
    return std::nullopt;
#endif
}

} // namespace orvane
