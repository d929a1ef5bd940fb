/*
 * Shows one channel's settings and sweep in editable controls and collects them again as a new
 * ChannelInfo. The constructor fills the controls from the values passed in, and Edited reads them
 * back; neither talks to the bus, so the caller does the loading and the sending. The two must
 * mirror each other, because an index offset applied on the way in has to be undone on the way
 * out.
 */
#include "channel_info_dlg.h"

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

namespace {

// The sweeps a waveform has, in SweepType order.
QStringList SweepNames(short wave_type)
{
    // The row index is sent as the sweep type, so the order counts. Row 1 is the frequency sweep
    // for a sine but the duty sweep for a square wave; the other waveforms offer only row 0, no
    // sweep.
    QStringList names{"なし"};
    if (wave_type == 0) // sine
        names << "周波数スイープ"
              << "振幅スイープ"
              << "DCオフセットスイープ";
    else if (wave_type == 4) // square
        names << "デューティスイープ";
    return names;
}

QLineEdit* NumberEdit(QWidget* parent, int id, const char* format, double value)
{
    QLineEdit* edit = MakeEdit(parent, id);
    // The text is what Edited parses later, so accepting the dialog also rounds: 1.23456 shown
    // with "%.3f" comes back as 1.235 even if the user changed nothing.
    edit->setText(QString::asprintf(format, value));
    return edit;
}

} // namespace

ChannelInfoDlg::ChannelInfoDlg(int channel, short wave_type, const ChannelInfo& shown, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("チャネル設定");

    auto* number = new QLabel(QString::asprintf("%d", channel), this);
    // Named by hand, since this label is not made by one of the helpers that set the id.
    number->setObjectName("1024");
    amplitude_ = NumberEdit(this, 1018, "%.3f", shown.amplitude);
    amplitude_unit_ = MakeList(this, 1012);
    FillList(amplitude_unit_, {"V or mA", "LSB"}, shown.amplitude_unit);
    amplitude_type_ = MakeList(this, 1013);
    FillList(amplitude_type_, {"振幅", "Vp-p"}, shown.amplitude_type);
    offset_ = NumberEdit(this, 1019, "%.3f", shown.offset);
    duty_ = NumberEdit(this, 1020, "%.2f", shown.duty);
    phase_ = NumberEdit(this, 1021, "%.2f", shown.phase);
    sweep_type_ = MakeList(this, 1015);
    FillList(sweep_type_, SweepNames(wave_type), shown.sweep_type);
    sweep_times_ = MakeList(this, 1016);
    // The list counts from 1 while rows count from 0, so 3 times selects row 2. A value of 0 gives
    // -1, which selects nothing.
    FillList(sweep_times_, NumberNames(1, 10), shown.sweep_times - 1);
    sweep_start_ = NumberEdit(this, 1022, "%.2f", shown.sweep_start);
    sweep_stop_ = NumberEdit(this, 1023, "%.2f", shown.sweep_stop);

    auto* channel_row = new QWidget(this);
    auto* channel_layout = new QHBoxLayout(channel_row);
    channel_layout->setContentsMargins(0, 0, 0, 0);
    channel_layout->addWidget(new QLabel("CH："));
    channel_layout->addWidget(number);
    channel_layout->addStretch();

    auto* amplitude_lists = new QWidget(this);
    auto* lists_layout = new QHBoxLayout(amplitude_lists);
    lists_layout->setContentsMargins(0, 0, 0, 0);
    lists_layout->addWidget(amplitude_unit_);
    lists_layout->addWidget(amplitude_type_);

    QGridLayout* grid = nullptr;
    QGroupBox* info = MakeGroup(this, "チャネル情報", &grid);
    AddRow(grid, "振幅：", amplitude_, amplitude_lists);
    AddRow(grid, "オフセット：", offset_, new QLabel("[V or mA]"));
    AddRow(grid, "Duty(シンメトリ)：", duty_, new QLabel("[%]"));
    AddRow(grid, "位相：", phase_, new QLabel("[度]"));
    QGroupBox* sweep = MakeGroup(this, "スイープ", &grid);
    AddRow(grid, "簡易スイープ：", sweep_type_);
    AddRow(grid, "スイープ時間：", sweep_times_, new QLabel("[回]"));
    AddRow(grid, "スイープ変化前：", sweep_start_);
    AddRow(grid, "スイープ変化後：", sweep_stop_);

    QGroupBox* outer = MakeGroup(this, "チャネル設定", &grid);
    AddRow(grid, "チャネル番号：", channel_row);
    // rowCount() is evaluated anew for each call and gives the next free row. The groups span the
    // label, field and extra columns of the outer grid, which grid points to by now.
    grid->addWidget(info, grid->rowCount(), 0, 1, 3);
    grid->addWidget(sweep, grid->rowCount(), 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addWidget(MakeOkCancel(this));
    // Runs once all groups hang under the dialog, because it compares the labels found below the
    // given widget.
    AlignRowLabels(this);
}

ChannelInfo ChannelInfoDlg::Edited() const
{
    ChannelInfo edited;
    // Text without a leading number is read as 0, so there is no invalid state to report.
    edited.amplitude = ParseNumber(amplitude_->text());
    edited.offset = ParseNumber(offset_->text());
    edited.amplitude_type = static_cast<short>(amplitude_type_->currentIndex());
    edited.amplitude_unit = static_cast<short>(amplitude_unit_->currentIndex());
    edited.duty = ParseNumber(duty_->text());
    edited.phase = ParseNumber(phase_->text());
    edited.sweep_type = static_cast<short>(sweep_type_->currentIndex());
    // Undoes the offset of the constructor: row 2 becomes 3 times again, and no selection, -1,
    // becomes 0.
    edited.sweep_times = static_cast<short>(sweep_times_->currentIndex() + 1);
    edited.sweep_start = ParseNumber(sweep_start_->text());
    edited.sweep_stop = ParseNumber(sweep_stop_->text());
    return edited;
}
