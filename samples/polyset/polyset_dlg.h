// Polyset's dialog: one button per step of a multi-channel set-up over
// automation, each showing the method's result code in the result box.
#pragma once

#include "sample_dlg.h"

class QComboBox;
class QLineEdit;

class CPolysetDlg : public sample::SampleDlg {
    Q_OBJECT
  public:
    explicit CPolysetDlg(const QDBusConnection& bus, QWidget* parent = nullptr);

  private:
    void OnDeviceSetting();
    void OnChannelSetting();

    QLineEdit* device_name_;
    QComboBox* screen_size_;
    QComboBox* channel_;
    QComboBox* wave_type_;
    QLineEdit* status_;
};
