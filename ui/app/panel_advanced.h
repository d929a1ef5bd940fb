// The Advanced settings panel: the whole multi-channel set-up. On the left the
// device settings (device, number of channels, frequency or period, burst with
// its wave count and stop value, the number of data per period), on the right
// the settings of one channel at a time (panel_advanced_channel.cpp), below them the
// arrow buttons and OUTPUT. Each control carries its id as objectName.
#pragma once

#include <QEvent>
#include <QWidget>

#include "ui/app/panel_common.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace orvane {

// The private message that re-initialises the panel (first user message + 11).
inline constexpr int kReinitPanelEvent = 1035;

class PanelAdvanced : public PanelCommon {
    Q_OBJECT
  public:
    PanelAdvanced(CChildFrame& frame, QWidget* parent);

    bool InitPanel() override;
    void SetRunning(int running) override;
    void OnOutput() override;
    int ApplyWaveform(int waveform) override { return ChangeWaveform(waveform); }
    int ShownChannel() const override { return ShownIndex(); }

    // Shows the settings as the document now holds them.
    void OnUpdate(uint32_t changed) override;

    // Shows the document's settings, and channel 0 in the channel group.
    void ShowSettings() override;

    // Channel group (panel_advanced_channel.cpp).
    // Shows the record selected in the channel list.
    void ShowChannel();
    void EnableForWaveform(int waveform);
    // Relabels the channel controls for waveform `waveform` of record `record`.
    void RelabelForWaveform(int waveform, int record);
    // A waveform button was pressed: answers the waveform the shown channel has.
    int ChangeWaveform(int waveform);
    // Asks for a data CSV and loads it into record `index`; 1 when loaded.
    int ChooseArbitraryFile(int index);
    // The unit labels beside the sweep range (1093, 1094).
    void SetSweepUnitLabels();

    float SpanMax() const { return span_max_; }
    float SpanMin() const { return span_min_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

  private:
    void BuildControls();
    QWidget* BuildDeviceGroup();
    QWidget* BuildChannelGroup();
    QWidget* BuildButtonRow();
    // Registers a numeric edit: leaving it or pressing Return validates it.
    void WatchEdit(QLineEdit* edit);

    // Device group.
    void FillChannelCount();
    void FillChannelList();
    void OnDevice(int index);
    void OnChannelCount(int index);
    void AfterFrequency() override;
    void OnFrequencyType(int index);
    void OnFrequencyUnit(int index);
    void OnBurstType(int index);
    void RefreshBurstControls();
    void OnWaveNumKillFocus();
    void OnStopKillFocus();
    void ApplyWaveNum(float typed);
    void ApplyStop(float typed);
    void OnSettingClicked(bool checked);
    void OnDataNumKillFocus();
    void ShowStopValue();
    // Running look of the frequency controls.

    // Channel group (panel_advanced_channel.cpp).
    int ShownIndex() const;
    void FillLevelUnits(int range_code);
    void SetOffsetUnitLabel();
    void ShowDataFile(const ChannelSetting& channel);
    // Selects `value`; one outside the list (only a damaged file has one)
    // shows the first entry, as the session stores it.
    static void SelectOrFirst(QComboBox* box, int value);
    void OnChannelSelected(int index);
    void OnChannelEdit(int target);
    // The value of a channel edit (amplitude, offset, duty, phase, sweep range) to the session.
    Outcome TakeChannelValue(int target, float value);
    void OnSweep(int index);
    void ApplySweep(int index);
    void OnSweepTimeKillFocus();
    bool ApplySweepTime(float typed);
    void OnSweepRangeKillFocus(bool start);
    void OnAmplitudeType(int index);
    void OnAmplitudeUnit(int index);
    void OnFreqRate(int index);
    void ShowSweepRange(int waveform, const ChannelSetting& r);
    QString SweepUnitText() const;
    void OnArrowDigit(bool more_significant) override;
    void OnArrowStep(bool up) override;

    // Shared.
    QLineEdit* EditOfTarget(int target) const override;
    std::string StoredText(const QLineEdit* edit) const override;
    QString LimitsTip(const QLineEdit* edit) const override;
    const ChannelSetting* Shown() const;
    void TakeTarget(int target, int code);
    static int Selection(const QComboBox* box);
    bool Running() const;

    // Device settings group.
    QGroupBox* device_group_ = nullptr;  // 1001
    QComboBox* channel_count_ = nullptr; // 1026
    QComboBox* burst_type_ = nullptr;    // 1030
    QLineEdit* wave_num_ = nullptr;      // 1110
    QLineEdit* stop_value_ = nullptr;    // 1111
    QLabel* stop_unit_ = nullptr;        // 1040
    QGroupBox* data_group_ = nullptr;    // 1002
    QCheckBox* setting_ = nullptr;       // 1005
    QLineEdit* data_num_ = nullptr;      // 1004

    // Channel settings group.
    QGroupBox* channel_group_ = nullptr;  // 1089
    QComboBox* channel_list_ = nullptr;   // 1027
    QComboBox* amplitude_type_ = nullptr; // 1107
    QLineEdit* amplitude_ = nullptr;      // 1020
    QComboBox* amplitude_unit_ = nullptr; // 1066
    QLineEdit* offset_ = nullptr;         // 1021
    QLabel* offset_unit_ = nullptr;       // 1067
    QLineEdit* duty_ = nullptr;           // 1018
    QLabel* duty_label_ = nullptr;        // 1105
    QLineEdit* phase_ = nullptr;          // 1023
    QComboBox* freqrate_ = nullptr;       // 1031
    QComboBox* sweep_ = nullptr;          // 1032
    QLineEdit* sweep_time_ = nullptr;     // 1041
    QLineEdit* sweep_start_ = nullptr;    // 1042
    QLineEdit* sweep_end_ = nullptr;      // 1043
    QLabel* sweep_unit1_ = nullptr;       // 1093
    QLabel* sweep_unit2_ = nullptr;       // 1094
    QLabel* data_file_ = nullptr;         // the arbitrary channel's data file

    // Last known selections, to tell a real change in the handlers.
    int shown_channel_count_ = -1;
    int shown_channel_ = -1;
    int shown_amplitude_type_ = -1;
    int shown_amplitude_unit_ = 0;
    // Set while the panel fills its own controls: no handler reacts then.
    bool filling_ = false;
};

} // namespace orvane
