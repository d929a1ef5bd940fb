// The device settings of the document as Polyset edits them: channel count,
// frequency with its unit, and the burst.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

struct DeviceInfo {
    short ao_channels = 0;
    double frequency = 0;
    int unit_selection = 0; // 2 x FrequencyType + FrequencyUnit: Hz, kHz, sec, msec
    short oscilation_type = 0;
    short oscilation_start = 0;
    double oscilation_stop = 0;
};

class DeviceInfoDlg : public QDialog {
    Q_OBJECT
  public:
    DeviceInfoDlg(const DeviceInfo& shown, QWidget* parent);
    // The values as the user left them; meaningful after OK.
    DeviceInfo Edited() const;

  private:
    QComboBox* channels_;
    QLineEdit* frequency_;
    QComboBox* unit_;
    QComboBox* type_;
    QLineEdit* start_;
    QLineEdit* stop_;
};
