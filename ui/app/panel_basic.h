// The Basic settings panel: one device, channel 0 with amplitude, offset and
// frequency, four arrow buttons for digit stepping and the OUTPUT button.
// Every other field of the set-up is held at its Basic-mode value. Each
// control carries its id as objectName ("1020", ...).
#pragma once

#include <QWidget>

#include <vector>

#include "device/cdac.h"
#include "edit/digits.h"
#include "ui/app/settings_panel.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

class SetColorButton;

class PanelBasic : public SettingsPanel {
    Q_OBJECT
  public:
    PanelBasic(CChildFrame& frame, QWidget* parent);

    bool ApplySettings(Data incoming) override;
    bool InitPanel() override;
    int StoreToSettings() override;
    void SetRunning(int running) override;
    void OnOutput() override;

    // Shows the document's settings in the controls.
    void ShowSettings();
    // 1 when list entry `index` was opened.
    int OpenDevice(int index);
    // Enables the level controls for channel 0's waveform.
    void EnableForWaveform(int waveform);
    // Asks for a data CSV and loads it into channel 0's table; 1 when loaded.
    int ChooseArbitraryFile();

    // Handles the automation requests, then shows the settings.
    void OnUpdate(CView* sender) override;

    const DigitCursor& Cursor() const { return cursor_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    // Fills the device list; answers the index of `name`, or -1.
    int FillDeviceList(const std::string& name);
    void FillFrequencyUnits(int frequency_type);
    void FillLevelUnits(int range_code);
    void SetOffsetUnitLabel();

    // Kill-focus validators and selection handlers.
    void OnLevelKillFocus(int target);
    void OnFrequencyKillFocus();
    void OnFrequencyType(int index);
    void OnFrequencyUnit(int index);
    void OnAmplitudeType(int index);
    void OnAmplitudeUnit(int index);
    void OnDevice(int index);
    void OnArrowDigit(bool more_significant);
    void OnArrowStep(bool up);

    // The frequency validation of a typed or stepped text.
    void ApplyFrequencyText(const QString& text);
    void RejectFrequency();
    void Refresh();
    void SelectDigit();
    QLineEdit* TargetEdit() const;
    void ShowValue(QLineEdit* edit, const std::string& text);

    QGroupBox* device_group_ = nullptr;
    QGroupBox* channel_group_ = nullptr;
    QComboBox* device_list_ = nullptr;    // 1028
    QComboBox* amplitude_type_ = nullptr; // 1107
    QLineEdit* amplitude_ = nullptr;      // 1020
    QComboBox* amplitude_unit_ = nullptr; // 1066
    QLineEdit* offset_ = nullptr;         // 1021
    QLabel* offset_unit_ = nullptr;       // 1067
    QComboBox* frequency_type_ = nullptr; // 1108
    QLineEdit* frequency_ = nullptr;      // 1003
    QComboBox* frequency_unit_ = nullptr; // 1029
    QPushButton* up_ = nullptr;           // 1081
    QPushButton* down_ = nullptr;         // 1082
    QPushButton* left_ = nullptr;         // 1083
    QPushButton* right_ = nullptr;        // 1086
    SetColorButton* output_ = nullptr;    // 1025

    std::vector<DeviceEntry> devices_; // as the device list shows them
    DigitCursor cursor_;
    float span_max_ = 10.0f;
    float span_min_ = -10.0f;
    // Last known selections, to tell a real change in the handlers.
    int shown_frequency_type_ = -1;
    int shown_frequency_unit_ = 0;
    int shown_amplitude_type_ = -1;
    int shown_amplitude_unit_ = 0;
};

} // namespace orvane
