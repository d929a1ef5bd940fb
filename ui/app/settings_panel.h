// The settings pane of a document window: the Basic panel or the Advanced
// panel, whichever the document's mode asks for. A panel turns typed text
// into values, calls the document session's transaction and shows what it
// changed; it adopts, starts and stops nothing itself. The child frame and
// the main frame talk to either panel through this interface.
#pragma once

#include <QWidget>

#include "model/settings.h"
#include "session/document_session.h"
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
    DocumentSession& Session() const;

    // Fills the controls from the document; true when a document was reachable.
    virtual bool InitPanel() = 0;
    // Shows the document's settings in the controls.
    virtual void ShowSettings() = 0;
    // The output has started (1) or stopped (0): the running look.
    virtual void SetRunning(int running) = 0;
    // The OUTPUT button: starts the output, or stops it while it runs.
    virtual void OnOutput();
    // Applies waveform `waveform` to the channel shown (channel 0 in Basic
    // mode) and answers the waveform that channel now has, -1 when refused.
    virtual int ApplyWaveform(int waveform) = 0;
    // The channel the channel settings show (0 in Basic mode).
    virtual int ShownChannel() const { return 0; }
    // Takes the number box being edited as leaving it would (accepted,
    // clamped or refused with its message): every command that acts on the
    // set-up does this first.
    void CommitEditing();
    // Whether the panel took its last operation: kStatusAccepted, kStatusRejected, kStatusNone before the
    // first.
    int LastAccepted() const { return last_accepted; }

    // The initial update of the document window: InitPanel.
    void OnInitialUpdate() override { InitPanel(); }

    int32_t last_accepted = -1;

  protected:
    // Runs a transaction of the panel's own: the panel shows its edit itself,
    // the other views follow the session as for any change. Shows the
    // outcome's notice and keeps whether it was accepted as last status.
    Outcome Edit(const std::function<Outcome(DocumentSession&)>& transaction);

  private:
    CChildFrame& frame_;
};

// The Advanced panel (panel_advanced.cpp).
SettingsPanel* CreateAdvancedPanel(CChildFrame& frame, QWidget* parent);

} // namespace orvane
