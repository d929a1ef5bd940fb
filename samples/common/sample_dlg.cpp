/*
 * Builds the controls of a Qt dialog and turns its handlers into blocking D-Bus calls on an Orvane
 * document. The free functions make and arrange controls that carry a number as object name;
 * LayOut puts the finished groups into the dialog. Bind has to succeed before the calls can work:
 * the handlers fetch the proxy, give up when it is null, and most show the returned code in the
 * result box. MakeResultBox must run before Bind if a refused document is to be shown there.
 */
#include "sample_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace sample {

namespace {
// Dynamic property that AddRow sets and AlignRowLabels looks for; it keeps other labels, such as
// the result box's caption, out of the alignment.
const char* const kRowLabel = "sampleRowLabel";
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit field
    // could then press one.
    button->setAutoDefault(false);
    return button;
}

QComboBox* MakeList(QWidget* parent, int id)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::number(id));
    // Lists fill their column, so that the buttons beside them line up.
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

// An index outside the entries selects nothing: with three entries 2 picks the last, while 3 and
// -1 leave the list blank. The call handlers send the index as it is, so a blank list goes out as
// -1.
void FillList(QComboBox* list, const QStringList& entries, int selection)
{
    list->clear();
    list->addItems(entries);
    list->setCurrentIndex(selection >= 0 && selection < entries.size() ? selection : -1);
}

// The grid belongs to the group and the caller only borrows it. Column 1, where AddRow puts the
// field, takes the spare width.
QGroupBox* MakeGroup(QWidget* parent, const QString& title, QGridLayout** grid)
{
    auto* group = new QGroupBox(title, parent);
    *grid = new QGridLayout(group);
    (*grid)->setColumnStretch(1, 1);
    return group;
}

QLabel* AddRow(QGridLayout* grid, const QString& label, QWidget* field, QWidget* extra)
{
    // An empty QGridLayout already counts one row, so the first call fills row 1, the next row 2,
    // and row 0 stays empty.
    const int row = grid->rowCount();
    // Needs no parent here: adding it to the grid hands it to the widget that owns the grid.
    auto* text = new QLabel(label);
    text->setProperty(kRowLabel, true);
    grid->addWidget(text, row, 0);
    grid->addWidget(field, row, 1);
    if (extra)
        grid->addWidget(extra, row, 2);
    return text;
}

// Each group has its own grid, so columns line up across groups only through a common label width.
// Hints of 40, 72 and 55 give all three a minimum of 72. The labels must already be descendants of
// root, and later ones are not adjusted.
void AlignRowLabels(QWidget* root)
{
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    int width = 0;
    for (const QLabel* label : labels)
        if (label->property(kRowLabel).toBool())
            width = std::max(width, label->sizeHint().width());
    for (QLabel* label : labels)
        if (label->property(kRowLabel).toBool())
            label->setMinimumWidth(width);
}

QDialogButtonBox* MakeOkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    buttons->button(QDialogButtonBox::Cancel)->setText("キャンセル");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

SampleDlg::SampleDlg(const QDBusConnection& bus, QWidget* parent) : QDialog(parent), client_(bus) {}

SampleDlg::~SampleDlg() = default;

// A refused document leaves the dialog usable, with the failure in the result box. A missing bus
// brings a message box and clears usable_.
bool SampleDlg::Bind()
{
    switch (client_.Bind()) {
    case BindResult::Bound:
        return true;
    case BindResult::AutomationError:
        ShowResult(QString::fromUtf8(kBindFailedText));
        return false;
    case BindResult::NoBus:
        break;
    }
    ShowMessage(this, QString::fromUtf8(kBindFailedText));
    usable_ = false;
    return false;
}

// Reports a missing document itself, so handlers simply return on null. The proxy remains the
// property of client_.
IOrvaneProxy* SampleDlg::Orvane()
{
    IOrvaneProxy* orvane = client_.Orvane();
    if (!orvane)
        ShowMessage(this, QString::fromUtf8(kCallFailedText));
    return orvane;
}

QLineEdit* SampleDlg::MakeResultBox(int id)
{
    result_ = MakeEdit(this, id);
    result_->setReadOnly(true);
    // Room for the longest line the box shows, the binding failure.
    const QString longest = QString::fromUtf8(kBindFailedText) + QStringLiteral("  ");
    result_->setMinimumWidth(result_->fontMetrics().horizontalAdvance(longest) + 64);
    return result_;
}

void SampleDlg::ShowResult(const QString& line)
{
    if (result_)
        result_->setText(line);
}

void SampleDlg::OnOpenApplication(const QComboBox* screen_size, const QLineEdit* device_name)
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    // Building the QDBusReply waits for the answer, so the dialog stands still meanwhile. The
    // list's index is the value sent, which makes the order of its entries part of the call.
    const QDBusReply<int> reply = orvane->OpenApplication(static_cast<short>(screen_size->currentIndex()),
                                                          device_name->text(), QString());
    // The value of a failed call cannot be told from a real one, so it is read only after this
    // test.
    if (Answered(reply))
        ShowResult(ResultLine("OpenApplication", reply.value()));
}

void SampleDlg::OnSetWaveType(const QComboBox* channel, const QComboBox* wave_type)
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    const QDBusReply<int> reply = orvane->SetWaveType(static_cast<short>(channel->currentIndex()),
                                                      static_cast<short>(wave_type->currentIndex()), 0);
    if (Answered(reply))
        ShowResult(ResultLine("SetWaveType", reply.value()));
}

void SampleDlg::OnStartOperation()
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    const QDBusReply<int> reply = orvane->StartOperation(0);
    if (Answered(reply))
        ShowResult(ResultLine("StartOperation", reply.value()));
}

void SampleDlg::OnGetApplicationStatus(QLineEdit* status_box)
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    int answered = -1;
    // Two results come back: the return code in the reply and the status through the argument.
    // Code 0 with status 2 shows the text for 2; code 5 shows the text for -1.
    const QDBusReply<int> reply = orvane->GetApplicationStatus(answered);
    if (!Answered(reply))
        return;
    // The status means something only when the call succeeded; otherwise the
    // preset -1 is shown, whatever the server filled in.
    const int status = reply.value() == 0 ? answered : -1;
    ShowResult(ResultLine("GetApplicationStatus", reply.value()));
    status_box->setText(StatusText(status));
}

void SampleDlg::OnStopOperation()
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    const QDBusReply<int> reply = orvane->StopOperation(0);
    if (Answered(reply))
        ShowResult(ResultLine("StopOperation", reply.value()));
}

void SampleDlg::OnCloseApplication()
{
    IOrvaneProxy* orvane = Orvane();
    if (!orvane)
        return;
    const QDBusReply<int> reply = orvane->CloseApplication(0);
    if (Answered(reply))
        ShowResult(ResultLine("CloseApplication", reply.value()));
}

void SampleDlg::OnClose()
{
    // Asks client_ directly, so closing without a document brings no message. The wait lets the
    // call finish before the dialog goes; its outcome is ignored.
    if (IOrvaneProxy* orvane = client_.Orvane())
        orvane->CloseApplication(0).waitForFinished();
    accept();
}

void SampleDlg::LayOut(std::initializer_list<QGroupBox*> left, std::initializer_list<QGroupBox*> right,
                       QLineEdit* result, QPushButton* close)
{
    auto* columns = new QHBoxLayout;
    // Both columns get stretch 1 and so share the width; the stretch below the groups keeps them
    // at the top.
    for (const auto& groups : {left, right}) {
        auto* column = new QVBoxLayout;
        for (QGroupBox* group : groups)
            column->addWidget(group);
        column->addStretch();
        columns->addLayout(column, 1);
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("戻り値："));
    bottom->addWidget(result, 1);
    bottom->addSpacing(12);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(bottom);
    // Comes last because it searches the dialog's children, and the labels are certain to be among
    // them once the layouts are installed.
    AlignRowLabels(this);
}

} // namespace sample
