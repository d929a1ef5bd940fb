// The settings pane of a document window: the Basic panel or the Advanced
// panel, whichever the document's mode asks for. The child frame, the main
// frame and the automation path talk to either one through this interface.
#pragma once

#include <QWidget>

#include "model/settings.h"
#include "ui/doc/orvane_doc.h"

namespace orvane {

class CChildFrame;

class SettingsPanel : public QWidget, public CView {
    Q_OBJECT
  public:
    SettingsPanel(CChildFrame& frame, QWidget* parent);
    ~SettingsPanel() override;

    CChildFrame& Frame() const { return frame_; }
    // The document of the frame (never null while the panel exists).
    COrvaneDoc& Doc() const;

    // Takes over `incoming` (a copy owned by the caller: a loaded settings
    // file, or an automation import) into the document; true when adopted.
    virtual bool ApplySettings(Data incoming) = 0;
    // Fills the controls from the document; true when a document was reachable.
    virtual bool InitPanel() = 0;
    // Copies the values being edited into the settings and checks the timing:
    // 1 stored, 0 not.
    virtual int StoreToSettings() = 0;
    // The channel group of the Advanced panel; the Basic panel has none.
    virtual int StoreChannelControls() { return 1; }
    // The output has started (1) or stopped (0): the running look.
    virtual void SetRunning(int running) = 0;
    // The OUTPUT button: starts the output, or stops it while it runs.
    virtual void OnOutput() = 0;
    // Applies waveform `waveform` to the channel shown (channel 0 in Basic
    // mode) and answers the waveform that channel now has, -1 when refused.
    virtual int ApplyWaveform(int waveform) = 0;
    // Answer of the panel's last operation (-1 before the first).
    virtual int LastStatus() const { return last_status; }
    // The Advanced panel's "ok" value after the switch back to Basic mode.
    virtual void SetTimingOk(int ok) { timing_ok = ok; }

    // The initial update of the document window: InitPanel.
    void OnInitialUpdate() override { InitPanel(); }

    int32_t last_status = -1;
    int timing_ok = 1;

  private:
    CChildFrame& frame_;
};

// The Advanced panel (panel_advanced.cpp).
SettingsPanel* CreateAdvancedPanel(CChildFrame& frame, QWidget* parent);

} // namespace orvane
