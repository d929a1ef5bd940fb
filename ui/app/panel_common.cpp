/*
 * Holds what settings panels share: number boxes that refuse impossible keys, the device list, the
 * frequency controls and the arrow cursor. A derived panel creates the widgets and assigns the
 * members, then calls ConnectButtons and WatchLists. After that, events enter through
 * NumberBoxEvent and the button slots and reach the panel's own code through virtual methods such
 * as StoredText, EditOfTarget and OnArrowStep. The state that ties these together is cursor_, the
 * span of the range and the frequency type and unit last shown.
 */
#include "ui/app/panel_common.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include "ui/app/child_frame.h"
#include "ui/app/color_buttons.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"

namespace orvane {

namespace {

// The keys a number box takes: only what can still form a number.
class NumberValidator : public QValidator {
  public:
    NumberValidator(bool sign_allowed, bool point_allowed, QObject* parent)
        : QValidator(parent), sign_(sign_allowed), point_(point_allowed)
    {
    }
    // Text that could still become a number is Intermediate: Qt lets it stand while typing but
    // does not accept it on Return. Invalid makes the box refuse the key.
    State validate(QString& input, int&) const override
    {
        switch (Classify(input)) {
        case NumberText::kNumber:
            return Acceptable;
        case NumberText::kStart:
            return Intermediate;
        case NumberText::kInvalid:
            break;
        }
        return Invalid;
    }
    NumberText Classify(const QString& text) const
    {
        return ClassifyNumberText(text.toStdString(), sign_, point_);
    }

  private:
    bool sign_;
    bool point_;
};

} // namespace

PanelCommon::PanelCommon(CChildFrame& frame, QWidget* parent) : SettingsPanel(frame, parent) {}

void PanelCommon::MakeNumberBox(QLineEdit* edit, bool sign_allowed, bool point_allowed)
{
    // The box is the validator's parent and so deletes it.
    edit->setValidator(new NumberValidator(sign_allowed, point_allowed, edit));
}

// Formats the stored frequency for the type and unit selected in the lists, clamped to the limits
// of that format.
std::string PanelCommon::StoredFrequencyText() const
{
    const int code = FrequencyFormatCode(frequency_type_->currentIndex(), frequency_unit_->currentIndex());
    return ClampFrequency(code, Doc().settings.frequency).text;
}

QString PanelCommon::FrequencyLimitsTip() const
{
    const int code = FrequencyFormatCode(frequency_type_->currentIndex(), frequency_unit_->currentIndex());
    return LimitsText(LimitsOf(FieldKind::kFrequency, code), code, frequency_unit_->currentText());
}

// The limits are formatted with the same code as the box, so they appear with the digits the user
// sees there. The last trim removes the space left over when the unit is empty.
QString PanelCommon::LimitsText(FieldLimits limits, int code, const QString& unit)
{
    auto number = [code](float v) { return QString::fromStdString(FormatValue(code, v)).trimmed(); };
    return Text(text::kAcceptedValues).arg(number(limits.low), number(limits.high), unit).trimmed();
}

// Answers true only for an Up or Down key it has used up. After the other events it answers false,
// so the calling filter and the box still get them.
bool PanelCommon::NumberBoxEvent(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // NumberValidator has no Q_OBJECT macro, so it can be recognised by dynamic_cast but not by
    // qobject_cast.
    const auto* numbers = edit ? dynamic_cast<const NumberValidator*>(edit->validator()) : nullptr;
    if (!numbers || !Document())
        return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::ToolTip: {
        // The limits follow the unit in force, so they are named when asked
        // for; in the tip only, so that crossing a box leaves the status bar.
        edit->setToolTip(LimitsTip(edit));
        return false;
    }
    case QEvent::FocusOut:
        // Text that is empty, unfinished or otherwise not a number is replaced by the stored
        // value. This happens before the panel's own focus-out code reads the box.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
            numbers->Classify(edit->text()) != NumberText::kNumber)
            Show(edit, StoredText(edit));
        return false;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out because Qt can set it on arrow keys. With Shift, Ctrl
        // or Alt held the key is left to the box.
        if ((key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // As leaving the box and pressing the arrow button: the typed value
        // is taken first, and the box becomes the arrow target.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        // Goes through the virtual eventFilter, so the derived panel takes the value and sets
        // cursor_ just as on a real loss of focus.
        eventFilter(edit, &out);
        // The panel may have declined to make this box the target, for example without a channel.
        // The step must then not go to another box.
        if (cursor_.arrow_target != 0 && EditOfTarget(cursor_.arrow_target) == edit)
            OnArrowStep(key->key() == Qt::Key_Up);
        return true;
    }
    default:
        return false;
    }
}

// Covers only the lists that exist at the time of the call. A choice in a list can change the unit
// or format that the marked digit refers to, so the arrow target is dropped.
void PanelCommon::WatchLists()
{
    for (QComboBox* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::activated, this, [this] { ClearArrowTarget(cursor_); });
}

void PanelCommon::PaintWhite()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

QPushButton* PanelCommon::AddArrowButton(const QString& text, int id, QWidget* parent, QBoxLayout* row)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setMinimumWidth(30);
    row->addWidget(b);
    return b;
}

SetColorButton* PanelCommon::MakeOutputButton(const QString& text, QWidget* parent, int min_height)
{
    auto* b = new SetColorButton(text, parent);
    b->setObjectName(QStringLiteral("1025"));
    b->setMinimumHeight(min_height);
    QFont big = b->font();
    big.setBold(true);
    b->setFont(big);
    return b;
}

// The four arrow buttons and the output button must be assigned before this call. The lambdas call
// virtual methods, so a derived panel's version runs.
void PanelCommon::ConnectButtons()
{
    connect(left_, &QPushButton::clicked, this, [this] { OnArrowDigit(true); });
    connect(right_, &QPushButton::clicked, this, [this] { OnArrowDigit(false); });
    connect(up_, &QPushButton::clicked, this, [this] { OnArrowStep(true); });
    connect(down_, &QPushButton::clicked, this, [this] { OnArrowStep(false); });
    connect(output_, &QPushButton::clicked, this, [this] { OnOutput(); });
}

int PanelCommon::DeviceIndex(const std::string& name) const
{
    for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// List and devices_ are filled in the same order, so a row number is also an index into devices_.
// The match is returned, not selected, and is -1 when the name is not found.
int PanelCommon::FillDeviceList(const std::string& name)
{
    device_list_->clear();
    devices_ = Session().Devices();
    for (const DeviceEntry& d : devices_)
        device_list_->addItem(QString::fromStdString(d.Label()));
    return DeviceIndex(name);
}

void PanelCommon::InitDeviceAndOutput()
{
    COrvaneDoc& doc = Doc();
    output_->text_colour = 0x000000;
    output_->thin_border = true;
    output_->SetFace(kFaceStopped);

    const int match = FillDeviceList(doc.settings.devname_name);
    if (device_list_->count() == 0) {
        device_list_->setEnabled(false);
        output_->setEnabled(false);
    } else {
        device_list_->setEnabled(true);
        // When the document names a device that is not present, the first one is shown instead.
        device_list_->setCurrentIndex(match < 0 ? 0 : match);
        EnableForDevice(Session().DeviceOpen());
    }
}

void PanelCommon::SelectDocumentDevice()
{
    const int at = FillDeviceList(Doc().settings.devname_name);
    device_list_->setEnabled(device_list_->count() > 0 && !Doc().running);
    // Prefers the document's device, then the first entry, and -1 when the list is empty. While
    // the output runs, the list stays disabled.
    device_list_->setCurrentIndex(at >= 0 ? at : device_list_->count() > 0 ? 0 : -1);
    EnableForDevice(Session().DeviceOpen());
}

void PanelCommon::EnableForDevice(bool open)
{
    for (QWidget* w : std::initializer_list<QWidget*>{output_, frequency_, frequency_type_, frequency_unit_})
        w->setEnabled(open);
}

bool PanelCommon::ChooseDevice(int index)
{
    const Outcome o = Edit([index](DocumentSession& s) { return s.ChooseDevice(index); });
    EnableForDevice(Session().DeviceOpen());
    // A refused choice still counts as usable when a device is open afterwards.
    return o.accepted || Session().DeviceOpen();
}

// Type 1 is a period and gets sec and msec; any other value gets Hz and kHz. The selection is lost
// on clearing, so callers select the unit afterwards.
void PanelCommon::FillFrequencyUnits(int frequency_type)
{
    frequency_unit_->clear();
    if (frequency_type == 1)
        frequency_unit_->addItems({Text(text::kSec), Text(text::kMsec)});
    else
        frequency_unit_->addItems({Text(text::kHz), Text(text::kKiloHz)});
}

void PanelCommon::ShowFrequency()
{
    const GenerationSettings& s = Doc().settings;
    // A damaged file's type or unit is shown (and stored) as the first entry.
    const int type = s.frequency_type == 1 ? 1 : 0;
    const int unit = s.frequency_unit == 1 ? 1 : 0;
    frequency_type_->setCurrentIndex(type);
    // The unit list depends only on the type, so it is rebuilt only when the type differs from the
    // one last shown. This has to happen before the unit is selected.
    if (type != shown_frequency_type_) {
        FillFrequencyUnits(type);
        shown_frequency_type_ = type;
    }
    frequency_unit_->setCurrentIndex(unit);
    shown_frequency_unit_ = unit;
    Show(frequency_, ClampFrequency(FrequencyFormatCode(type, unit), s.frequency).text);
}

void PanelCommon::OnFrequencyKillFocus()
{
    const int code = FrequencyFormatCode(frequency_type_->currentIndex(), frequency_unit_->currentIndex());
    // Done before the comparison, so that leaving the box unchanged still makes it the arrow
    // target.
    TakeArrowTarget(cursor_, kTargetFrequency, code);
    // A box that merely shows the stored value in the current format is not an edit. Writing its
    // text back could lose digits the format does not show.
    if (ShowsStored(code, Doc().settings.frequency, Number(frequency_)))
        return;
    ApplyFrequencyText(frequency_->text());
}

// Takes the text as an argument so that typed and stepped values share one path. The session
// checks the value, and its answer replaces what the box shows.
void PanelCommon::ApplyFrequencyText(const QString& text)
{
    // An empty list has index -1, which is passed on as entry 0.
    const auto type = static_cast<int16_t>(std::max(frequency_type_->currentIndex(), 0));
    const auto unit = static_cast<int16_t>(std::max(frequency_unit_->currentIndex(), 0));
    const float typed = ParseNumber(text.toStdString());
    const Outcome o =
        Edit([typed, type, unit](DocumentSession& s) { return s.TypeFrequency(typed, type, unit); });
    // The driver's status unreadable: the typed text stays.
    if (!o.shown.empty())
        Show(frequency_, o.shown);
    // Runs for the derived panel whether or not the session answered with a text.
    AfterFrequency();
}

void PanelCommon::SelectDigit()
{
    QLineEdit* edit = EditOfTarget(cursor_.arrow_target);
    if (!edit)
        return;
    const TextSelection sel = DigitSelection(cursor_, edit->text().toStdString());
    // The focus comes first and the selection second, so that the digit is what stays marked. This
    // focus reason does not make Qt select the whole text, as tabbing into the box would.
    edit->setFocus(Qt::OtherFocusReason);
    edit->setSelection(sel.start, sel.length);
}

// Stores the limits used for clamping levels. An unknown code falls back to the span of range 0
// and answers false, so the members are set either way.
bool PanelCommon::TakeSpan(int range_code)
{
    RangeSpan span = LookupRange(range_code);
    const bool known = span.known;
    if (!known)
        span = LookupRange(0);
    span_max_ = static_cast<float>(span.maximum);
    span_min_ = static_cast<float>(span.minimum);
    return known;
}

void PanelCommon::Show(QLineEdit* edit, const std::string& text)
{
    edit->setText(QString::fromStdString(text));
}

float PanelCommon::ShownFrequency() const
{
    const float typed = Number(frequency_);
    const float stored = Doc().settings.frequency;
    const int code = FrequencyFormatCode(frequency_type_->currentIndex(), frequency_unit_->currentIndex());
    // While the box shows the stored value, the stored number is returned and keeps the digits
    // that the displayed text may have rounded off.
    return ShowsStored(code, stored, typed) ? stored : typed;
}

float PanelCommon::Number(const QLineEdit* edit)
{
    return ParseNumber(edit->text().toStdString());
}

} // namespace orvane
