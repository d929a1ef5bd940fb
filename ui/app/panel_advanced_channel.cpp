// PanelAdvanced, its channel group: one channel record at a
// time, chosen in the channel list; which controls are usable follows the
// channel's waveform.
#include <memory>

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "edit/advanced_rules.h"
#include "edit/values.h"
#include "ui/app/child_frame.h"
#include "ui/app/panel_advanced.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"

namespace orvane {
namespace {

// Usable controls by waveform; the sweep edits follow the sweep choice where
// the sweep list itself is usable.
struct WaveformControls {
    // Each flag is handed to setEnabled of one control. The table below fills the struct by
    // position, so a change in the order of the fields would still compile and switch the wrong
    // controls.
    bool amplitude_type, amplitude, unit, offset, duty, phase, sweep;
};
// The waveform number itself is the row index, so the rows must stay in the order of the waveform
// constants, and EnableForWaveform checks the range before it reads a row.
constexpr WaveformControls kControlsByWaveform[kArbitrary + 1] = {
    {true, true, true, true, false, true, true},       // 0 sine
    {true, false, true, true, false, false, false},    // 1 constant
    {true, true, true, true, true, true, false},       // 2 triangle
    {true, true, true, true, false, true, false},      // 3 ramp
    {true, true, true, true, true, true, true},        // 4 square
    {true, true, true, true, false, false, false},     // 5 noise
    {false, false, false, false, false, false, false}, // 6 arbitrary
};

// These are positions in the sweep list as well as the values kept in a record. Position 1 has two
// meanings: frequency for a sine, duty for a square, so code that tests it must look at the
// waveform too.
constexpr int kSweepNone = 0;
constexpr int kSweepFrequencyOrDuty = 1;
constexpr int kSweepAmplitude = 2;
constexpr int kSweepOffset = 3;

QString FromStd(const std::string& s)
{
    return QString::fromStdString(s);
}

// The level unit is taken from the first record whichever channel is shown; an empty channel list
// counts as range 0.
int RangeOfFirst(const GenerationSettings& s)
{
    return s.channel_list.empty() ? 0 : s.channel_list.front().range;
}

} // namespace

// The result points into the document's channel list, so it must be fetched again after an edit
// that could rebuild that list. It is null when nothing is selected or the selected row has no
// record behind it.
const ChannelSetting* PanelAdvanced::Shown() const
{
    const GenerationSettings& s = Doc().settings;
    const int k = ShownIndex();
    if (k < 0 || k >= static_cast<int>(s.channel_list.size()))
        return nullptr;
    return &s.channel_list[static_cast<size_t>(k)];
}

int PanelAdvanced::ShownIndex() const
{
    return channel_list_->currentIndex();
}

void PanelAdvanced::FillLevelUnits(int range_code)
{
    // Clearing the list loses its selection, so the caller has to select the unit again
    // afterwards, as ShowChannel does. Range codes from 100 up are labelled in milliamperes, the
    // lower ones in volts; LSB is the second entry either way.
    amplitude_unit_->clear();
    amplitude_unit_->addItems({Text(range_code > 99 ? text::kMilliampere : text::kVolt), Text(text::kLsb)});
}

void PanelAdvanced::SetOffsetUnitLabel()
{
    // The unit comes from shown_amplitude_unit_, not from the list, so that member must be up to
    // date before this is called.
    offset_unit_->setText(Text(LevelUnitTextId(shown_amplitude_unit_, RangeOfFirst(Doc().settings))));
}

void PanelAdvanced::SelectOrFirst(QComboBox* box, int value)
{
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : 0);
}

void PanelAdvanced::ShowChannel()
{
    const ChannelSetting* r = Shown();
    if (!r)
        return;
    const GenerationSettings& s = Doc().settings;
    // The old value is kept and put back, not simply cleared, so that a caller which is itself
    // filling the panel stays guarded after this returns.
    const bool was_filling = filling_;
    filling_ = true;
    SelectOrFirst(freqrate_, r->freqrate);
    SelectOrFirst(amplitude_type_, r->amplitude_type);
    shown_amplitude_type_ = amplitude_type_->currentIndex();
    FillLevelUnits(RangeOfFirst(s));
    SelectOrFirst(amplitude_unit_, r->amplitude_unit);
    // Read back from the list, because SelectOrFirst may have shown entry 0 in place of the stored
    // value. The offset label on the next line depends on it.
    shown_amplitude_unit_ = amplitude_unit_->currentIndex();
    SetOffsetUnitLabel();

    SetSweepUnitLabels();
    RelabelForWaveform(r->waveform, ShownIndex());

    // A range code that the lookup does not know borrows the span of range 0, so the clamps below
    // always have limits to work with.
    RangeSpan span = LookupRange(r->range);
    if (!span.known)
        span = LookupRange(0);
    span_max_ = static_cast<float>(span.maximum);
    span_min_ = static_cast<float>(span.minimum);
    const int code = LevelFormatCode(r->amplitude_unit);
    cursor_.format_code = static_cast<int16_t>(code);
    // The clamps here affect only the text shown; the record is read through a const pointer and
    // keeps its stored value.
    Show(amplitude_, ClampLevel(code, r->amplitude, kRoleAmplitude, span_max_, span_min_).text);
    Show(offset_, ClampLevel(code, r->offset, kRoleOffset, span_max_, span_min_).text);
    Show(duty_, ClampDuty(kTwoDecimals, r->duty).text);
    Show(phase_, ClampPhase(kTwoDecimals, r->phase).text);
    filling_ = was_filling;

    ShowDataFile(*r);
    if (PanelBtn* bar = Frame().ButtonBar())
        bar->Select(r->waveform);
    // While the output runs, the enabled state of the controls is left as it is, so choosing
    // another channel to look at does not unlock them.
    if (!Running())
        EnableForWaveform(r->waveform);
}

void PanelAdvanced::ShowDataFile(const ChannelSetting& r)
{
    const bool arbitrary = r.waveform == kArbitrary;
    data_file_->setVisible(arbitrary);
    if (!arbitrary)
        return;
    const QString path = QString::fromStdString(std::string(r.path()));
    // Only the file name fits the label's purpose, for example "wave.csv" for "/data/wave.csv";
    // the tool tip carries the full path. A record without a file shows "-".
    const QString name = path.isEmpty() ? QStringLiteral("-") : QFileInfo(path).fileName();
    data_file_->setText(Text(text::kDataFile).arg(name));
    data_file_->setToolTip(path);
}

void PanelAdvanced::OnChannelSelected(int index)
{
    // A combo box reports -1 when it is cleared, and there is no channel to show then.
    if (index < 0)
        return;
    shown_channel_ = index;
    ShowChannel();
}

void PanelAdvanced::EnableForWaveform(int waveform)
{
    if (waveform < 0 || waveform > kArbitrary)
        return;
    const WaveformControls& on = kControlsByWaveform[waveform];
    amplitude_type_->setEnabled(on.amplitude_type);
    amplitude_->setEnabled(on.amplitude);
    amplitude_unit_->setEnabled(on.unit);
    offset_->setEnabled(on.offset);
    duty_->setEnabled(on.duty);
    phase_->setEnabled(on.phase);
    sweep_->setEnabled(on.sweep);
    // The three sweep edits need all of this at once: a waveform that can sweep, a sweep other
    // than none, and no running output. Where the waveform cannot sweep, the list is also put back
    // to none.
    const bool sweeping = on.sweep && Selection(sweep_) != kSweepNone;
    if (!on.sweep)
        sweep_->setCurrentIndex(kSweepNone);
    for (QLineEdit* e : {sweep_time_, sweep_start_, sweep_end_})
        e->setEnabled(sweeping && !Running());
}

void PanelAdvanced::ShowSweepRange(int waveform, const ChannelSetting& r)
{
    // The same two record fields hold a duty, a level or a frequency, depending on waveform and
    // sweep. With sweep 1 a square shows them as duty with two decimals, while a sine falls
    // through to the last branch and shows them in the current frequency format. That branch also
    // serves a channel without a sweep.
    if (waveform == kSquare && r.sweep == kSweepFrequencyOrDuty) {
        Show(sweep_start_, ClampDuty(kTwoDecimals, r.sweep_item1).text);
        Show(sweep_end_, ClampDuty(kTwoDecimals, r.sweep_item2).text);
    } else if (waveform == kSine && (r.sweep == kSweepAmplitude || r.sweep == kSweepOffset)) {
        const int role = r.sweep == kSweepAmplitude ? kRoleAmplitude : kRoleOffset;
        const int code = LevelFormatCode(shown_amplitude_unit_);
        Show(sweep_start_, ClampLevel(code, r.sweep_item1, role, span_max_, span_min_).text);
        Show(sweep_end_, ClampLevel(code, r.sweep_item2, role, span_max_, span_min_).text);
    } else {
        const int code = FrequencyFormatCode(Selection(frequency_type_), Selection(frequency_unit_));
        Show(sweep_start_, ClampFrequency(code, r.sweep_item1).text);
        Show(sweep_end_, ClampFrequency(code, r.sweep_item2).text);
    }
}

void PanelAdvanced::RelabelForWaveform(int waveform, int record)
{
    const GenerationSettings& s = Doc().settings;
    if (record < 0 || record >= static_cast<int>(s.channel_list.size()))
        return;
    const ChannelSetting& r = s.channel_list[static_cast<size_t>(record)];
    // Only sine and square have a usable sweep list, so for the others the list and the sweep
    // edits keep their contents and just the duty label changes. A triangle uses the duty edit for
    // its symmetry.
    if (waveform != kSine && waveform != kSquare) {
        duty_label_->setText(Text(waveform == kTriangle ? text::kSymmetry : text::kDutyRatio));
        return;
    }
    sweep_->clear();
    if (waveform == kSquare)
        sweep_->addItems({Text(text::kNone), Text(text::kSweepDuty)});
    else
        sweep_->addItems({Text(text::kNone), Text(text::kSweepFrequency), Text(text::kSweepAmplitude),
                          Text(text::kSweepOffset)});
    // The refilled list has lost its selection, so it is taken from the record again. The square's
    // list has two entries: a stored sweep of 3 would show as none there, but as offset for a
    // sine.
    SelectOrFirst(sweep_, r.sweep);
    Show(sweep_time_, FormatValue(kWholeNumber, r.sweep_time));
    ShowSweepRange(waveform, r);
    duty_label_->setText(Text(text::kDutyRatio));
}

int PanelAdvanced::ChangeWaveform(int waveform)
{
    const ChannelSetting* r = Shown();
    if (!r || waveform < 0 || waveform > kArbitrary)
        return -1;
    const GenerationSettings& s = Doc().settings;
    const int index = ShownIndex();
    // Copied out before any edit runs, because the record behind r may change or move during the
    // file load or the waveform edit.
    const int previous = r->waveform;
    bool data_taken = false;
    if (waveform == kArbitrary) {
        // Only for the record the list shows, with the channel count in force.
        const bool shown_is_record = Selection(channel_count_) + 1 == s.channels && r->channel == index;
        // The file is asked for before the waveform is chosen, so that the session can be told
        // whether data was taken. If the record check fails, the short circuit keeps the file
        // dialog from opening.
        data_taken = shown_is_record && ChooseArbitraryFile(index) == 1;
    }
    const Outcome o = Edit([=](DocumentSession& d) { return d.ChooseWaveform(index, waveform, data_taken); });
    // A negative answer means no waveform to report, so the previous one stands. For example,
    // going from sine (0) to an answer of 4 counts as changed: the sweep goes back to none, the
    // list is rebuilt for a square and row 4 of the table is applied.
    const int now = o.value < 0 ? previous : o.value;
    const bool changed = now != previous;
    if (changed)
        sweep_->setCurrentIndex(kSweepNone);
    RelabelForWaveform(now, index);
    if (o.accepted) {
        // Arbitrary is applied even when it was already the waveform, since pressing its button
        // again can load another file.
        if (changed || now == kArbitrary)
            EnableForWaveform(now);
    } else if (previous == kArbitrary) {
        EnableForWaveform(kArbitrary);
    }
    return now;
}

int PanelAdvanced::ChooseArbitraryFile(int index)
{
    const std::optional<QString> path = AskForFile(this, FileRequest{false, FileKind::kDataCsv});
    if (!path)
        return 0; // cancelled: the user knows, nothing failed
    const std::string file = path->toStdString();
    // A refused load returns 0 just like a cancelled dialog, so ChangeWaveform treats both as no
    // data taken.
    const Outcome o = Edit([&](DocumentSession& d) { return d.LoadArbitraryFile(index, file); });
    return o.accepted ? 1 : 0;
}

QString PanelAdvanced::SweepUnitText() const
{
    // Either label would do, as SetSweepUnitLabels writes the same text to both.
    return sweep_unit1_->text();
}

void PanelAdvanced::SetSweepUnitLabels()
{
    const ChannelSetting* r = Shown();
    QString text = QStringLiteral("-");
    if (r) {
        const GenerationSettings& s = Doc().settings;
        // The sweep is read from the record, not from the list, so a new choice must be stored
        // before this is called. Without a sweep, or without a record, both labels show "-".
        if (r->sweep == kSweepFrequencyOrDuty && r->waveform == kSine) {
            text = Text(FrequencyUnitTextId(Selection(frequency_type_), Selection(frequency_unit_)));
        } else if (r->sweep == kSweepFrequencyOrDuty && r->waveform == kSquare) {
            text = Text(text::kPercent)
                       .replace(QStringLiteral("%%"), QStringLiteral("%")); // a format's "%", shown once
        } else if (r->sweep == kSweepAmplitude || r->sweep == kSweepOffset) {
            text = Text(LevelUnitTextId(Selection(amplitude_unit_), RangeOfFirst(s)));
        }
    }
    sweep_unit1_->setText(text);
    sweep_unit2_->setText(text);
}

void PanelAdvanced::OnSweep(int index)
{
    ApplySweep(index < 0 ? 0 : index);
}

void PanelAdvanced::ApplySweep(int index)
{
    const ChannelSetting* r = Shown();
    if (!r)
        return;
    const int channel = ShownIndex();
    // Both ends are read before the edit and go to the session together with the choice.
    const float start = Number(sweep_start_);
    const float end = Number(sweep_end_);
    Edit([=](DocumentSession& d) { return d.ChooseSweep(channel, index, start, end); });
    // The edit may have replaced the record, so the old pointer is not used past this point.
    r = Shown();
    if (!r)
        return;
    SetSweepUnitLabels();
    const bool sweeping = index != kSweepNone;
    for (QLineEdit* e : {sweep_time_, sweep_start_, sweep_end_})
        e->setEnabled(sweeping && !Running());
    if (sweeping) {
        const GenerationSettings& s = Doc().settings;
        // The new sweep can change what the range means, for example from frequency to amplitude,
        // so the arrow cursor's format and both texts are renewed from the rule of the record as
        // now stored.
        cursor_.format_code = SweepRangeRuleOf(s, *r).code;
        Show(sweep_start_, ClampSweepRange(s, *r, r->sweep_item1, span_max_, span_min_).text);
        Show(sweep_end_, ClampSweepRange(s, *r, r->sweep_item2, span_max_, span_min_).text);
    }
}

void PanelAdvanced::OnChannelEdit(int target)
{
    const ChannelSetting* r = Shown();
    if (!r)
        return;
    QLineEdit* edit = EditOfTarget(target);
    const int level = LevelFormatCode(shown_amplitude_unit_);
    // Amplitude and offset use the format of the current level unit; duty and phase keep the
    // preset code 2.
    float stored = 0.0f;
    int code = 2;
    switch (target) {
    case 1:
        stored = r->amplitude;
        code = level;
        break;
    case 2:
        stored = r->offset;
        code = level;
        break;
    case 4:
        stored = r->duty;
        break;
    case 5:
        stored = r->phase;
        break;
    default:
        return;
    }
    const float typed = Number(edit);
    // Leaving an edit without changing it makes no edit of the document. The target is still taken
    // below, so the arrows can work on a field that was merely visited.
    if (!IsUnchanged(stored, typed)) {
        cursor_.format_code = static_cast<int16_t>(code);
        Show(edit, TakeChannelValue(target, typed).shown);
    }
    TakeTarget(target, code);
}

Outcome PanelAdvanced::TakeChannelValue(int target, float value)
{
    const int channel = ShownIndex();
    // The last known unit is passed along, because a typed level has no meaning without the unit
    // it was typed in.
    const int unit = shown_amplitude_unit_;
    return Edit([=](DocumentSession& d) {
        switch (target) {
        case kTargetAmplitude:
            return d.TypeLevel(channel, kRoleAmplitude, value, unit);
        case kTargetOffset:
            return d.TypeLevel(channel, kRoleOffset, value, unit);
        case kTargetDuty:
            return d.TypeDuty(channel, value);
        case kTargetPhase:
            return d.TypePhase(channel, value);
        case kTargetSweepStart:
        case kTargetSweepEnd:
            // Both ends share one call; the flag tells the session which of them was typed.
            return d.TypeSweepRange(channel, target == kTargetSweepStart, value);
        default:
            return Outcome{};
        }
    });
}

void PanelAdvanced::OnSweepTimeKillFocus()
{
    const ChannelSetting* r = Shown();
    if (!r)
        return;
    cursor_.format_code = 0;
    // ApplySweepTime runs only for a changed value, and a refused one returns here before the
    // target is taken.
    if (!IsUnchanged(r->sweep_time, Number(sweep_time_)) && !ApplySweepTime(Number(sweep_time_)))
        return;
    TakeTarget(kTargetSweepTime, kWholeNumber);
}

bool PanelAdvanced::ApplySweepTime(float typed)
{
    if (!Shown())
        return false;
    const int channel = ShownIndex();
    const Outcome o = Edit([=](DocumentSession& d) { return d.TypeSweepTime(channel, typed); });
    // The session's text is shown whether or not it accepted the value, so the edit does not keep
    // a refused entry.
    Show(sweep_time_, o.shown);
    return o.accepted;
}

void PanelAdvanced::OnSweepRangeKillFocus(bool start)
{
    const ChannelSetting* r = Shown();
    if (!r || Selection(sweep_) == kSweepNone)
        return;
    // The rule depends on the record's waveform and sweep, and its code serves both the cursor and
    // the target.
    const SweepRangeRule rule = SweepRangeRuleOf(Doc().settings, *r);
    cursor_.format_code = rule.code;
    QLineEdit* edit = start ? sweep_start_ : sweep_end_;
    const float stored = start ? r->sweep_item1 : r->sweep_item2;
    const float typed = Number(edit);
    if (!IsUnchanged(stored, typed))
        Show(edit, TakeChannelValue(start ? 7 : 8, typed).shown);
    TakeTarget(start ? kTargetSweepStart : kTargetSweepEnd, rule.code);
}

void PanelAdvanced::OnAmplitudeType(int index)
{
    if (!Shown() || index < 0)
        return;
    const int channel = ShownIndex();
    // The list already shows the new type when this runs, so the type before the change is known
    // only from this member.
    const int from = shown_amplitude_type_;
    const int unit = shown_amplitude_unit_;
    const float amplitude = Number(amplitude_);
    const Outcome o = Edit(
        [=](DocumentSession& d) { return d.ChangeAmplitudeType(channel, from, index, unit, amplitude); });
    shown_amplitude_type_ = index;
    // An empty text means the session has nothing new to show, and the amplitude edit is left
    // alone.
    if (!o.shown.empty())
        Show(amplitude_, o.shown);
}

void PanelAdvanced::OnAmplitudeUnit(int index)
{
    if (!Shown() || index < 0 || index == shown_amplitude_unit_)
        return;
    const int channel = ShownIndex();
    const int from = shown_amplitude_unit_;
    const float amplitude = Number(amplitude_);
    const float offset = Number(offset_);
    const Outcome o = Edit(
        [=](DocumentSession& d) { return d.ChangeAmplitudeUnit(channel, from, index, amplitude, offset); });
    if (o.changed == 0)
        return;
    // Fetched after the edit, so the levels shown are those now stored, written in the format of
    // the new unit. A sine's sweep range is rewritten too when it sweeps a level.
    const ChannelSetting* r = Shown();
    const int code = LevelFormatCode(index);
    Show(amplitude_, FormatValue(code, r->amplitude));
    Show(offset_, FormatValue(code, r->offset));
    if (r->waveform == kSine && (r->sweep == kSweepAmplitude || r->sweep == kSweepOffset)) {
        Show(sweep_start_, FormatValue(code, r->sweep_item1));
        Show(sweep_end_, FormatValue(code, r->sweep_item2));
    }
    // This must precede SetOffsetUnitLabel, which reads the member and would otherwise show the
    // former unit.
    shown_amplitude_unit_ = index;
    if (r->sweep == kSweepAmplitude || r->sweep == kSweepOffset)
        SetSweepUnitLabels();
    SetOffsetUnitLabel();
}

void PanelAdvanced::OnFreqRate(int index)
{
    if (!Shown() || index < 0)
        return;
    const int channel = ShownIndex();
    Edit([=](DocumentSession& d) { return d.ChooseMagnification(channel, index); });
}

void PanelAdvanced::OnArrowDigit(bool more_significant)
{
    // When the cursor cannot move further, the selected digit stays as it is.
    const bool moved = more_significant ? SelectMoreSignificant(cursor_) : SelectLessSignificant(cursor_);
    if (moved)
        SelectDigit();
}

void PanelAdvanced::OnArrowStep(bool up)
{
    const int target = cursor_.arrow_target;
    QLineEdit* edit = EditOfTarget(target);
    const ChannelSetting* r = Shown();
    // Frequency, wave count and stop value (3, 9 and 10) belong to the device, so they can be
    // stepped without a channel record; every other target needs one.
    if (!edit || !edit->isEnabled() || (!r && target != 3 && target != 9 && target != 10))
        return;
    FieldKind kind = FieldKind::kFrequency;
    switch (target) {
    case 1:
        kind = FieldKind::kAmplitude;
        break;
    case 2:
        kind = FieldKind::kOffset;
        break;
    case 4:
        kind = FieldKind::kDuty;
        break;
    case 5:
        kind = FieldKind::kPhase;
        break;
    case 6:
    case 9:
        kind = FieldKind::kCount;
        break;
    case 10:
        kind = FieldKind::kCountOrZero;
        break;
    case 7:
    case 8:
        // The record cannot be null here, since the check above lets a missing one through only
        // for targets 3, 9 and 10.
        kind = SweepRangeRuleOf(Doc().settings, *r).kind;
        break;
    default:
        break;
    }
    // The step starts from the text in the edit, not from the stored value, and comes back already
    // clamped as both text and value.
    const Clamped c = StepDigit(cursor_, kind, edit->text().toStdString(), up, span_max_, span_min_);
    Show(edit, c.text);
    // One transaction a step: it stores the stepped value and builds once.
    switch (target) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 7:
    case 8:
        TakeChannelValue(target, c.value);
        break;
    case 3:
        // Frequency goes on as text, while the other targets pass the number.
        ApplyFrequencyText(FromStd(c.text));
        break;
    // A stepped sweep length meets the clock window as a typed one does.
    case 6:
        ApplySweepTime(c.value);
        break;
    case 9:
        ApplyWaveNum(c.value);
        break;
    case 10:
        ApplyStop(c.value);
        break;
    default:
        break;
    }
    // Rewriting the text drops the selection in the edit, so the digit is selected again for the
    // next step.
    SelectDigit();
}

} // namespace orvane
