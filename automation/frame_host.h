// The methods' host in the desktop program: one document window (CChildFrame)
// inside the main frame.
#pragma once

#include "automation/methods.h"

namespace orvane {
class CChildFrame;
class CMainFrame;
} // namespace orvane

namespace orvane::automation {

class FrameHost : public MethodHost {
  public:
    FrameHost(CMainFrame& main, CChildFrame& child) : main_(main), child_(child) {}

    DocumentRecords& Records() override;
    CDac& Device() override;
    void UpdateViews() override;
    int32_t RunRequest(Request request) override;
    void InitialUpdate() override;
    bool ShowWindow(int16_t open_mode) override;
    void HideWindow() override;
    void SetPath(const std::string& path) override;

  private:
    CMainFrame& main_;
    CChildFrame& child_;
};

} // namespace orvane::automation
