/*
 * Opens the program's message boxes, questions, file dialogs and other modal dialogs, or passes
 * each to a replacement function. Message boxes and questions first check the quiet depth, then
 * their hook, and only then build a real QMessageBox; file and other modal dialogs check only
 * their hook. The hooks, the quiet sink and the depth are shared by the whole process. Saving
 * combines two of these paths: AskForFile runs the file dialog and then asks about replacing
 * through AskQuestion.
 */
#include "ui/doc/ui_hooks.h"

#include <atomic>

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "session/session_steps.h" // WithExtension, the one rule of the exports

namespace orvane {
namespace {

// An empty hook means that the real dialog opens, so setting an empty function restores normal
// behaviour.
MessageBoxHook g_box_hook;
FileDialogHook g_file_hook;
ModalHook g_modal_hook;
QuestionHook g_question_hook;
MessageBoxHook g_quiet_sink;
// A count and not a flag, so that QuietBoxes objects can nest: with two alive the depth is 2, and
// when the inner one goes it is 1, still quiet.
std::atomic<int> g_quiet_depth{0};

struct FileKindInfo {
    FileKind kind;
    const char* filter;
    const char* open_suffix; // default extension of the open dialog
};
// The dialogs' filters, as the two file kinds are offered to the user.
constexpr FileKindInfo kFileKinds[] = {
    {FileKind::kSettings, "INIFile (*.ini)", "ini"},
    {FileKind::kDataCsv, "CSVFile (*.csv)", ""},
};

// A kind without an entry in the table gets the settings entry, the first one.
const FileKindInfo& Info(FileKind kind)
{
    for (const auto& k : kFileKinds)
        if (k.kind == kind)
            return k;
    return kFileKinds[0];
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    g_box_hook = std::move(hook);
}

QuietBoxes::QuietBoxes()
{
    ++g_quiet_depth;
}
QuietBoxes::~QuietBoxes()
{
    --g_quiet_depth;
}
bool QuietBoxes::Active()
{
    return g_quiet_depth > 0;
}
void SetQuietBoxSink(MessageBoxHook sink)
{
    g_quiet_sink = std::move(sink);
}

void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                    const QString& detail)
{
    // Quiet mode wins over the hook. Without a sink the box is dropped.
    if (QuietBoxes::Active()) {
        if (g_quiet_sink)
            g_quiet_sink(BoxRecord{text, caption, icon, detail});
        return;
    }
    if (g_box_hook) {
        g_box_hook(BoxRecord{text, caption, icon, detail});
        return;
    }
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case BoxIcon::kNone:
        qicon = QMessageBox::NoIcon;
        break;
    case BoxIcon::kInformation:
        qicon = QMessageBox::Information;
        break;
    case BoxIcon::kWarning:
        qicon = QMessageBox::Warning;
        break;
    case BoxIcon::kError:
        qicon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(qicon, caption, text, QMessageBox::Ok, parent);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

void SetQuestionHook(QuestionHook hook)
{
    g_question_hook = std::move(hook);
}

bool AskQuestion(QWidget* parent, const QuestionRecord& question)
{
    if (QuietBoxes::Active()) {
        // The sink gets only the text and the caption; the record does not say which buttons the
        // question had.
        if (g_quiet_sink)
            g_quiet_sink(BoxRecord{question.text, question.caption, BoxIcon::kNone, QString()});
        return false;
    }
    if (g_question_hook)
        return g_question_hook(question);
    // Maps both button pairs to one yes and one no, so that the code below need not tell them
    // apart.
    const bool ok_cancel = question.buttons == QuestionButtons::kOkCancel;
    const QMessageBox::StandardButton yes = ok_cancel ? QMessageBox::Ok : QMessageBox::Yes;
    const QMessageBox::StandardButton no = ok_cancel ? QMessageBox::Cancel : QMessageBox::No;
    QMessageBox box(QMessageBox::Question, question.caption, question.text, yes | no, parent);
    // Pressing Enter at once declines. Any result other than the yes button counts as no.
    box.setDefaultButton(no);
    return box.exec() == yes;
}

void SetFileDialogHook(FileDialogHook hook)
{
    g_file_hook = std::move(hook);
}

namespace {

// Runs one round of the dialog. No value means cancelled; an empty string means accepted without a
// file, and callers can tell the two apart.
std::optional<QString> RunFileDialog(QWidget* parent, const FileRequest& request)
{
    if (g_file_hook)
        return g_file_hook(request);
    const FileKindInfo& info = Info(request.kind);
    QFileDialog dialog(parent);
    dialog.setNameFilter(QString::fromLatin1(info.filter));
    if (!request.start.isEmpty()) {
        // A start of "/data/run.ini" opens the folder "/data" with "run.ini" selected.
        const QFileInfo start(request.start);
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // AskForFile asks about replacing itself, after completing the name. The dialog would
        // check "run", although the path returned is "run.ini".
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Lets a typed "run" find "run.ini" when opening settings. The suffix for CSV files is
        // empty, so nothing is added to their names.
        dialog.setDefaultSuffix(QString::fromLatin1(info.open_suffix));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

} // namespace

std::optional<QString> AskForFile(QWidget* parent, const FileRequest& request)
{
    // A copy, because a refused name becomes the start of the next round.
    FileRequest ask = request;
    for (;;) {
        std::optional<QString> path = RunFileDialog(parent, ask);
        // Open requests, a cancelled dialog and an empty path are returned as they are; the steps
        // below concern saving only.
        if (!request.save || !path || path->isEmpty())
            return path;
        // Must come before the existence test, so that the test sees the name the caller will get.
        // CSV names are not completed.
        if (request.kind == FileKind::kSettings)
            path = QString::fromStdString(session::WithExtension(path->toStdString(), ".ini"));
        if (!QFileInfo::exists(*path))
            return path;
        // The dialog's own question, in its words (Qt's translations give them
        // in Japanese); asked here so that a test answers it like any other box.
        QuestionRecord replace;
        // Uses QFileDialog's translation context, so the texts must match Qt's source strings
        // exactly for a translation to be found.
        replace.caption = QCoreApplication::translate("QFileDialog", "Save As");
        replace.text =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                .arg(QFileInfo(*path).fileName());
        replace.buttons = QuestionButtons::kYesNo;
        if (AskQuestion(parent, replace))
            return path;
        // No: choose another name, or cancel the dialog.
        ask.start = *path;
    }
}

void SetModalHook(ModalHook hook)
{
    g_modal_hook = std::move(hook);
}

// The hook's answer takes the place of the dialog's result code, and the dialog is then not run
// here.
int RunModal(QDialog& dialog)
{
    if (g_modal_hook)
        return g_modal_hook(dialog);
    return dialog.exec();
}

} // namespace orvane
