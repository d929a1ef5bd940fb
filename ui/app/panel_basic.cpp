#include "ui/app/panel_basic.h"

#include <memory>

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "edit/basic_rules.h"
#include "edit/incoming.h"
#include "edit/refresh.h"
#include "edit/values.h"
#include "files/data_csv.h"
#include "synthesis/synthesis.h"
#include "ui/app/child_frame.h"
#include "ui/app/color_buttons.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"

namespace orvane {
namespace {

constexpr int kDialog = 313;
// Arrow targets of this panel.
constexpr int kTargetAmplitude = 1;
constexpr int kTargetOffset = 2;

QString Dlg(int item)
{
    return Text(ResourceText(kDialog, item));
}

std::string Typed(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// Selects `index` when the list has it, else entry 0; answers what was selected.
int SelectOrFirst(QComboBox* box, int index)
{
    if (index < 0 || index >= box->count())
        index = 0;
    box->setCurrentIndex(index);
    return index;
}

} // namespace

PanelBasic::PanelBasic(CChildFrame& frame, QWidget* parent) : PanelCommon(frame, parent)
{
    BuildControls();
}

void PanelBasic::BuildControls()
{
    PaintWhite();

    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto edit = [&](int id) {
        auto* e = new QLineEdit(this);
        named(e, id);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for the widest value ("-10.000", "10000.0", "65535").
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("10000.0")) + 8);
        e->installEventFilter(this);
        MakeNumberBox(e, true, true);
        return e;
    };
    auto combo = [&](int id) {
        auto* c = new QComboBox(this);
        named(c, id);
        c->installEventFilter(this);
        return c;
    };

    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetNoConstraint);
    top->setContentsMargins(8, 6, 8, 8);
    top->setSpacing(8);

    device_group_ = new QGroupBox(Dlg(1001), this);
    named(device_group_, 1001);
    auto* dg = new QGridLayout(device_group_);
    device_list_ = combo(1028);
    dg->addWidget(new QLabel(Dlg(99001), device_group_), 0, 0);
    dg->addWidget(device_list_, 1, 0);
    device_list_->setParent(device_group_);
    top->addWidget(device_group_);

    channel_group_ = new QGroupBox(Dlg(1089), this);
    named(channel_group_, 1089);
    auto* cg = new QGridLayout(channel_group_);
    cg->setColumnStretch(1, 1);
    cg->setHorizontalSpacing(4);
    cg->setContentsMargins(6, 6, 6, 6);
    auto* number = new QHBoxLayout;
    number->addWidget(new QLabel(Dlg(99002), channel_group_));
    number->addSpacing(8);
    number->addWidget(new QLabel(Dlg(99003), channel_group_));
    number->addStretch(1);
    cg->addLayout(number, 0, 0, 1, 3);

    amplitude_type_ = combo(1107);
    amplitude_type_->setMinimumContentsLength(8);
    amplitude_ = edit(1020);
    amplitude_unit_ = combo(1066);
    amplitude_unit_->setFixedWidth(amplitude_unit_->fontMetrics().horizontalAdvance(QStringLiteral("msec")) +
                                   34);
    cg->addWidget(amplitude_type_, 1, 0);
    cg->addWidget(amplitude_, 1, 1);
    cg->addWidget(amplitude_unit_, 1, 2);

    offset_ = edit(1021);
    offset_unit_ = new QLabel(channel_group_);
    named(offset_unit_, 1067);
    cg->addWidget(new QLabel(Dlg(99004), channel_group_), 2, 0);
    cg->addWidget(offset_, 2, 1);
    cg->addWidget(offset_unit_, 2, 2);

    frequency_type_ = combo(1108);
    frequency_type_->setMinimumContentsLength(8);
    frequency_ = edit(1003);
    frequency_unit_ = combo(1029);
    frequency_unit_->setFixedWidth(frequency_unit_->fontMetrics().horizontalAdvance(QStringLiteral("msec")) +
                                   34);
    cg->addWidget(frequency_type_, 3, 0);
    cg->addWidget(frequency_, 3, 1);
    cg->addWidget(frequency_unit_, 3, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{amplitude_type_, amplitude_, amplitude_unit_, offset_,
                                                      frequency_type_, frequency_, frequency_unit_})
        w->setParent(channel_group_);
    top->addWidget(channel_group_);

    auto* arrows = new QHBoxLayout;
    arrows->setSpacing(4);
    auto arrow = [&](int id) { return AddArrowButton(Dlg(id), id, this, arrows); };
    left_ = arrow(1083);
    up_ = arrow(1081);
    down_ = arrow(1082);
    right_ = arrow(1086);
    top->addLayout(arrows);

    output_ = MakeOutputButton(Dlg(1025), this, 44);
    top->addWidget(output_);
    top->addStretch(1);

    connect(device_list_, &QComboBox::activated, this, &PanelBasic::OnDevice);
    connect(amplitude_type_, &QComboBox::activated, this, &PanelBasic::OnAmplitudeType);
    connect(amplitude_unit_, &QComboBox::activated, this, &PanelBasic::OnAmplitudeUnit);
    connect(frequency_type_, &QComboBox::activated, this, &PanelBasic::OnFrequencyType);
    connect(frequency_unit_, &QComboBox::activated, this, &PanelBasic::OnFrequencyUnit);
    ConnectButtons();
    WatchLists();
}

bool PanelBasic::eventFilter(QObject* watched, QEvent* event)
{
    if (NumberBoxEvent(watched, event))
        return true;
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && Document()) {
        if (watched == amplitude_)
            OnLevelKillFocus(kTargetAmplitude);
        else if (watched == offset_)
            OnLevelKillFocus(kTargetOffset);
        else if (watched == frequency_)
            OnFrequencyKillFocus();
    }
    return SettingsPanel::eventFilter(watched, event);
}

std::string PanelBasic::StoredText(const QLineEdit* edit) const
{
    if (edit == frequency_)
        return StoredFrequencyText();
    const Data& s = Doc().settings;
    if (s.channel_list.empty())
        return {};
    const ChannelSetting& c = s.channel_list.front();
    const int code = LevelFormatCode(shown_amplitude_unit_);
    if (edit == amplitude_)
        return ClampLevel(code, c.amplitude, kRoleAmplitude, span_max_, span_min_).text;
    if (edit == offset_)
        return ClampLevel(code, c.offset, kRoleOffset, span_max_, span_min_).text;
    return {};
}

QString PanelBasic::LimitsTip(const QLineEdit* edit) const
{
    if (edit == frequency_)
        return FrequencyLimitsTip();
    const int code = LevelFormatCode(shown_amplitude_unit_);
    if (edit == amplitude_)
        return LimitsText(LimitsOf(FieldKind::kAmplitude, code), code, amplitude_unit_->currentText());
    if (edit == offset_)
        return LimitsText(LimitsOf(FieldKind::kOffset, code, span_max_, span_min_), code,
                          offset_unit_->text());
    return {};
}

void PanelBasic::FillLevelUnits(int range_code)
{
    amplitude_unit_->clear();
    amplitude_unit_->addItems({Text(range_code > 99 ? text::kMilliampere : text::kVolt), Text(text::kLsb)});
}

void PanelBasic::SetOffsetUnitLabel()
{
    const Data& s = Doc().settings;
    const int range = s.channel_list.empty() ? 0 : s.channel_list.front().range;
    offset_unit_->setText(Text(LevelUnitTextId(shown_amplitude_unit_, range)));
}

bool PanelBasic::InitPanel()
{
    if (!Document())
        return false;
    COrvaneDoc& doc = Doc();
    InitDeviceAndOutput();

    frequency_type_->clear();
    frequency_type_->addItems({Text(text::kFrequencyLabel), Text(text::kPeriodLabel)});
    amplitude_type_->clear();
    amplitude_type_->addItems({Text(text::kAmplitudeLabel), Text(text::kVoltsPeakToPeak)});
    FillFrequencyUnits(0);
    shown_frequency_type_ = 0;
    SelectOrFirst(frequency_unit_, doc.settings.frequency_unit);
    FillLevelUnits(0);

    ForceOneChannel(doc.settings);
    const int32_t status = last_status;
    ShowSettings();
    last_status = status;
    doc.Rebuild();
    Frame().RefreshGraph();
    doc.current_channel = 0;
    return true;
}

void PanelBasic::ShowSettings()
{
    Data& s = Doc().settings;
    ShowFrequency();

    if (s.channel_list.empty())
        AddChannels(1, -1, s);
    ChannelSetting& c = s.channel_list.front();
    if (c.amplitude_type != 0 && c.amplitude_type != 1)
        c.amplitude_type = 0;
    amplitude_type_->setCurrentIndex(c.amplitude_type);
    shown_amplitude_type_ = c.amplitude_type;
    FillLevelUnits(c.range);
    if (c.amplitude_unit != 0 && c.amplitude_unit != 1)
        c.amplitude_unit = 0;
    amplitude_unit_->setCurrentIndex(c.amplitude_unit);
    shown_amplitude_unit_ = c.amplitude_unit;
    SetOffsetUnitLabel();

    last_status = TakeSpan(c.range) ? 1 : 0;

    const int lcode = LevelFormatCode(c.amplitude_unit);
    Show(amplitude_, ClampLevel(lcode, c.amplitude, kRoleAmplitude, span_max_, span_min_).text);
    Show(offset_, ClampLevel(lcode, c.offset, kRoleOffset, span_max_, span_min_).text);
    EnableForWaveform(c.waveform);
}

void PanelBasic::EnableForWaveform(int waveform)
{
    bool type = true, amplitude = true, unit = true, offset = true;
    switch (waveform) {
    case kSine:
    case kTriangle:
    case kRamp:
    case kSquare:
    case kNoise:
        break;
    case kConstant:
        amplitude = false;
        break;
    case kArbitrary:
        type = amplitude = unit = offset = false;
        break;
    default:
        return;
    }
    amplitude_type_->setEnabled(type);
    amplitude_->setEnabled(amplitude);
    amplitude_unit_->setEnabled(unit);
    offset_->setEnabled(offset);
}

void PanelBasic::OnLevelKillFocus(int target)
{
    Data& s = Doc().settings;
    if (s.channel_list.empty())
        return;
    ChannelSetting& c = s.channel_list.front();
    QLineEdit* edit = target == kTargetAmplitude ? amplitude_ : offset_;
    float& stored = target == kTargetAmplitude ? c.amplitude : c.offset;
    const int code = shown_amplitude_unit_ == 1 ? 0 : 3;
    const float typed = Number(edit);
    if (!IsUnchanged(stored, typed)) {
        const Clamped r = ClampLevel(code, typed, target == kTargetAmplitude ? kRoleAmplitude : kRoleOffset,
                                     span_max_, span_min_);
        Show(edit, r.text);
        stored = r.value;
        Refresh();
    }
    TakeArrowTarget(cursor_, static_cast<int16_t>(target), code);
}

void PanelBasic::RejectFrequency()
{
    const Data& s = Doc().settings;
    last_status = kStatusRejected;
    Show(frequency_, FormatValue(FrequencyFormatCode(s.frequency_type, s.frequency_unit), s.frequency));
}

void PanelBasic::ApplyFrequencyText(const QString& text)
{
    COrvaneDoc& doc = Doc();
    Data& s = doc.settings;
    const int type = frequency_type_->currentIndex();
    const int unit = frequency_unit_->currentIndex();
    const std::optional<TypedFrequency> typed = TakeTypedFrequency(text, type, unit, false);
    if (!typed)
        return;
    const Clamped& shown = typed->shown;
    const float f = typed->hz;
    const BasicFrequency r = CheckBasicFrequency(s, f, doc.output.period_count);
    switch (r.verdict) {
    case BasicFrequency::kOverCapacity:
        last_status = kStatusRejected;
        Show(frequency_, FormatValue(FrequencyFormatCode(type, unit), s.frequency));
        ShowErrorBox();
        return;
    case BasicFrequency::kClockOutside:
        RejectFrequency();
        return;
    case BasicFrequency::kAccepted:
        break;
    }
    Show(frequency_, shown.text);
    s.data_num = r.data_num;
    s.frequency_hz = f;
    s.frequency = shown.value;
    s.sampling_clock = r.clock;
    Refresh();
}

void PanelBasic::OnFrequencyType(int index)
{
    if (index == shown_frequency_type_ || index < 0)
        return;
    Data& s = Doc().settings;
    const int unit = frequency_unit_->currentIndex() < 0 ? 0 : frequency_unit_->currentIndex();
    const Clamped r = ConvertFrequencyType(s.frequency, index, unit);
    if (cursor_.arrow_target == kTargetFrequency)
        cursor_.format_code = FrequencyFormatCode(index, unit);
    Show(frequency_, r.text);
    s.frequency = r.value;
    s.frequency_type = static_cast<int16_t>(index);
    FillFrequencyUnits(index);
    frequency_unit_->setCurrentIndex(unit);
    shown_frequency_type_ = index;
}

void PanelBasic::OnFrequencyUnit(int index)
{
    if (index == shown_frequency_unit_ || index < 0)
        return;
    Data& s = Doc().settings;
    const Clamped r = ConvertFrequencyUnit(s.frequency, s.frequency_type, shown_frequency_unit_, index);
    if (cursor_.arrow_target == kTargetFrequency)
        cursor_.format_code = FrequencyFormatCode(s.frequency_type, index);
    Show(frequency_, r.text);
    s.frequency = r.value;
    s.frequency_unit = static_cast<int16_t>(index);
    shown_frequency_unit_ = index;
}

void PanelBasic::OnAmplitudeType(int index)
{
    Data& s = Doc().settings;
    if (s.channel_list.empty() || index < 0)
        return;
    ChannelSetting& c = s.channel_list.front();
    const TypeSwitch t =
        ConvertAmplitudeType(c.amplitude, shown_amplitude_type_, index, shown_amplitude_unit_);
    shown_amplitude_type_ = index;
    if (!t.changed)
        return;
    Show(amplitude_, t.amplitude.text);
    c.amplitude = t.amplitude.value;
    c.amplitude_type = static_cast<int16_t>(index);
}

void PanelBasic::OnAmplitudeUnit(int index)
{
    Data& s = Doc().settings;
    if (s.channel_list.empty() || index < 0)
        return;
    ChannelSetting& c = s.channel_list.front();
    const UnitSwitch u = ConvertLevelUnit(c.amplitude, c.offset, shown_amplitude_unit_, index, c.range,
                                          span_max_, span_min_, s.resolution);
    if (!u.changed)
        return;
    Show(amplitude_, u.amplitude.text);
    Show(offset_, u.offset.text);
    c.amplitude = u.amplitude.value;
    c.offset = u.offset.value;
    c.amplitude_unit = static_cast<int16_t>(index);
    shown_amplitude_unit_ = index;
    SetOffsetUnitLabel();
}

void PanelBasic::OnDevice(int index)
{
    if (index < 0 || OpenDevice(index) != 1)
        return;
    ShowSettings();
    Refresh();
}

QLineEdit* PanelBasic::EditOfTarget(int target) const
{
    switch (target) {
    case kTargetAmplitude:
        return amplitude_;
    case kTargetOffset:
        return offset_;
    case kTargetFrequency:
        return frequency_;
    default:
        return nullptr;
    }
}

void PanelBasic::OnArrowDigit(bool more_significant)
{
    const bool moved = more_significant ? SelectMoreSignificant(cursor_) : SelectLessSignificant(cursor_);
    if (moved)
        SelectDigit();
}

void PanelBasic::OnArrowStep(bool up)
{
    QLineEdit* edit = EditOfTarget(cursor_.arrow_target);
    Data& s = Doc().settings;
    if (!edit || s.channel_list.empty())
        return;
    ChannelSetting& c = s.channel_list.front();
    switch (cursor_.arrow_target) {
    case kTargetAmplitude:
    case kTargetOffset: {
        const bool amp = cursor_.arrow_target == kTargetAmplitude;
        const Clamped r = StepDigit(cursor_, amp ? FieldKind::kAmplitude : FieldKind::kOffset, Typed(edit),
                                    up, span_max_, span_min_);
        Show(edit, r.text);
        (amp ? c.amplitude : c.offset) = r.value;
        Refresh();
        break;
    }
    case kTargetFrequency: {
        // The stepped value goes through the frequency validation, which
        // applies it or shows the stored value again.
        const Clamped r = StepDigit(cursor_, FieldKind::kFrequency, Typed(edit), up);
        Show(edit, r.text);
        if (!IsUnchanged(s.frequency, r.value))
            ApplyFrequencyText(QString::fromStdString(r.text));
        break;
    }
    default:
        return;
    }
    SelectDigit();
}

void PanelBasic::OnOutput()
{
    ClearArrowTarget(cursor_);
    Frame().ToggleOutput();
}

void PanelBasic::SetRunning(int running)
{
    const bool on = running == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{amplitude_type_, amplitude_, amplitude_unit_, offset_})
        w->setEnabled(on);
    if (on) {
        const Data& s = Doc().settings;
        if (!s.channel_list.empty())
            EnableForWaveform(s.channel_list.front().waveform);
    }
    device_list_->setEnabled(on && device_list_->count() > 0);
    output_->SetFace(on ? kFaceStopped : kFaceRunning);
}

int PanelBasic::StoreToSettings()
{
    COrvaneDoc& doc = Doc();
    Data& s = doc.settings;
    const int index = device_list_->currentIndex();
    if (index < 0 && doc.automation_open == 1)
        return 0;

    char name[kDriverTextCapacity] = {};
    char type[kDriverTextCapacity] = {};
    if (index >= 0 && doc.device.Record(DacQueryDeviceName(static_cast<int16_t>(index), name, type)) == 0) {
        name[kDriverTextCapacity - 1] = type[kDriverTextCapacity - 1] = '\0';
        s.devname = type;
        s.devname_name = name;
    } else {
        s.devname = kNoDeviceName;
        s.devname_name = kNoDeviceName;
    }

    s.channels = 1;
    s.frequency = ShownFrequency();
    s.frequency_type = static_cast<int16_t>(std::max(frequency_type_->currentIndex(), 0));
    s.frequency_unit = static_cast<int16_t>(std::max(frequency_unit_->currentIndex(), 0));
    s.oscillation_type = kNoBurst;
    s.start_trigger = 0;
    s.flag_data_num = 0;

    const TimingResult timing = SolveTiming(s, doc.output.period_count);
    last_status = timing.ok ? 1 : 0;
    if (!timing.ok) {
        ShowErrorBox();
        return 0;
    }
    if (s.channel_list.empty())
        AddChannels(1, -1, s);
    ChannelSetting& c = s.channel_list.front();
    c.amplitude = Number(amplitude_);
    c.offset = Number(offset_);
    c.amplitude_type = static_cast<int16_t>(std::max(amplitude_type_->currentIndex(), 0));
    c.amplitude_unit = static_cast<int16_t>(std::max(amplitude_unit_->currentIndex(), 0));
    ForceBasicChannelShape(c);
    return 1;
}

bool PanelBasic::ApplySettings(Data incoming)
{
    COrvaneDoc& doc = Doc();
    Data& s = doc.settings;

    const int current = FillDeviceList(s.devname_name);
    const int opened_index = DeviceForIncoming(incoming, current);
    if (opened_index < 0)
        return false;
    const int opened = OpenDevice(opened_index);
    device_list_->setCurrentIndex(opened_index < device_list_->count() ? opened_index : -1);
    if (opened != 1)
        return false;

    ForceOneChannel(s);
    ForceOneChannel(incoming);
    TakeSetupFields(incoming, s);
    ApplyLoadedChannels(incoming, s, Frame().LoadingPath());

    ShowSettings();
    StoreToSettings();
    doc.Rebuild();
    if (PanelBtn* bar = Frame().ButtonBar())
        bar->Select(s.channel_list.front().waveform);
    return true;
}

void PanelBasic::OnUpdate(CView*)
{
    HandleRequest();
    ShowSettings();
}

int PanelBasic::ApplyWaveform(int waveform)
{
    COrvaneDoc& doc = Doc();
    Data& s = doc.settings;
    const bool data_taken = waveform == kArbitrary && !s.channel_list.empty() && ChooseArbitraryFile() == 1;
    const BasicWaveform r = SelectBasicWaveform(s, waveform, data_taken);
    if (r.waveform < 0)
        return -1;
    EnableForWaveform(r.waveform);
    if (r.rebuild) {
        doc.Rebuild();
        Frame().RefreshGraph();
    }
    return r.waveform;
}

int PanelBasic::ChooseArbitraryFile()
{
    const std::optional<QString> chosen = AskForFile(this, FileRequest{false, FileKind::kDataCsv});
    if (!chosen)
        return 0; // cancelled: the user knows, nothing failed
    if (chosen->isEmpty()) {
        ShowMessageBox(this, Text(text::kFailedToOpen), AppTitle(), BoxIcon::kWarning);
        return 0;
    }
    Data& s = Doc().settings;
    ChannelSetting& c = s.channel_list.front();
    // Read into a table of its own: a file that fails leaves the channel's
    // data and path as they were.
    auto table = std::make_unique<PeriodTable>();
    const std::string path = chosen->toStdString();
    ChannelSetting probe;
    if (!probe.set_path(path) || !LoadArbitraryData(path, *table, 0)) {
        ShowMessageBox(this, Text(text::kFailedToLoad), AppTitle(), BoxIcon::kWarning);
        return 0;
    }
    c.set_path(path);
    c.arbitrary = std::move(table);
    return 1;
}

} // namespace orvane
