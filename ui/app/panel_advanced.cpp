/*
 * Builds and runs a settings panel made of a device group, a channel group and a row of arrow and
 * output buttons. The constructor creates the controls, InitPanel fills their lists, and
 * ShowSettings copies the document's settings into them. User input arrives as combo box
 * activations or as focus losses caught in eventFilter; the handlers pass it through Edit to the
 * document session and rewrite the boxes from the result. Change notices come in through OnUpdate,
 * which also ends in ShowSettings. While the panel itself writes or disables controls, filling_
 * keeps focus losses from being taken as input.
 */
#include "ui/app/panel_advanced.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include "edit/advanced_rules.h"
#include "edit/values.h"
#include "ui/app/child_frame.h"
#include "ui/app/color_buttons.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"

namespace orvane {

// Dialog resource of the panel; its labels are texts of this resource.
constexpr int kAdvancedDialog = 315;

namespace {

// Arrow targets of this panel besides the frequency.

QString Dlg(int item)
{
    return Text(ResourceText(kAdvancedDialog, item));
}

// Trigger bursts stop after a time, the automatic burst after a number of waveforms. This test
// therefore picks between oscillation_stop_time and oscillation_stop_wave_num wherever the stop
// box is shown, described or applied.
bool IsTrigger(int type)
{
    return type == kTriggerBurstRising || type == kTriggerBurstFalling;
}

} // namespace

SettingsPanel* CreateAdvancedPanel(CChildFrame& frame, QWidget* parent)
{
    return new PanelAdvanced(frame, parent);
}

PanelAdvanced::PanelAdvanced(CChildFrame& frame, QWidget* parent) : PanelCommon(frame, parent)
{
    // Until the settings are first shown, a unit change converts from the
    // document's unit.
    shown_frequency_unit_ = -1;
    BuildControls();
}

// ---------------------------------------------------------------------------
// Controls

void PanelAdvanced::BuildControls()
{
    PaintWhite();

    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetNoConstraint);
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(6);
    auto* groups = new QHBoxLayout;
    groups->setSpacing(6);
    groups->addWidget(BuildDeviceGroup(), 1);
    groups->addWidget(BuildChannelGroup(), 1);
    top->addLayout(groups);
    top->addWidget(BuildButtonRow());
    // The stretch takes the spare height, so the groups and buttons stay at the top at their
    // natural height.
    top->addStretch(1);
    WatchLists();
}

namespace {

// The narrowest width at which the text takes at most two lines: its own line
// breaks, else the best break between two words.
int TwoLineWidth(const QFontMetrics& fm, const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto width = [&](const QString& t) { return fm.horizontalAdvance(t.trimmed()); };
    // A text with its own line breaks is not broken anew; the result is the width of its widest
    // line.
    if (lines.size() > 1) {
        int w = 0;
        for (const QString& line : lines)
            w = std::max(w, width(line));
        return w;
    }
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Starting with the whole text on one line covers a single word, for which the loop does not
    // run. For "Number of waveform" the loop weighs "Number" over "of waveform" against "Number
    // of" over "waveform" and keeps the split whose wider half is the narrower.
    int best = width(text);
    for (qsizetype i = 1; i < words.size(); ++i)
        best = std::min(best, std::max(width(words.mid(0, i).join(QLatin1Char(' '))),
                                       width(words.mid(i).join(QLatin1Char(' ')))));
    return best;
}

QLabel* MakeLabel(const QString& text, QWidget* parent, int id = 0)
{
    auto* l = new QLabel(text, parent);
    // Long English labels take a second line rather than cutting the text,
    // never a third: the label column is at least that wide.
    l->setWordWrap(true);
    l->setMinimumWidth(TwoLineWidth(l->fontMetrics(), text) + 2);
    // An id of 0 stands for a label without an object name.
    if (id != 0)
        l->setObjectName(QString::number(id));
    return l;
}

// A combo box as wide as the widest of the texts it can hold, and no wider.
void FitCombo(QComboBox* c, const QStringList& texts)
{
    int text = 0;
    for (const QString& t : texts)
        text = std::max(text, c->fontMetrics().horizontalAdvance(t));
    // The style adds its frame and arrow to the text size, so the width fits whatever style is
    // active. Setting it as both minimum and maximum keeps the layout from stretching or squeezing
    // the box.
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    const QSize size =
        c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, c->fontMetrics().height()), c);
    c->setMinimumWidth(size.width());
    c->setMaximumWidth(size.width());
}

} // namespace

void PanelAdvanced::WatchEdit(QLineEdit* edit)
{
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the longest value text ("%8.3f" of a negative offset).
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-00000.000")) + 12);
    // Never narrower than the common values of seven characters ("-10.000").
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-00.000")) + 12);
    // This filter is what brings the focus loss to eventFilter. A value box created without
    // WatchEdit would take typing but not pass it to the document.
    edit->installEventFilter(this);
    // The general kind of number box. The count boxes and the stop box call MakeNumberBox a second
    // time with tighter settings, so that call has to stay after WatchEdit.
    MakeNumberBox(edit, true, true);
    // Return applies the value as leaving the box does.
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
        // The focus loss is made up and handed straight to the filter, so the box keeps the real
        // keyboard focus. The reason must not be PopupFocusReason, which eventFilter ignores.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        eventFilter(edit, &out);
    });
}

QWidget* PanelAdvanced::BuildDeviceGroup()
{
    device_group_ = new QGroupBox(Dlg(1001), this);
    device_group_->setObjectName(QStringLiteral("1001"));
    auto* g = new QGridLayout(device_group_);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(5);
    auto combo = [&](int id) {
        auto* c = new QComboBox(device_group_);
        // The object name is the number of the dialog item, so a control can be found by that
        // number.
        c->setObjectName(QString::number(id));
        c->installEventFilter(this);
        return c;
    };
    auto edit = [&](int id) {
        auto* e = new QLineEdit(device_group_);
        e->setObjectName(QString::number(id));
        WatchEdit(e);
        return e;
    };

    // The increment sits on the last widget of each grid row. A widget added to a row has to go
    // before that one, or take the increment over from it.
    int row = 0;
    g->addWidget(MakeLabel(Dlg(99001), device_group_), row++, 0, 1, 3);
    device_list_ = combo(1028);
    g->addWidget(device_list_, row++, 0, 1, 3);

    g->addWidget(MakeLabel(Dlg(99002), device_group_), row, 0);
    channel_count_ = combo(1026);
    g->addWidget(channel_count_, row++, 1, 1, 2);

    frequency_type_ = combo(1108);
    g->addWidget(frequency_type_, row++, 0, 1, 3);
    frequency_ = edit(1003);
    frequency_unit_ = combo(1029);
    // Measured over the units of frequency and of period together, so the box keeps its width when
    // the type changes.
    FitCombo(frequency_unit_, {Text(text::kHz), Text(text::kKiloHz), Text(text::kSec), Text(text::kMsec)});
    g->addWidget(frequency_, row, 0, 1, 2);
    g->addWidget(frequency_unit_, row++, 2);

    g->addWidget(MakeLabel(Dlg(99003), device_group_), row++, 0, 1, 3);
    burst_type_ = combo(1030);
    g->addWidget(burst_type_, row++, 0, 1, 3);

    // Beside its box when it fits the label column in two lines, else on a
    // row of its own above it.
    const int label_column =
        std::max(TwoLineWidth(fontMetrics(), Dlg(99002)), TwoLineWidth(fontMetrics(), Dlg(99006)));
    // When the label fits, it shares the row of its box and `row` stays as it is. Otherwise it
    // gets the full width of the group, so simplified() turns its line breaks into spaces, and
    // `row` moves on to leave the next row for the box.
    if (TwoLineWidth(fontMetrics(), Dlg(99004)) <= label_column)
        g->addWidget(MakeLabel(Dlg(99004), device_group_), row, 0);
    else
        g->addWidget(MakeLabel(Dlg(99004).simplified(), device_group_), row++, 0, 1, 3);
    wave_num_ = edit(1110);
    MakeNumberBox(wave_num_, false, false); // digits only
    g->addWidget(wave_num_, row, 1);
    g->addWidget(MakeLabel(Dlg(99005), device_group_), row++, 2);

    g->addWidget(MakeLabel(Dlg(99006), device_group_), row, 0);
    stop_value_ = edit(1111);
    // The same box holds either a stop time with four decimals or a whole number of waveforms, so
    // unlike the wave count it cannot be limited to digits.
    MakeNumberBox(stop_value_, false, true);
    // Never narrower than its longest text, a stop time of "10.0000": a
    // narrower box scrolls the leading digit out of sight (".2000").
    stop_value_->setMinimumWidth(stop_value_->fontMetrics().horizontalAdvance(QStringLiteral("10.0000")) +
                                 12);
    g->addWidget(stop_value_, row, 1);
    stop_unit_ = MakeLabel(Dlg(1040), device_group_, 1040);
    // One size for all its texts, so that the panel does not move when "sec"
    // becomes "Number of waveform": as wide as the longest word of them,
    // two lines high.
    {
        // Each word is measured with a space behind it. "Number of waveform" counts as "Number ",
        // "of " and "waveform ", and the widest of these sets the width, so no single word is cut.
        const QFontMetrics fm = stop_unit_->fontMetrics();
        int word = 0;
        for (const QString& t : {Dlg(1040), Text(42023), Text(42013)})
            for (const QString& w : t.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                word = std::max(word, fm.horizontalAdvance(w + QLatin1Char(' ')));
        stop_unit_->setFixedSize(word, 2 * fm.lineSpacing());
    }
    g->addWidget(stop_unit_, row++, 2);

    data_group_ = new QGroupBox(device_group_);
    data_group_->setObjectName(QStringLiteral("1002"));
    auto* d = new QGridLayout(data_group_);
    d->setContentsMargins(6, 4, 6, 4);
    setting_ = new QCheckBox(Dlg(1005), data_group_);
    setting_->setObjectName(QStringLiteral("1005"));
    d->addWidget(setting_, 0, 0, 1, 2);
    d->addWidget(MakeLabel(Dlg(99007), data_group_), 1, 0);
    // Made by hand because its parent is the inner group; the `edit` helper above would place it
    // in device_group_.
    data_num_ = new QLineEdit(data_group_);
    data_num_->setObjectName(QStringLiteral("1004"));
    WatchEdit(data_num_);
    MakeNumberBox(data_num_, false, false);
    d->addWidget(data_num_, 1, 1);
    g->addWidget(data_group_, row++, 0, 1, 3);
    // `row` now names the empty row below the last widget. Giving it the stretch keeps the
    // controls together at the top of the group.
    g->setRowStretch(row, 1);
    g->setColumnStretch(0, 1);

    // activated and clicked are emitted for the user's choices and not for setCurrentIndex or
    // setChecked. The panel can therefore fill and reset these controls from the document without
    // running the handlers and editing the document again.
    connect(device_list_, &QComboBox::activated, this, &PanelAdvanced::OnDevice);
    connect(channel_count_, &QComboBox::activated, this, &PanelAdvanced::OnChannelCount);
    connect(frequency_type_, &QComboBox::activated, this, &PanelAdvanced::OnFrequencyType);
    connect(frequency_unit_, &QComboBox::activated, this, &PanelAdvanced::OnFrequencyUnit);
    connect(burst_type_, &QComboBox::activated, this, &PanelAdvanced::OnBurstType);
    connect(setting_, &QCheckBox::clicked, this, &PanelAdvanced::OnSettingClicked);
    return device_group_;
}

QWidget* PanelAdvanced::BuildChannelGroup()
{
    channel_group_ = new QGroupBox(Dlg(1089), this);
    channel_group_->setObjectName(QStringLiteral("1089"));
    auto* g = new QGridLayout(channel_group_);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(5);
    auto combo = [&](int id) {
        auto* c = new QComboBox(channel_group_);
        c->setObjectName(QString::number(id));
        c->installEventFilter(this);
        return c;
    };
    auto edit = [&](int id) {
        auto* e = new QLineEdit(channel_group_);
        e->setObjectName(QString::number(id));
        WatchEdit(e);
        return e;
    };
    auto label = [&](const QString& text, int id = 0) { return MakeLabel(text, channel_group_, id); };

    int row = 0;
    g->addWidget(label(Dlg(99008)), row, 0);
    channel_list_ = combo(1027);
    g->addWidget(channel_list_, row++, 1, 1, 2);

    amplitude_type_ = combo(1107);
    FitCombo(amplitude_type_, {Text(text::kAmplitudeLabel), Text(text::kVoltsPeakToPeak)});
    amplitude_ = edit(1020);
    amplitude_unit_ = combo(1066);
    // Sized for all three units at once, so the column does not move when another unit is shown.
    FitCombo(amplitude_unit_, {Text(text::kVolt), Text(text::kMilliampere), Text(text::kLsb)});
    g->addWidget(amplitude_type_, row, 0);
    g->addWidget(amplitude_, row, 1);
    g->addWidget(amplitude_unit_, row++, 2);

    g->addWidget(label(Dlg(99009)), row, 0);
    offset_ = edit(1021);
    g->addWidget(offset_, row, 1);
    // Starts empty, as its unit depends on the settings shown. LimitsTip reads the text back as
    // the unit of the offset's limits.
    offset_unit_ = label(QString(), 1067);
    g->addWidget(offset_unit_, row++, 2);

    duty_label_ = label(Text(text::kDutyRatio), 1105);
    g->addWidget(duty_label_, row, 0);
    duty_ = edit(1018);
    g->addWidget(duty_, row, 1);
    g->addWidget(label(Dlg(99010)), row++, 2);

    g->addWidget(label(Dlg(99011)), row, 0);
    phase_ = edit(1023);
    g->addWidget(phase_, row, 1);
    g->addWidget(label(Dlg(99012)), row++, 2);

    g->addWidget(label(Dlg(99013)), row, 0);
    freqrate_ = combo(1031);
    // InitPanel fills this list with 1 to 10, so "10" is its widest text.
    FitCombo(freqrate_, {QStringLiteral("10")});
    g->addWidget(freqrate_, row++, 1);

    // The sweep names are longer than the value and unit columns together:
    // the list takes the group's width under its label.
    g->addWidget(label(Dlg(99014)), row++, 0, 1, 3);
    sweep_ = combo(1032);
    g->addWidget(sweep_, row++, 0, 1, 3);

    g->addWidget(label(Dlg(99015)), row, 0);
    sweep_time_ = edit(1041);
    MakeNumberBox(sweep_time_, false, false);
    g->addWidget(sweep_time_, row, 1);
    g->addWidget(label(Dlg(99016)), row++, 2);

    g->addWidget(label(Dlg(99017)), row, 0);
    sweep_start_ = edit(1042);
    sweep_unit1_ = label(Dlg(1093), 1093);
    g->addWidget(sweep_start_, row, 1);
    g->addWidget(sweep_unit1_, row++, 2);
    sweep_end_ = edit(1043);
    sweep_unit2_ = label(Dlg(1094), 1094);
    g->addWidget(sweep_end_, row, 1);
    g->addWidget(sweep_unit2_, row++, 2);
    // The file an arbitrary channel plays; its whole path in the tip.
    data_file_ = new QLabel(channel_group_);
    data_file_->setObjectName(QStringLiteral("DataFile"));
    data_file_->setWordWrap(true);
    data_file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(data_file_, row++, 0, 1, 3);
    g->setRowStretch(row, 1);
    g->setColumnStretch(0, 1);

    connect(channel_list_, &QComboBox::activated, this, &PanelAdvanced::OnChannelSelected);
    connect(amplitude_type_, &QComboBox::activated, this, &PanelAdvanced::OnAmplitudeType);
    connect(amplitude_unit_, &QComboBox::activated, this, &PanelAdvanced::OnAmplitudeUnit);
    connect(freqrate_, &QComboBox::activated, this, &PanelAdvanced::OnFreqRate);
    connect(sweep_, &QComboBox::activated, this, &PanelAdvanced::OnSweep);
    return channel_group_;
}

QWidget* PanelAdvanced::BuildButtonRow()
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto arrow = [&](int id) { return AddArrowButton(Dlg(id), id, row, h); };
    up_ = arrow(1081);
    down_ = arrow(1082);
    left_ = arrow(1101);
    right_ = arrow(1102);
    h->addSpacing(10);
    output_ = MakeOutputButton(Dlg(1025), row, 40);
    h->addWidget(output_, 1);
    ConnectButtons();
    return row;
}

// Turns the focus loss of a value box into the handler that applies the box. Both ways of
// finishing an entry, leaving the box and pressing Return, come through here, so a new box needs
// its own branch below as well as WatchEdit.
bool PanelAdvanced::eventFilter(QObject* watched, QEvent* event)
{
    // An event that NumberBoxEvent takes ends here and does not reach the focus handlers.
    if (NumberBoxEvent(watched, event))
        return true;
    // The event type is tested first, because the cast to QFocusEvent is valid for focus events
    // alone. The document is tested because the handlers read its settings. A popup such as the
    // box's context menu takes the focus for a moment while the entry is still going on, so that
    // loss applies nothing.
    if (event->type() == QEvent::FocusOut && !filling_ && Document() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == frequency_)
            OnFrequencyKillFocus();
        else if (watched == wave_num_)
            OnWaveNumKillFocus();
        else if (watched == stop_value_)
            OnStopKillFocus();
        else if (watched == data_num_)
            OnDataNumKillFocus();
        else if (watched == amplitude_)
            OnChannelEdit(kTargetAmplitude);
        else if (watched == offset_)
            OnChannelEdit(kTargetOffset);
        else if (watched == duty_)
            OnChannelEdit(kTargetDuty);
        else if (watched == phase_)
            OnChannelEdit(kTargetPhase);
        else if (watched == sweep_time_)
            OnSweepTimeKillFocus();
        else if (watched == sweep_start_)
            OnSweepRangeKillFocus(true);
        else if (watched == sweep_end_)
            OnSweepRangeKillFocus(false);
    }
    // The event goes on to the base class after the value is applied, so the box can still do its
    // own focus handling.
    return SettingsPanel::eventFilter(watched, event);
}

void PanelAdvanced::customEvent(QEvent* event)
{
    // A request to start over: InitPanel refills the lists and shows the document again. The event
    // is used up here and not passed on.
    if (static_cast<int>(event->type()) == kReinitPanelEvent) {
        InitPanel();
        return;
    }
    SettingsPanel::customEvent(event);
}

// ---------------------------------------------------------------------------
// Shared helpers

int PanelAdvanced::Selection(const QComboBox* box)
{
    // An empty box reports -1, which is read here as its first entry. Callers can then index with
    // the result, and FillChannelList lists at least one channel.
    return box->currentIndex() < 0 ? 0 : box->currentIndex();
}

bool PanelAdvanced::Running() const
{
    return Document() && Doc().running != 0;
}

void PanelAdvanced::TakeTarget(int target, int code)
{
    TakeArrowTarget(cursor_, static_cast<int16_t>(target), code);
}

// Formats the value the document holds for a box, in the form in which the box shows it. The boxes
// of the device group are answered before Shown() is asked, so they need no channel record; a
// channel box without a record gives an empty text.
std::string PanelAdvanced::StoredText(const QLineEdit* edit) const
{
    const GenerationSettings& s = Doc().settings;
    if (edit == frequency_)
        return StoredFrequencyText();
    if (edit == wave_num_)
        return FormatValue(kWholeNumber, s.oscillation_wave_num);
    if (edit == stop_value_)
        return IsTrigger(s.oscillation_type) ? FormatValue(kFourDecimals, s.oscillation_stop_time)
                                             : FormatValue(kWholeNumber, s.oscillation_stop_wave_num);
    if (edit == data_num_)
        return std::to_string(s.data_num);
    const ChannelSetting* r = Shown();
    if (!r)
        return {};
    const int level = LevelFormatCode(shown_amplitude_unit_);
    // The clamping functions serve here for the text they return; the record itself is not
    // changed.
    if (edit == amplitude_)
        return ClampLevel(level, r->amplitude, kRoleAmplitude, span_max_, span_min_).text;
    if (edit == offset_)
        return ClampLevel(level, r->offset, kRoleOffset, span_max_, span_min_).text;
    if (edit == duty_)
        return ClampDuty(kTwoDecimals, r->duty).text;
    if (edit == phase_)
        return ClampPhase(kTwoDecimals, r->phase).text;
    if (edit == sweep_time_)
        return FormatValue(kWholeNumber, r->sweep_time);
    if (edit == sweep_start_ || edit == sweep_end_) {
        const float v = edit == sweep_start_ ? r->sweep_item1 : r->sweep_item2;
        return ClampSweepRange(s, *r, v, span_max_, span_min_).text;
    }
    return {};
}

// Builds the tip with the range a box accepts, using as many decimals as the box shows and the
// unit displayed beside it. A stop time and a stop count share one box but have different limits,
// so the burst type of the document decides between them.
QString PanelAdvanced::LimitsTip(const QLineEdit* edit) const
{
    const GenerationSettings& s = Doc().settings;
    if (edit == frequency_)
        return FrequencyLimitsTip();
    if (edit == wave_num_)
        return LimitsText(LimitsOf(FieldKind::kCount, 0), 0, QString());
    if (edit == stop_value_)
        return IsTrigger(s.oscillation_type)
                   ? LimitsText(LimitsOf(FieldKind::kFrequency, 4), 4, stop_unit_->text())
                   : LimitsText(LimitsOf(FieldKind::kCountOrZero, 0), 0, QString());
    if (edit == data_num_)
        return LimitsText({kMinDataNum, kMaxDataNum}, 0, QString());
    const int level = LevelFormatCode(shown_amplitude_unit_);
    if (edit == amplitude_)
        return LimitsText(LimitsOf(FieldKind::kAmplitude, level), level, amplitude_unit_->currentText());
    // Unlike those of the amplitude, the limits of the offset also depend on the channel's span,
    // so span_max_ and span_min_ must be up to date here.
    if (edit == offset_)
        return LimitsText(LimitsOf(FieldKind::kOffset, level, span_max_, span_min_), level,
                          offset_unit_->text());
    if (edit == duty_)
        return LimitsText(LimitsOf(FieldKind::kDuty, 2), 2, QStringLiteral("%"));
    if (edit == phase_)
        return LimitsText(LimitsOf(FieldKind::kPhase, 2), 2, Dlg(99012));
    if (edit == sweep_time_)
        return LimitsText(LimitsOf(FieldKind::kCount, 0), 0, Dlg(99016));
    const ChannelSetting* r = Shown();
    if (r && (edit == sweep_start_ || edit == sweep_end_)) {
        // What the two range boxes mean depends on the sweep of the channel, so the kind of limit
        // and the decimals come from the rule and not from the box.
        const SweepRangeRule rule = SweepRangeRuleOf(s, *r);
        return LimitsText(LimitsOf(rule.kind, rule.code, span_max_, span_min_), rule.code, SweepUnitText());
    }
    return {};
}

// Finds the box that belongs to an arrow target. The data count has no target, and an unknown
// target gives nullptr, so callers have to test the result.
QLineEdit* PanelAdvanced::EditOfTarget(int target) const
{
    switch (target) {
    case kTargetAmplitude:
        return amplitude_;
    case kTargetOffset:
        return offset_;
    case kTargetFrequency:
        return frequency_;
    case kTargetDuty:
        return duty_;
    case kTargetPhase:
        return phase_;
    case kTargetSweepTime:
        return sweep_time_;
    case kTargetSweepStart:
        return sweep_start_;
    case kTargetSweepEnd:
        return sweep_end_;
    case kTargetWaveNum:
        return wave_num_;
    case kTargetStop:
        return stop_value_;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Device group

void PanelAdvanced::FillChannelCount()
{
    // Clearing loses the chosen count, so callers set the index again from the settings. Entry 0
    // reads "1", so an index is always one less than the number of channels.
    channel_count_->clear();
    const int entries = ChannelCountEntries(Session().MaxChannels());
    for (int n = 1; n <= entries; ++n)
        channel_count_->addItem(QString::number(n));
}

// Takes the number of channels from the count box and not from the document, so that box must be
// set first. With its index at 2 the list becomes "0", "1", "2". The choice goes back to channel
// 0.
void PanelAdvanced::FillChannelList()
{
    const int channels = Selection(channel_count_) + 1;
    channel_list_->clear();
    for (int k = 0; k < channels; ++k)
        channel_list_->addItem(QString::number(k));
    channel_list_->setCurrentIndex(0);
    shown_channel_ = 0;
}

// Fills all lists and then shows the document; without a document it does nothing and returns
// false. The order matters: the channel list is built from the chosen count, and ShowSettings
// selects entries that have to exist by then.
bool PanelAdvanced::InitPanel()
{
    if (!Document())
        return false;
    const GenerationSettings& s = Doc().settings;
    InitDeviceAndOutput();

    FillChannelCount();
    // With four entries, 4 channels select index 3. A count of 0, or one beyond the list, selects
    // the first entry.
    channel_count_->setCurrentIndex(
        s.channels - 1 < channel_count_->count() && s.channels >= 1 ? s.channels - 1 : 0);
    shown_channel_count_ = channel_count_->currentIndex();

    frequency_type_->clear();
    frequency_type_->addItems({Text(text::kFrequencyLabel), Text(text::kPeriodLabel)});
    burst_type_->clear();
    // The position of an entry is also its burst type: ShowSettings uses the type as the index and
    // OnBurstType the index as the type. The entries must keep the order of those constants.
    burst_type_->addItems({Text(text::kNone), Text(text::kBurstAuto), Text(text::kBurstTriggerRising),
                           Text(text::kBurstTriggerFalling)});

    FillChannelList();
    amplitude_type_->clear();
    amplitude_type_->addItems({Text(text::kAmplitudeLabel), Text(text::kVoltsPeakToPeak)});
    freqrate_->clear();
    for (int k = 1; k <= 10; ++k)
        freqrate_->addItem(QString::number(k));
    sweep_->clear();
    sweep_->addItems({Text(text::kNone), Text(text::kSweepFrequency), Text(text::kSweepAmplitude),
                      Text(text::kSweepOffset)});

    SetSweepUnitLabels();
    ShowSettings();
    Frame().RefreshGraph();
    return true;
}

// Copies the settings into the controls, the device group first and then channel 0. filling_ is
// set meanwhile because disabling a box that has the focus makes it lose the focus, which
// eventFilter would otherwise take as the end of an entry.
void PanelAdvanced::ShowSettings()
{
    const GenerationSettings& s = Doc().settings;
    filling_ = true;
    ShowFrequency();

    // A stored type outside the known range is shown as no burst, so the index always fits the
    // list.
    const int burst = s.oscillation_type >= kNoBurst && s.oscillation_type <= kTriggerBurstFalling
                          ? static_cast<int>(s.oscillation_type)
                          : static_cast<int>(kNoBurst);
    burst_type_->setCurrentIndex(burst);
    // Reads the type from the burst list, so it has to follow the line that sets the index.
    RefreshBurstControls();

    data_num_->setText(QString::number(s.data_num));
    // Open for typing when the count is set by hand and the output is stopped; otherwise the box
    // just displays the number.
    data_num_->setEnabled(s.flag_data_num != 0 && !Running());
    setting_->setChecked(s.flag_data_num != 0);
    Show(wave_num_, FormatValue(kWholeNumber, s.oscillation_wave_num));
    filling_ = false;

    channel_list_->setCurrentIndex(0);
    shown_channel_ = 0;
    ShowChannel();
}

void PanelAdvanced::OnDevice(int index)
{
    // When the choice is refused, the lists and boxes stay as they are.
    if (index < 0 || !ChooseDevice(index))
        return;
    const GenerationSettings& s = Doc().settings;
    FillChannelCount();
    channel_count_->setCurrentIndex(s.channels - 1 < channel_count_->count() ? s.channels - 1 : 0);
    shown_channel_count_ = channel_count_->currentIndex();
    FillChannelList();
    // The channel list has just gone back to channel 0, so its range is taken, or 0 when there are
    // no records. This comes before ShowSettings because level texts are clamped to the span.
    TakeSpan(s.channel_list.empty() ? 0 : s.channel_list.front().range);
    ShowSettings();
}

void PanelAdvanced::OnChannelCount(int index)
{
    if (index < 0)
        return;
    shown_channel_count_ = index;
    // The first entry stands for one channel, hence the 1 added. The channel list is refilled
    // afterwards, because its length follows the count.
    Edit([index](DocumentSession& s) { return s.ChooseChannelCount(index + 1); });
    FillChannelList();
    ShowChannel();
}

void PanelAdvanced::AfterFrequency()
{
    const GenerationSettings& s = Doc().settings;
    // An automatic data count can follow the frequency, so its box is refreshed; a count set by
    // hand is left alone.
    if (s.flag_data_num == 0)
        data_num_->setText(QString::number(s.data_num));
}

// Switches the box between frequency and period. The session gets the old type, the new type and
// the unit and returns the text to show. The unit is read before FillFrequencyUnits replaces the
// list and is selected again afterwards. Choosing the type already shown ends at once, so nothing
// is converted twice.
void PanelAdvanced::OnFrequencyType(int index)
{
    if (index == shown_frequency_type_ || index < 0)
        return;
    const GenerationSettings& s = Doc().settings;
    // A negative value means that no type has been shown yet, so the document's own type is the
    // one to convert from.
    const int old_type = shown_frequency_type_ < 0 ? s.frequency_type : shown_frequency_type_;
    const int unit = Selection(frequency_unit_);
    const Outcome o = Edit([=](DocumentSession& d) { return d.ChangeFrequencyType(old_type, index, unit); });
    cursor_.format_code = FrequencyFormatCode(index, unit);
    Show(frequency_, o.shown);
    FillFrequencyUnits(index);
    frequency_unit_->setCurrentIndex(unit);
    shown_frequency_type_ = index;
    const ChannelSetting* c = Shown();
    // Sweep 1 is the frequency sweep. Its start and end are shown in the type just changed, so
    // they must be written again.
    if (c && c->waveform == kSine && c->sweep == 1)
        ShowSweepRange(kSine, *c);
    SetSweepUnitLabels();
}

// Works like OnFrequencyType but leaves the unit list as it is. The old unit has to be read before
// shown_frequency_unit_ is overwritten, because the session converts from the old to the new one.
void PanelAdvanced::OnFrequencyUnit(int index)
{
    if (index == shown_frequency_unit_ || index < 0)
        return;
    const GenerationSettings& s = Doc().settings;
    const int old_unit = shown_frequency_unit_ < 0 ? s.frequency_unit : shown_frequency_unit_;
    const Outcome o = Edit([=](DocumentSession& d) { return d.ChangeFrequencyUnit(old_unit, index); });
    cursor_.format_code = FrequencyFormatCode(Doc().settings.frequency_type, index);
    Show(frequency_, o.shown);
    shown_frequency_unit_ = index;
    const ChannelSetting* c = Shown();
    if (c && c->waveform == kSine && c->sweep == 1)
        ShowSweepRange(kSine, *c);
    SetSweepUnitLabels();
}

// Chooses by the burst type in the document, not by the list on the screen, so after a change of
// type it must run once the edit is done.
void PanelAdvanced::ShowStopValue()
{
    const GenerationSettings& s = Doc().settings;
    if (IsTrigger(s.oscillation_type))
        Show(stop_value_, FormatValue(kFourDecimals, s.oscillation_stop_time));
    else
        Show(stop_value_, FormatValue(kWholeNumber, s.oscillation_stop_wave_num));
}

void PanelAdvanced::RefreshBurstControls()
{
    // SetRunning holds these boxes disabled during output; going on would open them again.
    if (Running())
        return;
    const GenerationSettings& s = Doc().settings;
    const int type = Selection(burst_type_);
    const bool burst = type != kNoBurst;
    wave_num_->setEnabled(burst);
    stop_value_->setEnabled(burst);
    // With no burst neither branch applies, and the label keeps its last text beside the disabled
    // box.
    if (type == kAutoBurst)
        stop_unit_->setText(Text(text::kWaveNumber));
    else if (IsTrigger(type))
        stop_unit_->setText(Text(text::kSec));
    (void)s;
    ShowStopValue();
}

void PanelAdvanced::OnBurstType(int index)
{
    if (index < 0)
        return;
    // The edit comes first, because RefreshBurstControls shows the stop value according to the
    // type stored in the document.
    Edit([index](DocumentSession& s) { return s.ChooseBurstType(static_cast<int16_t>(index)); });
    RefreshBurstControls();
    Show(wave_num_, FormatValue(kWholeNumber, Doc().settings.oscillation_wave_num));
}

void PanelAdvanced::OnWaveNumKillFocus()
{
    if (Selection(burst_type_) == kNoBurst)
        return;
    cursor_.format_code = 0;
    const float typed = Number(wave_num_);
    // Passing through the box without changing the number makes no edit.
    if (!IsUnchanged(Doc().settings.oscillation_wave_num, typed))
        ApplyWaveNum(typed);
    // Taken even when the number is unchanged, so a visit to the box is enough to make it the
    // target of the arrow buttons.
    TakeTarget(kTargetWaveNum, kWholeNumber);
}

void PanelAdvanced::ApplyWaveNum(float typed)
{
    const Outcome o = Edit([typed](DocumentSession& s) { return s.TypeBurstWaves(typed); });
    ShowStopValue();
    // When the session returns no text, the stored number is shown, so the box does not go blank.
    Show(wave_num_,
         o.shown.empty() ? FormatValue(kWholeNumber, Doc().settings.oscillation_wave_num) : o.shown);
}

void PanelAdvanced::OnStopKillFocus()
{
    const GenerationSettings& s = Doc().settings;
    if (Selection(burst_type_) == kNoBurst)
        return;
    const float typed = Number(stop_value_);
    if (!IsUnchanged(s.oscillation_stop_wave_num, typed) || !IsUnchanged(s.oscillation_stop_time, typed))
        ApplyStop(typed);
    // Read after the value is applied. Trigger bursts have a time with four decimals in the box,
    // other bursts a whole number, and the arrow target takes the code 4 or 0 to match.
    const int code = IsTrigger(s.oscillation_type) ? 4 : 0;
    cursor_.format_code = static_cast<int16_t>(code);
    TakeTarget(kTargetStop, code);
}

void PanelAdvanced::ApplyStop(float typed)
{
    if (Selection(burst_type_) == kNoBurst)
        return;
    Edit([typed](DocumentSession& s) { return s.TypeBurstStop(typed); });
    // Both burst boxes are rewritten from the document and not from the typed number, so they show
    // what the session has stored.
    const GenerationSettings& s = Doc().settings;
    Show(wave_num_, FormatValue(kWholeNumber, s.oscillation_wave_num));
    cursor_.format_code = static_cast<int16_t>(IsTrigger(s.oscillation_type) ? 4 : 0);
    ShowStopValue();
}

// Switches between a data count set by hand and an automatic one. Ticking the box opens the number
// for typing; unticking asks the session to go back to the automatic count and shows the number
// that results.
void PanelAdvanced::OnSettingClicked(bool checked)
{
    if (checked) {
        data_num_->setEnabled(true);
        Edit([](DocumentSession& s) { return s.SetDataNumByHand(true); });
        return;
    }
    const Outcome o = Edit([](DocumentSession& s) { return s.SetDataNumByHand(false); });
    const GenerationSettings& s = Doc().settings;
    data_num_->setText(QString::number(s.data_num));
    // The session refused and the count is still set by hand, so the tick is put back and the
    // number stays open. setChecked does not emit clicked, so this handler is not entered again.
    if (!o.accepted && s.flag_data_num != 0) {
        setting_->setChecked(true);
        return;
    }
    data_num_->setEnabled(false);
}

// Unlike OnWaveNumKillFocus, this makes no test for an unchanged number and takes no arrow target.
// The text returned by the session replaces what was typed.
void PanelAdvanced::OnDataNumKillFocus()
{
    const float typed = Number(data_num_);
    const Outcome o = Edit([typed](DocumentSession& s) { return s.TypeDataNum(typed); });
    data_num_->setText(QString::fromStdString(o.shown));
}

// Locks the controls while the output runs and opens them again when it stops. Both branches first
// set whole groups and then correct single controls, so the later lines must stay behind the
// loops. filling_ is set because disabling the box in use makes it lose the focus, and its
// half-typed number would be applied.
void PanelAdvanced::SetRunning(int running)
{
    const std::initializer_list<QWidget*> channel_controls = {
        channel_list_, freqrate_, sweep_, amplitude_type_, amplitude_unit_, amplitude_,
        offset_,       duty_,     phase_, sweep_time_,     sweep_start_,    sweep_end_};
    filling_ = true;
    if (running) {
        for (QWidget* w : channel_controls)
            w->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{channel_count_, stop_unit_, burst_type_, wave_num_,
                                                          stop_value_, data_num_, setting_})
            w->setEnabled(false);
        output_->SetFace(kFaceRunning);
        // Channels can still be looked at while the output runs.
        channel_list_->setEnabled(true);
        device_list_->setEnabled(false);
        // Whether the frequency can still be changed during output depends on the settings, so its
        // three controls are handled apart from the others.
        const bool lock = FrequencyLockedWhileRunning(Doc().settings);
        for (QWidget* w : std::initializer_list<QWidget*>{frequency_, frequency_type_, frequency_unit_})
            w->setEnabled(!lock);
    } else {
        // Entry 0 of the sweep list means no sweep. The loop below opens all channel controls, and
        // the sweep time and range are then closed again unless a sweep is chosen.
        const bool sweeping = Selection(sweep_) != 0;
        for (QWidget* w : channel_controls)
            w->setEnabled(true);
        for (QWidget* w : std::initializer_list<QWidget*>{sweep_time_, sweep_start_, sweep_end_})
            w->setEnabled(sweeping);
        for (QWidget* w : std::initializer_list<QWidget*>{stop_unit_, channel_count_, burst_type_, setting_})
            w->setEnabled(true);
        const bool burst = Selection(burst_type_) != kNoBurst;
        wave_num_->setEnabled(burst);
        stop_value_->setEnabled(burst);
        data_num_->setEnabled(setting_->isChecked());
        output_->SetFace(kFaceStopped);
        filling_ = false;
        // Comes after the general enabling, so that what it sets for the waveform of the shown
        // channel stands.
        if (const ChannelSetting* c = Shown())
            EnableForWaveform(c->waveform);
        filling_ = true;
        // A list without devices stays closed, as it offers nothing to choose.
        device_list_->setEnabled(device_list_->count() > 0);
        for (QWidget* w : std::initializer_list<QWidget*>{frequency_, frequency_type_, frequency_unit_})
            w->setEnabled(true);
    }
    filling_ = false;
}

void PanelAdvanced::OnOutput()
{
    // Cleared before the base class handles the button, so the arrow buttons no longer point at
    // the box used last.
    ClearArrowTarget(cursor_);
    SettingsPanel::OnOutput();
}

// Brings the panel in line with the document according to the bits in `changed`. A new device or
// an adopted document comes first, because the channel count is checked further down against the
// entries refilled here.
void PanelAdvanced::OnUpdate(uint32_t changed)
{
    const GenerationSettings& s = Doc().settings;
    if (changed & (change::kAdopted | change::kDevice)) {
        SelectDocumentDevice();
        FillChannelCount();
    }
    // A change of another kind ends here, before the boxes are written, so it does not disturb a
    // number being typed.
    if ((changed &
         (change::kSetup | change::kChannels | change::kAdopted | change::kDevice | change::kWaveform)) == 0)
        return;
    const int record = Doc().current_channel;
    // Guards the accesses to the list below: with two records the indexes 0 and 1 pass, while -1
    // and 2 do not.
    const bool valid = record >= 0 && record < static_cast<int>(s.channel_list.size());
    if ((changed & change::kWaveform) && valid)
        RelabelForWaveform(s.channel_list[static_cast<size_t>(record)].waveform, record);
    const int count = s.channels - 1;
    if (count >= 0 && count < channel_count_->count()) {
        // Decided before setCurrentIndex, which would make the two counts equal. With 3 channels
        // in the document and the box at index 1, `count` is 2, so the channel list is built anew
        // with "0" to "2".
        const bool refill = count != channel_count_->currentIndex() || (changed & change::kAdopted);
        channel_count_->setCurrentIndex(count);
        shown_channel_count_ = count;
        if (refill)
            FillChannelList();
    }
    if (record >= 0 && record < channel_list_->count())
        channel_list_->setCurrentIndex(record);
    ShowSettings();
    if (valid && s.channel_list[static_cast<size_t>(record)].sweep != 0)
        SetSweepUnitLabels();
}

} // namespace orvane
