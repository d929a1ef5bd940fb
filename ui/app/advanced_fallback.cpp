#include "ui/app/settings_panel.h"

namespace orvane {

// Builds without the Advanced panel stay in Basic mode.
SettingsPanel* CreateAdvancedPanel(CChildFrame&, QWidget*)
{
    return nullptr;
}

} // namespace orvane
