// What the output run needs from the window that owns it. The desktop program's
// child frame implements this; the command-line player and the tests have their
// own small implementations.
//
// Everything here is called on the host's own (user-interface) thread, except
// the posting function of EventWindow(), which the driver calls from its
// playback thread.
#pragma once

#include <cstdint>
#include <string>

#include "device/dacdrv.h"
#include "model/document.h"

namespace orvane {

class CDac;

class OutputHost {
  public:
    virtual ~OutputHost() = default;

    // The document's records: settings, output buffer, running flag and the
    // automation exchange fields (automation_open, request_code, request_result).
    virtual DocumentRecords& Records() = 0;
    // The document's device object with the open device.
    virtual CDac& Device() = 0;

    // A warning box with the application's title as caption and `text` as
    // message. While an automation request is handled the host shows none
    // (the failure reaches the method through request_result).
    virtual void ShowWarning(const std::string& text) = 0;
    // The status text of the run (status bar pane 0).
    virtual void SetStatusText(const std::string& text) = 0;
    // SetRunning(running) on the settings panel of the current mode: it enables
    // or disables its controls and shows the OUTPUT button state.
    virtual void SetRunning(int running) = 0;
    // Redraws the graph and the channel labels from the output buffer.
    virtual void RefreshGraph() = 0;

    // The window the driver posts its messages to. The posting function must
    // only enqueue the message (QCoreApplication::postEvent, or an EventQueue)
    // and return; the host later calls HandleDriverMessage(*this, message) on
    // its own thread. The window must stay valid while the device is open.
    virtual DacEventWindow EventWindow() = 0;

    // A driver call whose failure the run only records (resetting the status,
    // stopping, disabling a channel): `function` names it, `code` is the
    // driver's answer, still the device's last result. The desktop program
    // shows nothing for these; a host without a window reports them, as on a
    // real board the output may still be running.
    virtual void DriverCallFailed(const char* function, int32_t code)
    {
        (void)function;
        (void)code;
    }
};

} // namespace orvane
