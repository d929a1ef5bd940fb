// The methods' window in the desktop program: one document window
// (CChildFrame) inside the main frame.
#pragma once

#include "automation/methods.h"

namespace orvane {
class CChildFrame;
class CMainFrame;
} // namespace orvane

namespace orvane::automation {

class FrameHost : public WindowHost {
  public:
    FrameHost(CMainFrame& main, CChildFrame& child) : main_(main), child_(child) {}

    void ShowWindow(int16_t open_mode) override;
    void HideWindow() override;

  private:
    CMainFrame& main_;
    CChildFrame& child_;
};

} // namespace orvane::automation
