// PanelAdvanced, its channel group: one channel record at a
// time, chosen in the channel list; which controls are usable follows the
// channel's waveform.
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "edit/advanced_rules.h"
#include "edit/refresh.h"
#include "edit/values.h"
#include "files/data_csv.h"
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
    bool amplitude_type, amplitude, unit, offset, duty, phase, sweep;
};
constexpr WaveformControls kControlsByWaveform[kArbitrary + 1] = {
    {true, true, true, true, false, true, true},       // 0 sine
    {true, false, true, true, false, false, false},    // 1 constant
    {true, true, true, true, true, true, false},       // 2 triangle
    {true, true, true, true, false, true, false},      // 3 ramp
    {true, true, true, true, true, true, true},        // 4 square
    {true, true, true, true, false, false, false},     // 5 noise
    {false, false, false, false, false, false, false}, // 6 arbitrary
};

constexpr int kSweepNone = 0;
constexpr int kSweepFrequencyOrDuty = 1;
constexpr int kSweepAmplitude = 2;
constexpr int kSweepOffset = 3;

QString FromStd(const std::string& s)
{
    return QString::fromStdString(s);
}

int RangeOfFirst(const Data& s)
{
    return s.channel_list.empty() ? 0 : s.channel_list.front().range;
}

} // namespace

ChannelSetting* PanelAdvanced::Shown()
{
    Data& s = Doc().settings;
    const int k = ShownIndex();
    if (k < 0 || k >= static_cast<int>(s.channel_list.size()))
        return nullptr;
    return &s.channel_list[static_cast<size_t>(k)];
}

const ChannelSetting* PanelAdvanced::Shown() const
{
    const Data& s = Doc().settings;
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
    amplitude_unit_->clear();
    amplitude_unit_->addItems({Text(range_code > 99 ? text::kMilliampere : text::kVolt), Text(text::kLsb)});
}

void PanelAdvanced::SetOffsetUnitLabel()
{
    offset_unit_->setText(Text(LevelUnitTextId(shown_amplitude_unit_, RangeOfFirst(Doc().settings))));
}

// A stored value outside the list (only a damaged file has one) shows the
// first entry, and the record takes that entry's value, so that what is shown
// is what is stored and output.
void PanelAdvanced::SelectOrReset(QComboBox* box, int value, int16_t* field)
{
    if (value < 0 || value >= box->count()) {
        value = 0;
        *field = 0;
    }
    box->setCurrentIndex(value);
}

void PanelAdvanced::SelectOrReset(QComboBox* box, int value, int32_t* field)
{
    if (value < 0 || value >= box->count()) {
        value = 0;
        *field = 0;
    }
    box->setCurrentIndex(value);
}

void PanelAdvanced::ShowChannel()
{
    ChannelSetting* r = Shown();
    if (!r)
        return;
    const Data& s = Doc().settings;
    const bool was_filling = filling_;
    filling_ = true;
    SelectOrReset(freqrate_, r->freqrate, &r->freqrate);
    SelectOrReset(amplitude_type_, r->amplitude_type, &r->amplitude_type);
    shown_amplitude_type_ = r->amplitude_type;
    FillLevelUnits(RangeOfFirst(s));
    SelectOrReset(amplitude_unit_, r->amplitude_unit, &r->amplitude_unit);
    shown_amplitude_unit_ = r->amplitude_unit;
    SetOffsetUnitLabel();

    SetSweepUnitLabels();
    RelabelForWaveform(r->waveform, ShownIndex());

    RangeSpan span = LookupRange(r->range);
    if (!span.known)
        span = LookupRange(0);
    span_max_ = static_cast<float>(span.maximum);
    span_min_ = static_cast<float>(span.minimum);
    const int code = LevelFormatCode(r->amplitude_unit);
    cursor_.format_code = static_cast<int16_t>(code);
    Show(amplitude_, ClampLevel(code, r->amplitude, kRoleAmplitude, span_max_, span_min_).text);
    Show(offset_, ClampLevel(code, r->offset, kRoleOffset, span_max_, span_min_).text);
    Show(duty_, ClampDuty(2, r->duty).text);
    Show(phase_, ClampPhase(2, r->phase).text);
    filling_ = was_filling;

    if (PanelBtn* bar = Frame().ButtonBar())
        bar->Select(r->waveform);
    if (!Running())
        EnableForWaveform(r->waveform);
}

void PanelAdvanced::OnChannelSelected(int index)
{
    if (index < 0)
        return;
    shown_channel_ = index;
    ShowChannel();
}

int PanelAdvanced::StoreChannelControls()
{
    COrvaneDoc& doc = Doc();
    ChannelSetting* r = Shown();
    if (!r)
        return 0;
    doc.current_channel = ShownIndex();
    r->freqrate = Selection(freqrate_);
    r->amplitude_type = static_cast<int16_t>(Selection(amplitude_type_));
    r->amplitude_unit = static_cast<int16_t>(Selection(amplitude_unit_));
    r->sweep = static_cast<int16_t>(Selection(sweep_));
    r->amplitude = Number(amplitude_);
    r->offset = Number(offset_);
    r->duty = Number(duty_);
    r->phase = Number(phase_);
    if (r->waveform == kSine || r->waveform == kSquare) {
        r->sweep_time = static_cast<int16_t>(std::trunc(Number(sweep_time_)));
        r->sweep_item1 = Number(sweep_start_);
        r->sweep_item2 = Number(sweep_end_);
    } else {
        r->sweep_time = 1;
    }
    return 1;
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
    if (on.sweep) {
        ApplySweep(Selection(sweep_));
        return;
    }
    sweep_->setCurrentIndex(kSweepNone);
    for (QLineEdit* e : {sweep_time_, sweep_start_, sweep_end_})
        e->setEnabled(false);
}

void PanelAdvanced::ShowSweepRange(int waveform, const ChannelSetting& r)
{
    if (waveform == kSquare && r.sweep == kSweepFrequencyOrDuty) {
        Show(sweep_start_, ClampDuty(2, r.sweep_item1).text);
        Show(sweep_end_, ClampDuty(2, r.sweep_item2).text);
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
    Data& s = Doc().settings;
    if (record < 0 || record >= static_cast<int>(s.channel_list.size()))
        return;
    ChannelSetting& r = s.channel_list[static_cast<size_t>(record)];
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
    SelectOrReset(sweep_, r.sweep, &r.sweep);
    Show(sweep_time_, FormatValue(0, r.sweep_time));
    ShowSweepRange(waveform, r);
    duty_label_->setText(Text(text::kDutyRatio));
}

int PanelAdvanced::ChangeWaveform(int waveform)
{
    ChannelSetting* r = Shown();
    if (!r || waveform < 0 || waveform > kArbitrary)
        return -1;
    const Data& s = Doc().settings;
    const int index = ShownIndex();
    const int previous = r->waveform;
    int result = waveform;
    if (waveform == kArbitrary) {
        // Only for the record the list shows, with the channel count in force.
        const bool shown_is_record = Selection(channel_count_) + 1 == s.channels && r->channel == index;
        const int chosen = shown_is_record ? ChooseArbitraryFile(index) : 0;
        last_status = chosen;
        result = chosen == 1 ? kArbitrary : previous;
    } else {
        last_status = kStatusAccepted;
    }
    const bool changed = result != previous;
    if (changed) {
        r->waveform = static_cast<int16_t>(result);
        sweep_->setCurrentIndex(kSweepNone);
        r->sweep = 0;
    }
    RelabelForWaveform(result, index);
    if (last_status == kStatusAccepted) {
        if (changed || result == kArbitrary) {
            EnableForWaveform(result);
            // The sweep handler has already rebuilt for a sine or a square.
            if (result != kSine && result != kSquare) {
                Doc().Rebuild();
                Frame().RefreshGraph();
            }
        }
    } else if (previous == kArbitrary) {
        EnableForWaveform(kArbitrary);
    }
    return result;
}

int PanelAdvanced::ChooseArbitraryFile(int index)
{
    COrvaneDoc& doc = Doc();
    Data& s = doc.settings;
    if (index < 0 || index >= static_cast<int>(s.channel_list.size()))
        return 0;
    auto warn = [&](int text_id) {
        ShowMessageBox(this, Text(text_id), AppTitle(), BoxIcon::kWarning);
        return 0;
    };
    const std::optional<QString> path = AskForFile(this, FileRequest{false, FileKind::kDataCsv});
    if (!path)
        return 0; // cancelled: the user knows, nothing failed
    if (path->isEmpty())
        return warn(text::kFailedToOpen);
    // Read into a table of its own first: a failed load leaves the channel
    // with its previous data and file, as it keeps its waveform.
    const std::string file = path->toStdString();
    auto table = std::make_unique<PeriodTable>();
    ChannelSetting& r = s.channel_list[static_cast<size_t>(index)];
    if (file.size() >= static_cast<size_t>(kPathCapacity) || !LoadArbitraryData(file, *table, 0))
        return warn(text::kFailedToLoad);
    r.set_path(file);
    r.arbitrary = std::move(table);
    return 1;
}

QString PanelAdvanced::SweepUnitText() const
{
    return sweep_unit1_->text();
}

void PanelAdvanced::SetSweepUnitLabels()
{
    ChannelSetting* r = Shown();
    QString text = QStringLiteral("-");
    if (r) {
        const Data& s = Doc().settings;
        if (r->sweep == kSweepFrequencyOrDuty && r->waveform == kSine) {
            const int id = FrequencyUnitTextId(Selection(frequency_type_), Selection(frequency_unit_));
            text = Text(id);
            SetSweepUnit(*r, id);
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
    ChannelSetting* r = Shown();
    if (!r)
        return;
    if (index != r->sweep) {
        r->sweep = static_cast<int16_t>(index);
        SetSweepUnitLabels();
    }
    const bool sweeping = index != kSweepNone;
    for (QLineEdit* e : {sweep_time_, sweep_start_, sweep_end_})
        e->setEnabled(sweeping && !Running());
    if (sweeping) {
        const std::string unit = SweepUnitText().toStdString();
        cursor_.format_code = SweepRangeRuleFor(unit, r->sweep).code;
        const Clamped a = ClampSweepRange(unit, r->sweep, Number(sweep_start_), span_max_, span_min_);
        const Clamped b = ClampSweepRange(unit, r->sweep, Number(sweep_end_), span_max_, span_min_);
        Show(sweep_start_, a.text);
        Show(sweep_end_, b.text);
        r->sweep_item1 = a.value;
        r->sweep_item2 = b.value;
    }
    Refresh();
}

void PanelAdvanced::OnChannelEdit(int target)
{
    ChannelSetting* r = Shown();
    if (!r)
        return;
    QLineEdit* edit = EditOfTarget(target);
    const int level = LevelFormatCode(shown_amplitude_unit_);
    float* stored = nullptr;
    int code = 2;
    switch (target) {
    case 1:
        stored = &r->amplitude;
        code = level;
        break;
    case 2:
        stored = &r->offset;
        code = level;
        break;
    case 4:
        stored = &r->duty;
        break;
    case 5:
        stored = &r->phase;
        break;
    default:
        return;
    }
    const float typed = Number(edit);
    if (!IsUnchanged(*stored, typed)) {
        cursor_.format_code = static_cast<int16_t>(code);
        Clamped c;
        if (target == 1)
            c = ClampLevel(code, typed, kRoleAmplitude, span_max_, span_min_);
        else if (target == 2)
            c = ClampLevel(code, typed, kRoleOffset, span_max_, span_min_);
        else if (target == 4)
            c = ClampDuty(code, typed);
        else
            c = ClampPhase(code, typed);
        Show(edit, c.text);
        *stored = c.value;
        Refresh();
    }
    TakeTarget(target, code);
}

void PanelAdvanced::OnSweepTimeKillFocus()
{
    ChannelSetting* r = Shown();
    if (!r)
        return;
    cursor_.format_code = 0;
    if (!IsUnchanged(r->sweep_time, Number(sweep_time_)) && !ApplySweepTime(Number(sweep_time_)))
        return;
    TakeTarget(6, 0);
}

bool PanelAdvanced::ApplySweepTime(float typed)
{
    ChannelSetting* r = Shown();
    if (!r)
        return false;
    Data& s = Doc().settings;
    const Clamped c = ClampCount(0, typed, false);
    Show(sweep_time_, c.text);
    const int16_t previous = r->sweep_time;
    const auto wanted = static_cast<int16_t>(c.value);
    const SweepTimeCheck check = CheckSweepTime(s, ShownIndex(), wanted);
    if (!check.accepted) {
        // The clock would leave its window: the previous length stays.
        last_status = kStatusRejected;
        r->sweep_time = previous;
        Show(sweep_time_, FormatValue(0, previous));
        return false;
    }
    r->sweep_time = wanted;
    last_status = kStatusAccepted;
    s.sampling_clock = check.clock;
    Refresh();
    return true;
}

void PanelAdvanced::OnSweepRangeKillFocus(bool start)
{
    ChannelSetting* r = Shown();
    if (!r || Selection(sweep_) == kSweepNone)
        return;
    const std::string unit = SweepUnitText().toStdString();
    const SweepRangeRule rule = SweepRangeRuleFor(unit, r->sweep);
    cursor_.format_code = rule.code;
    QLineEdit* edit = start ? sweep_start_ : sweep_end_;
    float& stored = start ? r->sweep_item1 : r->sweep_item2;
    const float typed = Number(edit);
    if (!IsUnchanged(stored, typed)) {
        const Clamped c = ClampSweepRange(unit, r->sweep, typed, span_max_, span_min_);
        Show(edit, c.text);
        stored = c.value;
        Refresh();
    }
    TakeTarget(start ? 7 : 8, rule.code);
}

void PanelAdvanced::OnAmplitudeType(int index)
{
    ChannelSetting* r = Shown();
    if (!r || index < 0)
        return;
    const TypeSwitch t =
        ConvertAmplitudeType(Number(amplitude_), shown_amplitude_type_, index, shown_amplitude_unit_);
    shown_amplitude_type_ = index;
    if (!t.changed)
        return;
    Show(amplitude_, t.amplitude.text);
    r->amplitude = t.amplitude.value;
    r->amplitude_type = static_cast<int16_t>(index);
}

void PanelAdvanced::OnAmplitudeUnit(int index)
{
    ChannelSetting* r = Shown();
    if (!r || index < 0 || index == shown_amplitude_unit_)
        return;
    Data& s = Doc().settings;
    const int old_unit = shown_amplitude_unit_;
    const UnitSwitch u = ConvertLevelUnit(Number(amplitude_), Number(offset_), old_unit, index, r->range,
                                          span_max_, span_min_, s.resolution);
    if (!u.changed)
        return;
    Show(amplitude_, u.amplitude.text);
    Show(offset_, u.offset.text);
    r->amplitude = u.amplitude.value;
    r->offset = u.offset.value;
    if (r->waveform == kSine && (r->sweep == kSweepAmplitude || r->sweep == kSweepOffset)) {
        ConvertLevelSweep(s, ShownIndex(), old_unit, index, span_max_, span_min_);
        const int code = LevelFormatCode(index);
        Show(sweep_start_, FormatValue(code, r->sweep_item1));
        Show(sweep_end_, FormatValue(code, r->sweep_item2));
    }
    shown_amplitude_unit_ = index;
    r->amplitude_unit = static_cast<int16_t>(index);
    if (r->sweep == kSweepAmplitude || r->sweep == kSweepOffset)
        SetSweepUnitLabels();
    SetOffsetUnitLabel();
}

void PanelAdvanced::OnFreqRate(int index)
{
    ChannelSetting* r = Shown();
    if (!r || index < 0)
        return;
    r->freqrate = index;
    Refresh();
}

void PanelAdvanced::OnArrowDigit(bool more_significant)
{
    const bool moved = more_significant ? SelectMoreSignificant(cursor_) : SelectLessSignificant(cursor_);
    if (moved)
        SelectDigit();
}

void PanelAdvanced::OnArrowStep(bool up)
{
    const int target = cursor_.arrow_target;
    QLineEdit* edit = EditOfTarget(target);
    ChannelSetting* r = Shown();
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
        kind = SweepRangeRuleFor(SweepUnitText().toStdString(), r->sweep).kind;
        break;
    default:
        break;
    }
    const Clamped c = StepDigit(cursor_, kind, edit->text().toStdString(), up, span_max_, span_min_);
    Show(edit, c.text);
    switch (target) {
    case 1:
        r->amplitude = c.value;
        break;
    case 2:
        r->offset = c.value;
        break;
    case 3:
        ApplyFrequencyText(FromStd(c.text));
        break;
    case 4:
        r->duty = c.value;
        break;
    case 5:
        r->phase = c.value;
        break;
    // A stepped sweep length meets the clock window as a typed one does.
    case 6:
        ApplySweepTime(c.value);
        break;
    case 7:
        r->sweep_item1 = c.value;
        break;
    case 8:
        r->sweep_item2 = c.value;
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
    Refresh();
    SelectDigit();
}

} // namespace orvane
