// What the Basic and the Advanced settings panel share: the device list and
// the opening of its entries, the frequency controls, the arrow buttons with
// their digit cursor, and the OUTPUT button.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "device/cdac.h"
#include "edit/digits.h"
#include "edit/values.h"
#include "ui/app/settings_panel.h"

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orvane {

class SetColorButton;

class PanelCommon : public SettingsPanel {
    Q_OBJECT
  public:
    // 1 when device list entry `index` was opened.
    int OpenDevice(int index);

    const DigitCursor& Cursor() const { return cursor_; }

  protected:
    PanelCommon(CChildFrame& frame, QWidget* parent);

    static constexpr uint32_t kFaceStopped = 0xF0F0F0;
    static constexpr uint32_t kFaceRunning = 0x00FF00;
    // The arrow target of the frequency edit, the same in both panels.
    static constexpr int kTargetFrequency = 3;

    // Building the controls.
    // Black text on white, the look of the panel's dialog.
    void PaintWhite();
    // An arrow button of the row `row` (its objectName is `id`).
    QPushButton* AddArrowButton(const QString& text, int id, QWidget* parent, QBoxLayout* row);
    // The OUTPUT button (id 1025), bold and at least `min_height` high.
    SetColorButton* MakeOutputButton(const QString& text, QWidget* parent, int min_height);
    // Connects the four arrow buttons and OUTPUT, once they are built.
    void ConnectButtons();

    // Device list.
    // Fills the device list; answers the index of `name`, or -1.
    int FillDeviceList(const std::string& name);
    int DeviceIndex(const std::string& name) const;
    // The stopped look of OUTPUT and the device list filled from the document;
    // a listed name whose device is not open (yet) is opened as well.
    void InitDeviceAndOutput();
    // The list entry a set-up being taken over opens: its own device when it
    // is installed, else the current entry again (whose names `incoming` then
    // takes), else the first. -1 when an automation device change names a
    // device that is not installed.
    int DeviceForIncoming(Data& incoming, int current);

    // Frequency controls.
    void FillFrequencyUnits(int frequency_type);
    // Shows the document's frequency; a type or unit out of range becomes 0.
    void ShowFrequency();
    void OnFrequencyKillFocus();
    // The frequency validation of a typed or stepped text.
    virtual void ApplyFrequencyText(const QString& text) = 0;
    struct TypedFrequency {
        Clamped shown; // in the type and unit of the controls
        float hz;
    };
    // The part of the frequency validation both panels share: answers the
    // typed frequency still to be applied to a stopped device, or nothing when
    // it is settled here (the driver's status unreadable, the frequency
    // unchanged, or applied or refused while the device runs).
    std::optional<TypedFrequency> TakeTypedFrequency(const QString& text, int type, int unit,
                                                     bool check_capacity);
    virtual void RejectFrequency() = 0;
    // The frequency the box holds: the stored one while the box still shows
    // it (with its own decimals), else the typed number.
    float ShownFrequency() const;

    // Arrow buttons.
    virtual void OnArrowDigit(bool more_significant) = 0;
    virtual void OnArrowStep(bool up) = 0;
    // The edit of arrow target `target`, or nullptr.
    virtual QLineEdit* EditOfTarget(int target) const = 0;
    // Selects the cursor's digit in the edit of its target.
    void SelectDigit();

    // Takes the level span of range `range_code`, that of range 0 when the
    // code is unknown; answers whether it was known.
    bool TakeSpan(int range_code);
    // Builds the output again and redraws the graph.
    void Refresh();
    // The error box, which an automation exchange does not show.
    void ShowErrorBox();
    // The automation requests common to both panels: start, stop, take over
    // the staged set-up, change the device.
    void HandleRequest();

    // Number boxes. Each takes only what can form a number (`sign_allowed`,
    // `point_allowed`: a sign, a decimal point); the stored value is shown
    // again when it is left without one; its tips name its limits.
    void MakeNumberBox(QLineEdit* edit, bool sign_allowed, bool point_allowed);
    // The stored value of number box `edit` in its text form, and the tip
    // naming its limits.
    virtual std::string StoredText(const QLineEdit* edit) const = 0;
    virtual QString LimitsTip(const QLineEdit* edit) const = 0;
    std::string StoredFrequencyText() const;
    QString FrequencyLimitsTip() const;
    // "Accepted values: low to high unit", in the text form of `code`.
    static QString LimitsText(FieldLimits limits, int code, const QString& unit);
    // What every number box does alike, from the panel's event filter: the
    // limits tip before it shows, the ↑ and ↓ keys stepping the selected
    // digit as the arrow buttons do (after the typed value is taken), and a
    // box left without a number showing its stored value again. True when the
    // event is used up.
    bool NumberBoxEvent(QObject* watched, QEvent* event);
    // Choosing an entry in a list of the panel ends the arrow target (its
    // format may have changed); only leaving a list does not. Once built.
    void WatchLists();

    static void Show(QLineEdit* edit, const std::string& text);
    static float Number(const QLineEdit* edit);

    QComboBox* device_list_ = nullptr;    // 1028
    QComboBox* frequency_type_ = nullptr; // 1108
    QLineEdit* frequency_ = nullptr;      // 1003
    QComboBox* frequency_unit_ = nullptr; // 1029
    QPushButton* up_ = nullptr;           // 1081
    QPushButton* down_ = nullptr;         // 1082
    QPushButton* left_ = nullptr;         // 1083 Basic, 1101 Advanced
    QPushButton* right_ = nullptr;        // 1086 Basic, 1102 Advanced
    SetColorButton* output_ = nullptr;    // 1025

    std::vector<DeviceEntry> devices_; // as the device list shows them
    DigitCursor cursor_;
    float span_max_ = 10.0f;
    float span_min_ = -10.0f;
    // Last known selections, to tell a real change in the handlers.
    int shown_frequency_type_ = -1;
    int shown_frequency_unit_ = 0;
};

} // namespace orvane
