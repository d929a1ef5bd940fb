// Every modal interaction of the program (message boxes, file dialogs, other
// modal dialogs) goes through these functions, so that tests can answer them
// instead of a user: a hook, when set, is called in place of the real dialog.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QString>

class QDialog;
class QWidget;

namespace orvane {

enum class BoxIcon { kNone, kInformation, kWarning, kError };

struct BoxRecord {
    QString text;
    QString caption;
    BoxIcon icon = BoxIcon::kNone;
    QString detail; // the system's reason, shown on request below the text
};
using MessageBoxHook = std::function<void(const BoxRecord&)>;
void SetMessageBoxHook(MessageBoxHook hook);
// A box with an OK button.
void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                    const QString& detail = QString());

// A question with two answers (OK/Cancel or Yes/No): true for OK or Yes.
enum class QuestionButtons { kOkCancel, kYesNo };
struct QuestionRecord {
    QString text;
    QString caption;
    QuestionButtons buttons = QuestionButtons::kOkCancel;
};
using QuestionHook = std::function<bool(const QuestionRecord&)>;
void SetQuestionHook(QuestionHook hook);
bool AskQuestion(QWidget* parent, const QuestionRecord& question);

// While one of these lives (an automation call or request is being handled) no
// message box opens: nobody may be there to close it, and a modal box would
// hold the caller's call. Boxes go to the quiet sink instead, when one is set;
// questions get their default answer (Cancel or No).
class QuietBoxes {
  public:
    QuietBoxes();
    ~QuietBoxes();
    QuietBoxes(const QuietBoxes&) = delete;
    QuietBoxes& operator=(const QuietBoxes&) = delete;
    static bool Active();
};
// Receives the boxes that QuietBoxes kept from opening (the automation log).
void SetQuietBoxSink(MessageBoxHook sink);

// The two file kinds of the program's dialogs.
enum class FileKind { kSettings, kDataCsv };
struct FileRequest {
    FileRequest(bool save_dialog = false, FileKind file_kind = FileKind::kSettings, QString start_at = {})
        : save(save_dialog), kind(file_kind), start(std::move(start_at))
    {
    }
    bool save = false;
    FileKind kind = FileKind::kSettings;
    // Where the dialog starts: the folder of this path, its file name chosen
    // (empty: the dialog's own start).
    QString start;
};
// The answer: the chosen path (possibly empty), or nothing when cancelled.
using FileDialogHook = std::function<std::optional<QString>(const FileRequest&)>;
void SetFileDialogHook(FileDialogHook hook);
// Open dialogs ask for an existing file. Save dialogs of settings files
// complete a name without ".ini" as the automation export does, and ask
// before an existing file is replaced (with the file dialog's own question);
// a No opens the dialog again at the name refused.
std::optional<QString> AskForFile(QWidget* parent, const FileRequest& request);

// Any other modal dialog (about box, printer set-up): the hook gets the dialog
// and answers its result code instead of running it.
using ModalHook = std::function<int(QDialog&)>;
void SetModalHook(ModalHook hook);
int RunModal(QDialog& dialog);

} // namespace orvane
