/*
 * Builds a dialog in which a button click leads to a call on the document over D-Bus, with the
 * returned code shown in the result box. The constructor creates the controls, arranges them,
 * connects the buttons and only then binds to a document and fills in the start values. The
 * handlers share one pattern: fetch the interface, make the call, and show its code if the call
 * came back. They take their arguments from the controls at the moment of the click, so nothing is
 * cached between clicks.
 */
#include "docket_dlg.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace sample;

namespace {

// Orvane runs in a directory of its own, so a relative path is completed
// against the directory this program runs in before it is sent.
QString PathToSend(const QLineEdit* edit)
{
    // An empty text goes out empty, since completing it would turn it into the path of the current
    // directory. A typed "wave.csv" becomes that name inside the directory the process is in at
    // the time of the click.
    const QString typed = edit->text();
    if (typed.isEmpty() || QDir::isAbsolutePath(typed))
        return typed;
    return QDir::current().absoluteFilePath(typed);
}

} // namespace

CDocketDlg::CDocketDlg(const QDBusConnection& bus, QWidget* parent) : SampleDlg(bus, parent)
{
    setWindowTitle("Fileサンプル");

    screen_size_ = MakeList(this, 1002);
    device_name_ = MakeEdit(this, 1003);
    QPushButton* open = MakeButton(this, 1001, "OpenApplication");
    QPushButton* device_name = MakeButton(this, 1006, "SetDeviceName");
    setting_file_ = MakeEdit(this, 1015);
    QPushButton* export_file = MakeButton(this, 1013, "ExportSettingFile");
    QPushButton* import_file = MakeButton(this, 1004, "ImportSettingFile");
    channel_ = MakeList(this, 1020);
    wave_type_ = MakeList(this, 1011);
    QPushButton* wave_type = MakeButton(this, 1010, "SetWaveType");
    data_file_ = MakeEdit(this, 1016);
    QPushButton* set_data = MakeButton(this, 1014, "SetArbitraryDataFile");
    QPushButton* get_data = MakeButton(this, 1012, "GetArbitraryDataFile");
    save_count_ = MakeList(this, 1018);
    QPushButton* save = MakeButton(this, 1017, "SaveDataFile");
    QPushButton* start = MakeButton(this, 1000, "StartOperation");
    QPushButton* status = MakeButton(this, 1009, "GetApplicationStatus");
    // Read-only because it only displays the answer of the status button; the user has nothing to
    // enter here.
    status_ = MakeEdit(this, 1019);
    status_->setReadOnly(true);
    QPushButton* stop = MakeButton(this, 1008, "StopOperation");
    QPushButton* close_application = MakeButton(this, 1007, "CloseApplication");
    QLineEdit* result = MakeResultBox(1005);
    QPushButton* close = MakeButton(this, 8, "閉じる");
    close->setDefault(true);

    // Two buttons side by side in the field column.
    auto pair = [this](QWidget* a, QWidget* b) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(a);
        layout->addWidget(b);
        return row;
    };

    // One pointer serves all the groups: MakeGroup sets it to the new group's grid, so the AddRow
    // calls must directly follow the group they belong to.
    QGridLayout* grid = nullptr;
    QGroupBox* init = MakeGroup(this, "初期化処理", &grid);
    AddRow(grid, "画面サイズ：", screen_size_);
    AddRow(grid, "デバイス名：", device_name_);
    AddRow(grid, QString(), pair(open, device_name));
    QGroupBox* setting = MakeGroup(this, "設定ファイル設定", &grid);
    AddRow(grid, "設定ファイル名：", PathRow(setting_file_, "INIFile (*.ini)"));
    AddRow(grid, QString(), pair(export_file, import_file));
    QGroupBox* channel = MakeGroup(this, "チャネル設定", &grid);
    AddRow(grid, "CH：", channel_);
    QGroupBox* wave = MakeGroup(this, "波形タイプ設定", &grid);
    AddRow(grid, "波形タイプ：", wave_type_, wave_type);
    QGroupBox* data = MakeGroup(this, "データファイル設定", &grid);
    AddRow(grid, "データファイル名：", PathRow(data_file_, "CSVFile (*.csv)"));
    AddRow(grid, QString(), pair(set_data, get_data));
    AddRow(grid, "保存データ数：", save_count_, save);
    QGroupBox* run = MakeGroup(this, "動作", &grid);
    AddRow(grid, "出力開始：", start);
    AddRow(grid, QString(), status);
    AddRow(grid, "ステータス：", status_);
    AddRow(grid, "出力停止：", stop);
    QGroupBox* end = MakeGroup(this, "終了処理", &grid);
    AddRow(grid, QString(), close_application);

    LayOut({init, setting, channel, wave}, {data, run, end}, result, close);

    connect(open, &QPushButton::clicked, this, [this] { OnOpenApplication(screen_size_, device_name_); });
    connect(device_name, &QPushButton::clicked, this, &CDocketDlg::OnSetDeviceName);
    connect(export_file, &QPushButton::clicked, this, &CDocketDlg::OnExportSettingFile);
    connect(import_file, &QPushButton::clicked, this, &CDocketDlg::OnImportSettingFile);
    connect(wave_type, &QPushButton::clicked, this, [this] { OnSetWaveType(channel_, wave_type_); });
    connect(set_data, &QPushButton::clicked, this, &CDocketDlg::OnSetArbitraryDataFile);
    connect(get_data, &QPushButton::clicked, this, &CDocketDlg::OnGetArbitraryDataFile);
    connect(save, &QPushButton::clicked, this, &CDocketDlg::OnSaveDataFile);
    // The base class's handlers are protected, so their addresses can only be taken through this
    // class's name, not through SampleDlg.
    connect(start, &QPushButton::clicked, this, &CDocketDlg::OnStartOperation);
    connect(status, &QPushButton::clicked, this, [this] { OnGetApplicationStatus(status_); });
    connect(stop, &QPushButton::clicked, this, &CDocketDlg::OnStopOperation);
    connect(close_application, &QPushButton::clicked, this, &CDocketDlg::OnCloseApplication);
    connect(close, &QPushButton::clicked, this, &CDocketDlg::OnClose);

    // Binding comes last because a bus error is reported in the result box, which must exist by
    // then. The buttons are already connected, so they still respond after a failure, and the
    // close button can end the dialog.
    if (!Bind())
        return; // the controls stay empty: there is no document to set up
    FillList(screen_size_, ScreenSizeNames());
    device_name_->setText("DAC000");
    // The entries start at 0, so the row index is the channel number itself and the handlers send
    // it without an offset.
    FillList(channel_, NumberNames(0, 16));
    FillList(wave_type_, WaveTypeNames());
    // OnSaveDataFile recognises the multi-channel choice by its row, 1, so the order of these two
    // entries matters.
    FillList(save_count_, {"単チャネル", "複数チャネル"});
}

// The path edit with its browse button, which fills the edit with the chosen file.
QWidget* CDocketDlg::PathRow(QLineEdit* edit, const QString& filter)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Leaves room for about 24 wide characters in the current font, as paths tend to be long.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
    auto* browse = new QToolButton(row);
    // Derived from the edit's own id, for example "1015.browse", so the edit must have its
    // objectName before it is passed in.
    browse->setObjectName(edit->objectName() + ".browse");
    browse->setText("...");
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    // The filter is captured by value because the lambda outlives this call; the edit is captured
    // as a pointer and belongs to the same dialog.
    connect(browse, &QToolButton::clicked, this, [this, edit, filter] {
        // The chooser opens at the path that would be sent, so a relative name is looked up in the
        // same place as in the calls. Cancelling gives an empty string and leaves the typed text
        // alone.
        const QString chosen = BrowseFile(this, filter, PathToSend(edit));
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    return row;
}

void CDocketDlg::OnSetDeviceName()
{
    // Fetched anew at each click instead of being kept. Orvane() has already shown the failure
    // message when it answers null, so the handler just returns.
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    const QDBusReply<int> reply = orvane->SetDeviceName(device_name_->text());
    if (Answered(reply))
        ShowResult(ResultLine("SetDeviceName", reply.value()));
}

void CDocketDlg::OnExportSettingFile()
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    // Export and import share one edit, so a file just written can be read back without typing its
    // name again.
    const QDBusReply<int> reply = orvane->ExportSettingFile(PathToSend(setting_file_), 0);
    if (Answered(reply))
        ShowResult(ResultLine("ExportSettingFile", reply.value()));
}

void CDocketDlg::OnImportSettingFile()
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    const QDBusReply<int> reply = orvane->ImportSettingFile(PathToSend(setting_file_), 0);
    if (Answered(reply))
        ShowResult(ResultLine("ImportSettingFile", reply.value()));
}

void CDocketDlg::OnSetArbitraryDataFile()
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    // The row index is the channel number. The data file edit used here also serves
    // GetArbitraryDataFile, which overwrites it, and SaveDataFile.
    const QDBusReply<int> reply =
        orvane->SetArbitraryDataFile(static_cast<short>(channel_->currentIndex()), PathToSend(data_file_), 0);
    if (Answered(reply))
        ShowResult(ResultLine("SetArbitraryDataFile", reply.value()));
}

void CDocketDlg::OnGetArbitraryDataFile()
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    // Both variables are filled in by the call. The path ends up in the edit, while arg is needed
    // only to complete the signature.
    QString path;
    short arg = 0;
    const QDBusReply<int> reply =
        orvane->GetArbitraryDataFile(static_cast<short>(channel_->currentIndex()), path, arg);
    // A call that did not come back carries no path, so the edit keeps its text.
    if (!Answered(reply))
        return;
    ShowResult(ResultLine("GetArbitraryDataFile", reply.value()));
    // Whatever the answer: a channel without a file empties the box.
    data_file_->setText(path);
}

void CDocketDlg::OnSaveDataFile()
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    // "複数チャネル" saves every channel; "単チャネル" the channel of the list.
    const bool all = save_count_->currentIndex() == 1;
    // The two parameters go together: (1, 0) for all channels, where the list is ignored, and (0,
    // n) for a single one, so channel 5 gives (0, 5).
    const auto param1 = static_cast<short>(all ? 1 : 0);
    const auto param2 = static_cast<short>(all ? 0 : channel_->currentIndex());
    const QDBusReply<int> reply = orvane->SaveDataFile(PathToSend(data_file_), param1, param2);
    if (Answered(reply))
        ShowResult(ResultLine("SaveDataFile", reply.value()));
}
