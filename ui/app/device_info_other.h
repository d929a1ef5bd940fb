// The device settings dialog: the sampling clock source, the start and stop
// conditions and the repeat count of a document's set-up, which neither
// settings panel shows. OK stores them straight into the settings; they take
// effect the next time the output is prepared.
#pragma once

#include <QDialog>

#include "model/settings.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace orvane {

// Dialog resource of the device settings dialog.
inline constexpr int kDeviceInfoDialog = 325;

class DeviceInfoOther : public QDialog {
    Q_OBJECT
  public:
    // `settings` belongs to the document and outlives the dialog. A stored
    // value that has no list entry is corrected to 0 here at once, so the
    // correction holds even when the dialog is cancelled.
    DeviceInfoOther(GenerationSettings& settings, QWidget* parent = nullptr);

    void accept() override;

  private:
    GenerationSettings& settings_;
    QComboBox* clock_type_ = nullptr;    // 1050
    QComboBox* start_trigger_ = nullptr; // 1051
    QComboBox* stop_trigger_ = nullptr;  // 1052
    QLineEdit* repeat_ = nullptr;        // 1054
};

// Opens the dialog modally for `settings` (the main frame's command 32790).
int RunDeviceSettings(GenerationSettings& settings, QWidget* parent);

} // namespace orvane
