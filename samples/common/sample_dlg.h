// What Polyset and Docket share: the binding made when the dialog starts, the
// result box, the failure message, the buttons both dialogs have (open, wave
// type, start, status, stop, close) and the helpers that build their controls.
#pragma once

#include <initializer_list>

#include <QDBusConnection>
#include <QDBusReply>
#include <QDialog>
#include <QString>

#include "orvane_client.h"
#include "sample_hooks.h"
#include "sample_texts.h"

class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sample {

// Controls carry their dialog id as objectName, so tests find them by id.
QPushButton* MakeButton(QWidget* parent, int id, const QString& text);
QComboBox* MakeList(QWidget* parent, int id);
QLineEdit* MakeEdit(QWidget* parent, int id);
// Replaces the entries and selects `selection` (-1: none).
void FillList(QComboBox* list, const QStringList& entries, int selection = 0);

// A group box with a grid of label | field | extra rows.
QGroupBox* MakeGroup(QWidget* parent, const QString& title, QGridLayout** grid);
// Adds a row; an empty label leaves the label column blank. Answers the label.
QLabel* AddRow(QGridLayout* grid, const QString& label, QWidget* field, QWidget* extra = nullptr);
// Gives every row label under `root` the width of the widest, so that the
// fields of all groups start in one column.
void AlignRowLabels(QWidget* root);
// The OK and "キャンセル" buttons of a sub-dialog, wired to accept and reject.
QDialogButtonBox* MakeOkCancel(QDialog* dialog);

class SampleDlg : public QDialog {
    Q_OBJECT
  public:
    ~SampleDlg() override;
    // False when the dialog gave up at start (there was no bus at all) and must not be shown.
    bool Usable() const { return usable_; }

  protected:
    SampleDlg(const QDBusConnection& bus, QWidget* parent);

    // Binds to a new document. On a bus error the result box says so and the
    // answer is false (the caller leaves its controls empty); without a bus the
    // message box says so and the dialog is not usable.
    bool Bind();
    // The document's interface; when there is none the failure message is shown.
    IOrvaneProxy* Orvane();
    // True when the call came back; otherwise shows the failure message.
    template <typename T> bool Answered(const QDBusReply<T>& reply)
    {
        if (reply.isValid())
            return true;
        ShowMessage(this, QString::fromUtf8(kCallFailedText));
        return false;
    }

    QLineEdit* MakeResultBox(int id);
    void ShowResult(const QString& line);
    // The dialog's layout: two columns of groups, below them the result box
    // and the close button; row labels aligned across the groups.
    void LayOut(std::initializer_list<QGroupBox*> left, std::initializer_list<QGroupBox*> right,
                QLineEdit* result, QPushButton* close);

    // The buttons both samples have, on the given controls.
    void OnOpenApplication(const QComboBox* screen_size, const QLineEdit* device_name);
    void OnSetWaveType(const QComboBox* channel, const QComboBox* wave_type);
    void OnStartOperation();
    void OnGetApplicationStatus(QLineEdit* status);
    void OnStopOperation();
    void OnCloseApplication();
    // The close button: CloseApplication, whatever it answers, then the dialog closes.
    void OnClose();

  private:
    OrvaneClient client_;
    QLineEdit* result_ = nullptr;
    bool usable_ = true;
};

} // namespace sample
