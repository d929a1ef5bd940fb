/*
 * Builds a dialog that drives a document over D-Bus and edits its device and channel settings in
 * sub-dialogs. The constructor creates, arranges and connects the controls before it binds to a
 * document and fills in the start values. The two settings handlers take the same path: clear the
 * result box, read the present values, let the user edit a copy, then write it back in two calls.
 * The second write is made only if the first answered 0, and a call that fails on the bus ends the
 * handler after its message.
 */
#include "polyset_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "channel_info_dlg.h"
#include "device_info_dlg.h"

using namespace sample;

CPolysetDlg::CPolysetDlg(const QDBusConnection& bus, QWidget* parent) : SampleDlg(bus, parent)
{
    setWindowTitle("複数チャネル波形設定");

    device_name_ = MakeEdit(this, 1003);
    screen_size_ = MakeList(this, 1002);
    QPushButton* open = MakeButton(this, 1001, "OpenApplication");
    QPushButton* device = MakeButton(this, 1012, "デバイス設定");
    channel_ = MakeList(this, 1015);
    QPushButton* channel = MakeButton(this, 1013, "チャネル設定");
    wave_type_ = MakeList(this, 1011);
    QPushButton* wave_type = MakeButton(this, 1010, "SetWaveType");
    QPushButton* start = MakeButton(this, 1000, "StartOperation");
    QPushButton* status = MakeButton(this, 1009, "GetApplicationStatus");
    status_ = MakeEdit(this, 1006);
    status_->setReadOnly(true);
    QPushButton* stop = MakeButton(this, 1008, "StopOperation");
    QPushButton* close_application = MakeButton(this, 1007, "CloseApplication");
    QLineEdit* result = MakeResultBox(1005);
    QPushButton* close = MakeButton(this, 8, "閉じる");
    close->setDefault(true);

    // Redirected by each MakeGroup call, so rows land in the group made last; keep a group and its
    // rows together.
    QGridLayout* grid = nullptr;
    QGroupBox* init = MakeGroup(this, "初期化処理", &grid);
    AddRow(grid, "デバイス名：", device_name_);
    AddRow(grid, "画面サイズ：", screen_size_);
    AddRow(grid, QString(), open);
    QGroupBox* device_group = MakeGroup(this, "デバイス設定", &grid);
    AddRow(grid, QString(), device);
    QGroupBox* channel_group = MakeGroup(this, "チャネル設定", &grid);
    AddRow(grid, "CH：", channel_, channel);
    AddRow(grid, "波形タイプ：", wave_type_, wave_type);
    QGroupBox* run = MakeGroup(this, "動作", &grid);
    AddRow(grid, "出力開始：", start);
    AddRow(grid, QString(), status);
    AddRow(grid, "ステータス：", status_);
    AddRow(grid, "出力停止：", stop);
    QGroupBox* end = MakeGroup(this, "終了処理", &grid);
    AddRow(grid, QString(), close_application);

    LayOut({init, device_group, channel_group}, {run, end}, result, close);

    connect(open, &QPushButton::clicked, this, [this] { OnOpenApplication(screen_size_, device_name_); });
    connect(device, &QPushButton::clicked, this, &CPolysetDlg::OnDeviceSetting);
    connect(channel, &QPushButton::clicked, this, &CPolysetDlg::OnChannelSetting);
    connect(wave_type, &QPushButton::clicked, this, [this] { OnSetWaveType(channel_, wave_type_); });
    // Inherited handlers that need no controls are connected directly, and named through this
    // class because they are protected in the base. Those that need controls go through lambdas
    // that pass them in.
    connect(start, &QPushButton::clicked, this, &CPolysetDlg::OnStartOperation);
    connect(status, &QPushButton::clicked, this, [this] { OnGetApplicationStatus(status_); });
    connect(stop, &QPushButton::clicked, this, &CPolysetDlg::OnStopOperation);
    connect(close_application, &QPushButton::clicked, this, &CPolysetDlg::OnCloseApplication);
    connect(close, &QPushButton::clicked, this, &CPolysetDlg::OnClose);

    // Needs the result box made above, since that is where a bus error is reported. Start values
    // are set only after success, so a failed start leaves the lists without entries.
    if (!Bind())
        return; // the controls stay empty: there is no document to set up
    device_name_->setText("DAC000");
    FillList(screen_size_, ScreenSizeNames());
    FillList(channel_, NumberNames(0, 16));
    FillList(wave_type_, WaveTypeNames());
}

void CPolysetDlg::OnDeviceSetting()
{
    // Cleared first, so that a cancelled dialog or a failed call does not leave the line of an
    // earlier button standing.
    ShowResult(QString());
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    // Filled piece by piece by the two read calls below. Both must come back before the dialog
    // opens, so the user never edits defaults in place of real settings.
    DeviceInfo shown;
    short type = 0, unit = 0, arg = 0;
    if (!Answered(orvane->GetDeviceSetting(shown.ao_channels, shown.frequency, type, unit, arg)))
        return;
    // The interface has two numbers where the dialog has one list: type 1 with unit 0 gives row 2,
    // "sec".
    shown.unit_selection = 2 * type + unit;
    if (!Answered(
            orvane->GetOscilation(shown.oscilation_type, shown.oscilation_start, shown.oscilation_stop, arg)))
        return;

    // Lives on the stack and is only hidden when exec ends, so its controls can still be read by
    // Edited afterwards.
    DeviceInfoDlg dialog(shown, this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const DeviceInfo edited = dialog.Edited();
    // Splits the row back into its two numbers: row 3, "msec", gives type 1 and unit 1.
    const QDBusReply<int> device = orvane->SetDeviceSetting(edited.ao_channels, edited.frequency,
                                                            static_cast<short>(edited.unit_selection / 2),
                                                            static_cast<short>(edited.unit_selection & 1), 0);
    if (!Answered(device))
        return;
    // A non-zero code ends the sequence here, so the burst is not sent on top of device settings
    // that were not accepted.
    if (device.value() != 0) {
        ShowResult(QString::asprintf("SetDeviceSetting = %d", device.value()));
        return;
    }
    const QDBusReply<int> burst =
        orvane->SetOscilation(edited.oscilation_type, edited.oscilation_start, edited.oscilation_stop, 0);
    // The success text stands for both writes, because this point is reached only after the first
    // one answered 0.
    if (Answered(burst))
        ShowResult(burst.value() != 0 ? ResultLine("SetOscilation", burst.value())
                                      : QStringLiteral("デバイス設定：正常終了"));
}

void CPolysetDlg::OnChannelSetting()
{
    ShowResult(QString());
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    // Taken once, so that the reads, the sub-dialog and the writes all concern the same channel.
    const auto ch = static_cast<short>(channel_->currentIndex());
    short wave_type = 0, arg = 0;
    ChannelInfo shown;
    // The waveform is asked of the document and not taken from the list, whose selection may not
    // have been sent yet. It decides which sweeps the sub-dialog offers.
    if (!Answered(orvane->GetWaveType(ch, wave_type, arg)))
        return;
    if (!Answered(orvane->GetChannelSetting(ch, shown.amplitude, shown.offset, shown.amplitude_type,
                                            shown.amplitude_unit, shown.duty, shown.phase, arg)))
        return;
    // The last of three reads; together they fill the values shown, and any failure stops before
    // the sub-dialog appears.
    if (!Answered(orvane->GetAoSweep(ch, shown.sweep_type, shown.sweep_times, shown.sweep_start,
                                     shown.sweep_stop, arg)))
        return;

    ChannelInfoDlg dialog(ch, wave_type, shown, this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const ChannelInfo edited = dialog.Edited();
    const QDBusReply<int> setting =
        orvane->SetChannelSetting(ch, edited.amplitude, edited.offset, edited.amplitude_type,
                                  edited.amplitude_unit, edited.duty, edited.phase, 0);
    if (!Answered(setting))
        return;
    // The sweep is sent only after the channel settings were accepted with 0; otherwise their code
    // is the result shown.
    if (setting.value() != 0) {
        ShowResult(QString::asprintf("SetChannelSetting = %d", setting.value()));
        return;
    }
    const QDBusReply<int> sweep = orvane->SetAoSweep(ch, edited.sweep_type, edited.sweep_times,
                                                     edited.sweep_start, edited.sweep_stop, 0);
    // Any non-zero code names the sweep call as the one that answered it; 0 means that both writes
    // went through.
    if (Answered(sweep))
        ShowResult(sweep.value() != 0 ? ResultLine("SetAoSweep", sweep.value())
                                      : QStringLiteral("チャネル設定：正常終了"));
}
