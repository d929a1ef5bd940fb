// The Basic settings panel: one device, channel 0 with amplitude, offset and
// frequency, four arrow buttons for digit stepping and the OUTPUT button.
// Every other field of the set-up is held at its Basic-mode value. Each
// control carries its id as objectName ("1020", ...).
#pragma once

#include <QWidget>

#include "ui/app/panel_common.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace orvane {

class PanelBasic : public PanelCommon {
    Q_OBJECT
  public:
    PanelBasic(CChildFrame& frame, QWidget* parent);

    bool InitPanel() override;
    void SetRunning(int running) override;
    void OnOutput() override;

    // Shows the document's settings in the controls.
    void ShowSettings() override;
    // Enables the level controls for channel 0's waveform.
    void EnableForWaveform(int waveform);
    // Applies waveform `waveform` to channel 0 (asking for a data file for the
    // arbitrary one) and answers the waveform it now has, -1 when refused.
    int ApplyWaveform(int waveform) override;
    // Asks for a data CSV and loads it into channel 0's table; 1 when loaded.
    int ChooseArbitraryFile();

    // Shows the settings as the document now holds them.
    void OnUpdate(uint32_t changed) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void FillLevelUnits(int range_code);
    void SetOffsetUnitLabel();

    // Kill-focus validators and selection handlers.
    void OnLevelKillFocus(int target);
    void OnFrequencyType(int index);
    void OnFrequencyUnit(int index);
    void OnAmplitudeType(int index);
    void OnAmplitudeUnit(int index);
    void OnDevice(int index);
    void OnArrowDigit(bool more_significant) override;
    void OnArrowStep(bool up) override;

    QLineEdit* EditOfTarget(int target) const override;
    std::string StoredText(const QLineEdit* edit) const override;
    QString LimitsTip(const QLineEdit* edit) const override;

    QGroupBox* device_group_ = nullptr;
    QGroupBox* channel_group_ = nullptr;
    QComboBox* amplitude_type_ = nullptr; // 1107
    QLineEdit* amplitude_ = nullptr;      // 1020
    QComboBox* amplitude_unit_ = nullptr; // 1066
    QLineEdit* offset_ = nullptr;         // 1021
    QLabel* offset_unit_ = nullptr;       // 1067

    // Last known selections, to tell a real change in the handlers.
    int shown_amplitude_type_ = -1;
    int shown_amplitude_unit_ = 0;
};

} // namespace orvane
