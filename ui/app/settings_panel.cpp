#include "ui/app/settings_panel.h"

#include "ui/app/child_frame.h"

namespace orvane {

SettingsPanel::SettingsPanel(CChildFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    frame.Doc().AddView(this);
}

SettingsPanel::~SettingsPanel() = default;

COrvaneDoc& SettingsPanel::Doc() const
{
    return frame_.Doc();
}

} // namespace orvane
