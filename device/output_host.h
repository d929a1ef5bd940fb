// What the output run needs from the document that owns it. The document
// session implements this; the output run's tests have a small one of their
// own.
//
// Everything here is called on the thread that runs the session's change,
// except the posting function of EventWindow(), which the driver calls from
// its playback thread.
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

    // The document's records: settings, output buffer, the running flag and
    // run_result, where the run leaves the code of what failed.
    virtual DocumentRecords& Records() = 0;
    // The document's device object with the open device.
    virtual CDac& Device() = 0;

    // A warning for the user, with the application's title as caption and
    // `text` as message (a client gets the code in run_result instead).
    virtual void ShowWarning(const std::string& text) = 0;
    // The status text of the run (status bar pane 0), by text id.
    virtual void SetStatusText(int text_id) = 0;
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
