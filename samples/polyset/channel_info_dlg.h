// One channel's settings and sweep as Polyset edits them.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

struct ChannelInfo {
    double amplitude = 0;
    double offset = 0;
    short amplitude_type = 0;
    short amplitude_unit = 0;
    double duty = 0;
    double phase = 0;
    short sweep_type = 0;
    short sweep_times = 1;
    double sweep_start = 0;
    double sweep_stop = 0;
};

class ChannelInfoDlg : public QDialog {
    Q_OBJECT
  public:
    // `wave_type` chooses the sweeps offered: a sine has three, a square one.
    ChannelInfoDlg(int channel, short wave_type, const ChannelInfo& shown, QWidget* parent);
    ChannelInfo Edited() const;

  private:
    QLineEdit* amplitude_;
    QComboBox* amplitude_unit_;
    QComboBox* amplitude_type_;
    QLineEdit* offset_;
    QLineEdit* duty_;
    QLineEdit* phase_;
    QComboBox* sweep_type_;
    QComboBox* sweep_times_;
    QLineEdit* sweep_start_;
    QLineEdit* sweep_stop_;
};
