/*
 * Builds a form over the caller's GenerationSettings: three lists whose entry position is the
 * stored value, and a field for the repeat count. The constructor fills the controls from the
 * settings, and accept() writes all four fields back before the dialog closes. RunDeviceSettings
 * keeps the dialog on its stack for the modal run and returns its result.
 */
#include "ui/app/device_info_other.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "edit/advanced_rules.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"

namespace orvane {
namespace {

QString Dlg(int item)
{
    return Text(ResourceText(kDeviceInfoDialog, item));
}

// Selects the entry of `value`; a value without an entry selects the first
// and the field becomes 0.
void SelectOrReset(QComboBox* box, int16_t& field)
{
    // The entry count is the upper bound: with three entries 0 to 2 stay, while 3 or -1 becomes 0
    // in the caller's settings too.
    if (field < 0 || field >= box->count())
        field = 0;
    box->setCurrentIndex(field);
}

} // namespace

DeviceInfoOther::DeviceInfoOther(GenerationSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings)
{
    setObjectName(QString::number(kDeviceInfoDialog));
    setWindowTitle(Dlg(99001));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    top->addLayout(grid);

    // Builds one labelled row. The order of `entries` fixes the stored numbers, since accept()
    // writes the list position back; reordering them would change what existing settings mean.
    auto combo = [&](int id, int label, int row, std::initializer_list<int> entries) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::number(id));
        for (int text_id : entries)
            c->addItem(Text(text_id));
        grid->addWidget(new QLabel(Dlg(label), this), row, 0);
        grid->addWidget(c, row, 1);
        return c;
    };
    clock_type_ = combo(1050, 99002, 0, {42050, 42051});
    start_trigger_ = combo(1051, 99003, 1, {42052, 42053, 42054});
    stop_trigger_ = combo(1052, 99004, 2, {42055, 42053, 42054});

    repeat_ = new QLineEdit(this);
    repeat_->setObjectName(QStringLiteral("1054"));
    // The pattern takes digits of any length and also an empty field; ParseRepeatCount decides in
    // accept() which number such a text becomes.
    repeat_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    grid->addWidget(new QLabel(Dlg(99005), this), 3, 0);
    grid->addWidget(repeat_, 3, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Dlg(1), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Dlg(2), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DeviceInfoOther::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DeviceInfoOther::reject);
    top->addWidget(buttons);

    // Comes after the lists are filled, because SelectOrReset checks against their entry counts:
    // on an empty list each value would become 0.
    SelectOrReset(clock_type_, settings_.clock_type);
    SelectOrReset(start_trigger_, settings_.start_trigger);
    SelectOrReset(stop_trigger_, settings_.stop_trigger);
    repeat_->setText(QString::number(settings_.repeat_times));
}

void DeviceInfoOther::accept()
{
    settings_.clock_type = static_cast<int16_t>(clock_type_->currentIndex());
    settings_.start_trigger = static_cast<int16_t>(start_trigger_->currentIndex());
    settings_.stop_trigger = static_cast<int16_t>(stop_trigger_->currentIndex());
    settings_.repeat_times = ParseRepeatCount(repeat_->text().toStdString());
    QDialog::accept();
}

int RunDeviceSettings(GenerationSettings& settings, QWidget* parent)
{
    DeviceInfoOther dialog(settings, parent);
    return RunModal(dialog);
}

} // namespace orvane
