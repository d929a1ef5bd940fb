// Docket's dialog: the file-oriented calls of the automation interface
// (device name, settings files, arbitrary data files, data CSV) beside the
// open, start, status, stop and close steps.
#pragma once

#include "sample_dlg.h"

class QComboBox;
class QLineEdit;

class CDocketDlg : public sample::SampleDlg {
    Q_OBJECT
  public:
    explicit CDocketDlg(const QDBusConnection& bus, QWidget* parent = nullptr);

  private:
    QWidget* PathRow(QLineEdit* edit, const QString& filter);
    void OnSetDeviceName();
    void OnExportSettingFile();
    void OnImportSettingFile();
    void OnSetArbitraryDataFile();
    void OnGetArbitraryDataFile();
    void OnSaveDataFile();

    QComboBox* screen_size_;
    QLineEdit* device_name_;
    QLineEdit* setting_file_;
    QComboBox* channel_;
    QComboBox* wave_type_;
    QLineEdit* data_file_;
    QComboBox* save_count_;
    QLineEdit* status_;
};
