// What the Basic and the Advanced settings panel share: the device list, the
// frequency controls, the arrow buttons with their digit cursor, and the
// OUTPUT button.
#pragma once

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
    // Device list entry `index` chosen: true when it was opened.
    bool ChooseDevice(int index);

    const DigitCursor& Cursor() const { return cursor_; }

  protected:
    PanelCommon(CChildFrame& frame, QWidget* parent);

    static constexpr uint32_t kFaceStopped = 0xF0F0F0;
    static constexpr uint32_t kFaceRunning = 0x00FF00;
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
    // The stopped look of OUTPUT and the device list filled from the
    // document, its device selected.
    void InitDeviceAndOutput();
    // The controls that need an open device, on or off.
    void EnableForDevice(bool open);
    // The device list filled again, the document's device selected.
    void SelectDocumentDevice();

    // Frequency controls.
    void FillFrequencyUnits(int frequency_type);
    // Shows the document's frequency; a type or unit out of range becomes 0.
    void ShowFrequency();
    void OnFrequencyKillFocus();
    // The frequency validation of a typed or stepped text.
    void ApplyFrequencyText(const QString& text);
    // What else the panel shows after a frequency was taken.
    virtual void AfterFrequency() {}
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
