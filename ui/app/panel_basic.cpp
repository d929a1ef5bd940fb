/*
 * Builds the controls of one settings panel and carries values between them and the first channel
 * of the document. A user's change goes through Edit as a lambda on DocumentSession, and the text
 * or state that comes back is put into the controls. Number boxes report through eventFilter,
 * which also makes the box just left the target of the arrow buttons by way of cursor_. The shown_
 * members remember the type and unit the displayed text is in, so a handler can tell the session
 * what to convert from. ShowSettings goes the other way and rewrites the controls from the
 * document.
 */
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

#include "edit/values.h"
#include "ui/app/child_frame.h"
#include "ui/app/color_buttons.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"

namespace orvane {
namespace {

constexpr int kDialog = 313;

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
    // An index of 5 in a list of two becomes 0. On an empty list Qt keeps the current index at -1,
    // while the answer is still 0.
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

// Creates the widgets first and connects them last. ConnectButtons and WatchLists rely on members
// and children that exist by then, so new controls belong above those calls.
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
        // The filter brings the box's focus, key and tool tip events to eventFilter; without it
        // typed values would not reach the document on leaving the box.
        e->installEventFilter(this);
        // The validator set here is also the mark by which NumberBoxEvent recognises a number box.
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
    // Keeps the layout from forcing its own minimum size on the panel.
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
    // The entries are replaced at run time when the range changes, so the width is fixed from a
    // sample text plus room for the frame and arrow. Otherwise the column could shift with the
    // unit.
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

    // Qt emits activated only for a choice by the user, not for setCurrentIndex. ShowSettings can
    // therefore set the lists without starting these handlers.
    connect(device_list_, &QComboBox::activated, this, &PanelBasic::OnDevice);
    // Return takes a typed value as leaving the box does.
    for (QLineEdit* e : {amplitude_, offset_, frequency_})
        connect(e, &QLineEdit::returnPressed, this, [this, e] {
            // The reason must not be the popup one, or both focus-out branches would ignore the
            // event. With a validator set, Qt emits returnPressed only for text the validator
            // accepts.
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            eventFilter(e, &out);
        });
    connect(amplitude_type_, &QComboBox::activated, this, &PanelBasic::OnAmplitudeType);
    connect(amplitude_unit_, &QComboBox::activated, this, &PanelBasic::OnAmplitudeUnit);
    connect(frequency_type_, &QComboBox::activated, this, &PanelBasic::OnFrequencyType);
    connect(frequency_unit_, &QComboBox::activated, this, &PanelBasic::OnFrequencyUnit);
    ConnectButtons();
    // Finds the lists by searching the children, so it has to follow their creation. Qt calls
    // slots in the order of connection, so the arrow target is cleared after the handlers
    // connected above have run.
    WatchLists();
}

// NumberBoxEvent goes first because on leaving a box it replaces text that is not a number with
// the stored value. The handlers below then read a number from the box.
bool PanelBasic::eventFilter(QObject* watched, QEvent* event)
{
    if (NumberBoxEvent(watched, event))
        return true;
    // Opening a popup such as the context menu takes the focus without the user leaving the box,
    // so it does not count as the end of typing. The handlers read the document, hence the last
    // test.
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

// Gives the text that NumberBoxEvent puts back when a box is left without a number in it. Levels
// are formatted in the unit now shown and clamped to the span of the range; without a channel the
// answer is empty.
std::string PanelBasic::StoredText(const QLineEdit* edit) const
{
    if (edit == frequency_)
        return StoredFrequencyText();
    const GenerationSettings& s = Doc().settings;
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
    // The offset limits depend on the span last set by TakeSpan, while the amplitude limits above
    // are looked up from the format code alone.
    if (edit == offset_)
        return LimitsText(LimitsOf(FieldKind::kOffset, code, span_max_, span_min_), code,
                          offset_unit_->text());
    return {};
}

void PanelBasic::FillLevelUnits(int range_code)
{
    amplitude_unit_->clear();
    // Codes above 99 are current ranges: 99 gives volts and 100 gives milliamperes. Entry 1 is LSB
    // in both cases, so a unit index keeps its place when the list is refilled. Clearing loses the
    // selection, which the caller must set again.
    amplitude_unit_->addItems({Text(range_code > 99 ? text::kMilliampere : text::kVolt), Text(text::kLsb)});
}

// Reads shown_amplitude_unit_, so that member has to be updated before the call. The offset has no
// unit list of its own and follows the amplitude's unit.
void PanelBasic::SetOffsetUnitLabel()
{
    const GenerationSettings& s = Doc().settings;
    const int range = s.channel_list.empty() ? 0 : s.channel_list.front().range;
    offset_unit_->setText(Text(LevelUnitTextId(shown_amplitude_unit_, range)));
}

// Fills the lists before ShowSettings selects entries in them. Answers false and touches nothing
// when there is no document.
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
    // Must match the list just filled: ShowFrequency refills the units only when the document's
    // type differs from this member.
    shown_frequency_type_ = 0;
    SelectOrFirst(frequency_unit_, doc.settings.frequency_unit);
    FillLevelUnits(0);

    // ShowSettings overwrites last_accepted with the result of the range lookup. Saving and
    // restoring it keeps the status that was there before the panel was set up.
    const int32_t status = last_accepted;
    ShowSettings();
    last_accepted = status;
    Frame().RefreshGraph();
    return true;
}

// The order matters: the unit list is filled before an entry is selected, the shown unit is set
// before the offset label is made, and the span is taken before the levels are clamped. Without a
// channel only the frequency part is refreshed.
void PanelBasic::ShowSettings()
{
    const GenerationSettings& s = Doc().settings;
    ShowFrequency();
    if (s.channel_list.empty())
        return;
    const ChannelSetting& c = s.channel_list.front();
    // Only 1 selects the second entry; a stored type or unit of 5, for example, shows as entry 0.
    // The document itself is not changed here.
    const int type = c.amplitude_type == 1 ? 1 : 0;
    const int unit = c.amplitude_unit == 1 ? 1 : 0;
    amplitude_type_->setCurrentIndex(type);
    shown_amplitude_type_ = type;
    FillLevelUnits(c.range);
    amplitude_unit_->setCurrentIndex(unit);
    shown_amplitude_unit_ = unit;
    SetOffsetUnitLabel();

    // An unknown range code leaves the span of range 0 in force and 0 in last_accepted, so the
    // clamping below still has limits to work with.
    last_accepted = TakeSpan(c.range) ? 1 : 0;

    const int lcode = LevelFormatCode(unit);
    Show(amplitude_, ClampLevel(lcode, c.amplitude, kRoleAmplitude, span_max_, span_min_).text);
    Show(offset_, ClampLevel(lcode, c.offset, kRoleOffset, span_max_, span_min_).text);
    EnableForWaveform(c.waveform);
}

// A constant output has no amplitude to set but keeps its offset, and with it the type and unit
// lists. The arbitrary waveform turns the four level controls off. An unknown waveform leaves them
// as they are, and the frequency controls are not touched.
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

// Takes a typed amplitude or offset into the document, then makes that box the arrow target. The
// target is taken even when the value did not change, so clicking through a box is enough to aim
// the arrows at it.
void PanelBasic::OnLevelKillFocus(int target)
{
    const GenerationSettings& s = Doc().settings;
    if (s.channel_list.empty())
        return;
    const ChannelSetting& c = s.channel_list.front();
    QLineEdit* edit = target == kTargetAmplitude ? amplitude_ : offset_;
    const float stored = target == kTargetAmplitude ? c.amplitude : c.offset;
    // Unit 1 is LSB and takes format code 0; volts or milliamperes take code 3. The arrow cursor
    // uses this code to place its digit.
    const int code = shown_amplitude_unit_ == 1 ? 0 : 3;
    const float typed = Number(edit);
    // Leaving a box without changing its value must not count as an edit of the document.
    if (!IsUnchanged(stored, typed)) {
        const int role = target == kTargetAmplitude ? kRoleAmplitude : kRoleOffset;
        // Copied to a local so that the lambda captures the unit's value and not the panel's this
        // pointer.
        const int unit = shown_amplitude_unit_;
        const Outcome o =
            Edit([=](DocumentSession& session) { return session.TypeLevel(0, role, typed, unit); });
        Show(edit, o.shown);
    }
    TakeArrowTarget(cursor_, static_cast<int16_t>(target), code);
}

void PanelBasic::OnFrequencyType(int index)
{
    // Qt also emits activated when the user picks the entry already shown, which must not convert
    // the value again.
    if (index == shown_frequency_type_ || index < 0)
        return;
    // Read before FillFrequencyUnits clears the list. The entry number is kept across the change
    // of type: entry 1 is kHz for a frequency and becomes msec for a period.
    const int unit = frequency_unit_->currentIndex() < 0 ? 0 : frequency_unit_->currentIndex();
    const int from = shown_frequency_type_;
    const Outcome o = Edit([=](DocumentSession& s) { return s.ChangeFrequencyType(from, index, unit); });
    if (cursor_.arrow_target == kTargetFrequency)
        cursor_.format_code = FrequencyFormatCode(index, unit);
    Show(frequency_, o.shown);
    // Clearing and refilling resets the selection, so the unit is selected again straight after.
    FillFrequencyUnits(index);
    frequency_unit_->setCurrentIndex(unit);
    shown_frequency_type_ = index;
}

// Hands the session the old and the new unit and shows the text it answers. The remembered unit is
// updated last, because it is the starting point of the conversion.
void PanelBasic::OnFrequencyUnit(int index)
{
    if (index == shown_frequency_unit_ || index < 0)
        return;
    const int from = shown_frequency_unit_;
    const Outcome o = Edit([=](DocumentSession& s) { return s.ChangeFrequencyUnit(from, index); });
    if (cursor_.arrow_target == kTargetFrequency)
        cursor_.format_code = FrequencyFormatCode(Doc().settings.frequency_type, index);
    Show(frequency_, o.shown);
    shown_frequency_unit_ = index;
}

// The session gets the old type, the new type, the unit and the amplitude from before the change.
// Picking the type already shown still goes through, with the two types equal.
void PanelBasic::OnAmplitudeType(int index)
{
    const GenerationSettings& s = Doc().settings;
    if (s.channel_list.empty() || index < 0)
        return;
    const float amplitude = s.channel_list.front().amplitude;
    const int from = shown_amplitude_type_;
    const int unit = shown_amplitude_unit_;
    const Outcome o = Edit([=](DocumentSession& session) {
        return session.ChangeAmplitudeType(0, from, index, unit, amplitude);
    });
    shown_amplitude_type_ = index;
    // An empty answer means there is no new text to show, so the box keeps what it has.
    if (!o.shown.empty())
        Show(amplitude_, o.shown);
}

// Amplitude and offset share one unit, so both boxes are rewritten after the change.
void PanelBasic::OnAmplitudeUnit(int index)
{
    const GenerationSettings& s = Doc().settings;
    if (s.channel_list.empty() || index < 0)
        return;
    const ChannelSetting& c = s.channel_list.front();
    const int from = shown_amplitude_unit_;
    // Both levels are copied out before Edit runs, so the lambda works with the values from before
    // the change.
    const float amplitude = c.amplitude;
    const float offset = c.offset;
    const Outcome o = Edit([=](DocumentSession& session) {
        return session.ChangeAmplitudeUnit(0, from, index, amplitude, offset);
    });
    if (o.changed == 0)
        return;
    // The channel is looked up again after Edit, so the boxes show what the document now holds.
    const ChannelSetting& now = Doc().settings.channel_list.front();
    const int code = LevelFormatCode(index);
    Show(amplitude_, FormatValue(code, now.amplitude));
    Show(offset_, FormatValue(code, now.offset));
    // Has to precede SetOffsetUnitLabel, which builds the label from this member.
    shown_amplitude_unit_ = index;
    SetOffsetUnitLabel();
}

void PanelBasic::OnDevice(int index)
{
    // ChooseDevice also answers true when the choice was refused but a device is open; the
    // settings are then shown again all the same.
    if (index < 0 || !ChooseDevice(index))
        return;
    ShowSettings();
}

// Gives null for a value that is none of the three targets. Callers use this as the test for
// having no arrow target.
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
    // The helpers move the digit held in cursor_ and tell whether it moved. At the end of the
    // number nothing is reselected and the focus stays where it is.
    const bool moved = more_significant ? SelectMoreSignificant(cursor_) : SelectLessSignificant(cursor_);
    if (moved)
        SelectDigit();
}

// Steps the marked digit of the target box and sends the result to the document. It does nothing
// without a target box or without a channel.
void PanelBasic::OnArrowStep(bool up)
{
    QLineEdit* edit = EditOfTarget(cursor_.arrow_target);
    const GenerationSettings& s = Doc().settings;
    if (!edit || s.channel_list.empty())
        return;
    switch (cursor_.arrow_target) {
    case kTargetAmplitude:
    case kTargetOffset: {
        const bool amp = cursor_.arrow_target == kTargetAmplitude;
        // The step starts from the text in the box and is held within the span of the range, so
        // the stepped value is ready to show before the document is told.
        const Clamped r = StepDigit(cursor_, amp ? FieldKind::kAmplitude : FieldKind::kOffset, Typed(edit),
                                    up, span_max_, span_min_);
        Show(edit, r.text);
        const int role = amp ? kRoleAmplitude : kRoleOffset;
        const int unit = shown_amplitude_unit_;
        const float value = r.value;
        Edit([=](DocumentSession& session) { return session.TypeLevel(0, role, value, unit); });
        break;
    }
    case kTargetFrequency: {
        // The stepped value goes through the frequency validation, which
        // applies it or shows the stored value again.
        const Clamped r = StepDigit(cursor_, FieldKind::kFrequency, Typed(edit), up);
        Show(edit, r.text);
        // A step that ends on the stored value, as one held at a limit can, is only displayed and
        // causes no edit.
        if (!IsUnchanged(s.frequency, r.value))
            ApplyFrequencyText(QString::fromStdString(r.text));
        break;
    }
    default:
        return;
    }
    // Setting the text drops the selection in the box, so the digit is marked again for the next
    // step.
    SelectDigit();
}

void PanelBasic::OnOutput()
{
    // The target is dropped before the output is switched, so the arrows do nothing until a number
    // box is left again.
    ClearArrowTarget(cursor_);
    SettingsPanel::OnOutput();
}

// A value of 0 means stopped. The level controls are first enabled together and then narrowed by
// waveform: after a constant output stops, the amplitude box is switched on here and off again by
// EnableForWaveform.
void PanelBasic::SetRunning(int running)
{
    const bool on = running == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{amplitude_type_, amplitude_, amplitude_unit_, offset_})
        w->setEnabled(on);
    if (on) {
        const GenerationSettings& s = Doc().settings;
        if (!s.channel_list.empty())
            EnableForWaveform(s.channel_list.front().waveform);
    }
    // An empty device list stays disabled even when the output is stopped.
    device_list_->setEnabled(on && device_list_->count() > 0);
    output_->SetFace(on ? kFaceStopped : kFaceRunning);
}

void PanelBasic::OnUpdate(uint32_t changed)
{
    // Changes outside these four bits do not concern the panel, so it leaves the boxes and any
    // typing in them alone.
    if ((changed & (change::kSetup | change::kChannels | change::kAdopted | change::kDevice)) == 0)
        return;
    // These two changes can alter which device is named, so the device list is rebuilt before the
    // settings are shown.
    if (changed & (change::kAdopted | change::kDevice))
        SelectDocumentDevice();
    ShowSettings();
}

int PanelBasic::ApplyWaveform(int waveform)
{
    const GenerationSettings& s = Doc().settings;
    // The file is asked for before the waveform is chosen, and without a channel no dialog opens.
    // A cancelled or refused file still reaches ChooseWaveform, with data_taken false, and the
    // session decides what that means.
    const bool data_taken = waveform == kArbitrary && !s.channel_list.empty() && ChooseArbitraryFile() == 1;
    const Outcome o =
        Edit([=](DocumentSession& session) { return session.ChooseWaveform(0, waveform, data_taken); });
    if (o.value < 0)
        return -1;
    // Follows the waveform the session answers, which need not be the one asked for.
    EnableForWaveform(o.value);
    return o.value;
}

int PanelBasic::ChooseArbitraryFile()
{
    const std::optional<QString> chosen = AskForFile(this, FileRequest{false, FileKind::kDataCsv});
    // Cancelling and a failed load both answer 0, so the caller cannot tell them apart.
    if (!chosen)
        return 0; // cancelled: the user knows, nothing failed
    const std::string path = chosen->toStdString();
    const Outcome o = Edit([&](DocumentSession& s) { return s.LoadArbitraryFile(0, path); });
    return o.accepted ? 1 : 0;
}

} // namespace orvane
