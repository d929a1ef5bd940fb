/*
 * Shows the device and burst settings in editable controls and collects them again as a new
 * DeviceInfo. The constructor fills the controls, the user edits them while the caller runs the
 * dialog, and Edited reads them back; loading and sending are left to the caller. List rows stand
 * for values, so the entries must keep their order.
 */
#include "device_info_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "sample_dlg.h"

using namespace sample;

DeviceInfoDlg::DeviceInfoDlg(const DeviceInfo& shown, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("デバイス設定");

    channels_ = MakeList(this, 1016);
    // Channel counts start at 1 and rows at 0, so 8 channels select row 7; a count of 0 gives -1,
    // no selection.
    FillList(channels_, NumberNames(1, 16), shown.ao_channels - 1);
    frequency_ = MakeEdit(this, 1017);
    frequency_->setText(QString::asprintf("%.4f", shown.frequency));
    unit_ = MakeList(this, 1015);
    // The rows follow the combined unit number, so 2 is "sec". The caller splits it into type and
    // unit.
    FillList(unit_, {"Hz", "kHz", "sec", "msec"}, shown.unit_selection);
    type_ = MakeList(this, 1018);
    FillList(type_,
             {"なし", "オートバースト", "トリガバースト（立ち上がり）", "トリガバースト（立ち下がり）"},
             shown.oscilation_type);
    start_ = MakeEdit(this, 1021);
    start_->setText(QString::asprintf("%d", shown.oscilation_start));
    stop_ = MakeEdit(this, 1022);
    stop_->setText(QString::asprintf("%.4f", shown.oscilation_stop));

    QGridLayout* grid = nullptr;
    QGroupBox* device = MakeGroup(this, "デバイス情報", &grid);
    auto* channels = new QWidget(this);
    auto* channels_layout = new QHBoxLayout(channels);
    channels_layout->setContentsMargins(0, 0, 0, 0);
    channels_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    channels_layout->addWidget(channels_);
    channels_layout->addWidget(new QLabel("ch"));
    channels_layout->addStretch();
    AddRow(grid, "チャネル数：", channels);
    AddRow(grid, "周波数：", frequency_, unit_);
    QGroupBox* burst = MakeGroup(this, "発振情報", &grid);
    AddRow(grid, "タイプ：", type_);
    QGroupBox* data = MakeGroup(this, "データ", &grid);
    AddRow(grid, "発振：", start_);
    AddRow(grid, "停止：", stop_);

    // Made directly with a vertical layout, since it only stacks groups and needs no grid of
    // labelled rows.
    auto* outer = new QGroupBox("デバイス設定", this);
    auto* inner = new QVBoxLayout(outer);
    inner->addWidget(device);
    inner->addWidget(burst);
    inner->addWidget(data);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addWidget(MakeOkCancel(this));
    AlignRowLabels(this);
}

DeviceInfo DeviceInfoDlg::Edited() const
{
    DeviceInfo edited;
    // Reverses the offset used when filling the list: row 7 is 8 channels.
    edited.ao_channels = static_cast<short>(channels_->currentIndex() + 1);
    edited.frequency = ParseNumber(frequency_->text());
    edited.unit_selection = unit_->currentIndex();
    edited.oscilation_type = static_cast<short>(type_->currentIndex());
    // Sent as a 16-bit number, so the text is read as a whole one: "12.7" gives 12 and "40000" is
    // held at 32767.
    edited.oscilation_start = ParseWhole(start_->text());
    edited.oscilation_stop = ParseNumber(stop_->text());
    return edited;
}
