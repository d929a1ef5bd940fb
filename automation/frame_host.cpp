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

DocumentRecords& FrameHost::Records()
{
    return child_.Doc();
}

CDac& FrameHost::Device()
{
    return child_.Doc().device;
}

void FrameHost::UpdateViews()
{
    // The methods update the views after their build check (or, for a
    // frequency change while running, with the samples unchanged), so the
    // panels need not build the output a second time.
    QuietBoxes quiet;
    COrvaneDoc& doc = child_.Doc();
    doc.output_just_built = true;
    doc.UpdateAllViews();
    doc.output_just_built = false;
}

int32_t FrameHost::RunRequest(Request request)
{
    return child_.Doc().RunRequest(request);
}

void FrameHost::InitialUpdate()
{
    QuietBoxes quiet;
    child_.InitialUpdate();
}

bool FrameHost::ShowWindow(int16_t open_mode)
{
    if (open_mode < 0 || open_mode > 2)
        return false;
    if (QMdiSubWindow* sub = SubWindow(child_)) {
        sub->show();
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
    return true;
}

void FrameHost::HideWindow()
{
    if (QMdiSubWindow* sub = SubWindow(child_))
        sub->hide();
    main_.UpdateCommandStates();
}

void FrameHost::SetPath(const std::string& path)
{
    child_.Doc().SetPathName(QString::fromStdString(path));
}

} // namespace orvane::automation
