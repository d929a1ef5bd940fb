// The waveform button bar: seven icon buttons that pick the waveform of the
// channel being edited; the button of the waveform in force shows its
// selected icon.
#pragma once

#include <array>

#include <QIcon>

#include <QWidget>

#include "ui/app/color_buttons.h"
#include "ui/doc/orvane_doc.h"

class QGroupBox;
class QLabel;

namespace orvane {

class CChildFrame;

inline constexpr int kWaveformCount = 7;
inline constexpr int kFirstWaveformButton = 1106;

// Resource name of the icon of waveform w (0..6), normal or selected.
QString WaveformIconPath(int waveform, bool selected);

class PanelBtn : public QWidget, public CView {
    Q_OBJECT
  public:
    PanelBtn(CChildFrame& frame, QWidget* parent);

    // Sets up the seven buttons and shows channel 0's waveform; 1 when all
    // were set up.
    int InitButtons();
    // The button of selected_waveform shows its normal icon again.
    void ClearSelection();
    // The button of w (0..6) shows its selected icon; selected_waveform = w
    // for any w.
    void ShowSelection(int w);
    // ClearSelection, then ShowSelection(w).
    void Select(int w);

    int SelectedWaveform() const { return selected_waveform_; }
    SetColorBmpButton* Button(int w) const;

    void OnInitialUpdate() override { InitButtons(); }
    // ClearSelection, then ShowSelection with the waveform of current_channel.
    void OnUpdate(uint32_t changed) override;

    // While the output runs no waveform can be chosen: the buttons (and
    // their captions) show that by being disabled.
    void SetRunning(int running);

    // A click on button w (also the waveform commands of the main frame).
    void OnWaveformButton(int w);

  private:
    CChildFrame& frame_;
    std::array<SetColorBmpButton*, kWaveformCount> buttons_{};
    // Each icon read once: reading an SVG costs more than the rest of an
    // update, and the selection is shown again on every one.
    const QIcon& WaveformIcon(int waveform, bool selected);
    std::array<QIcon, 2 * kWaveformCount> icons_;
    QGroupBox* group_ = nullptr;
    int selected_waveform_ = 0;
};

} // namespace orvane
