#include "automation/frame_host.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "ui/app/child_frame.h"
#include "ui/app/main_frame.h"
#include "ui/doc/ui_hooks.h"

namespace orvane::automation {
namespace {

QMdiSubWindow* SubWindow(CChildFrame& child)
{
    return qobject_cast<QMdiSubWindow*>(child.parentWidget());
}

} // namespace

void FrameHost::ShowWindow(int16_t open_mode)
{
    if (open_mode < 0 || open_mode > 2)
        return;
    // Maximized in the main window, as every document window is: shown in
    // its normal state, a window made while the main window was hidden has
    // no size of its own, and the client area stays empty.
    if (QMdiSubWindow* sub = SubWindow(child_)) {
        sub->showMaximized();
        main_.MdiArea()->setActiveSubWindow(sub);
    }
    switch (open_mode) {
    case 0:
        main_.showMinimized();
        break;
    case 1:
        main_.showNormal();
        break;
    default:
        main_.showMaximized();
        break;
    }
    main_.UpdateCommandStates();
    child_.repaint();
}

void FrameHost::HideWindow()
{
    if (QMdiSubWindow* sub = SubWindow(child_))
        sub->hide();
    main_.UpdateCommandStates();
}

} // namespace orvane::automation
