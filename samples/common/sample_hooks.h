// The sample's modal moments, message boxes, sub-dialogs and file dialogs, pass
// through these hooks so that a test can answer them; by default they show the
// real thing.
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace sample {

struct Hooks {
    // A message box with an OK button.
    std::function<void(QWidget* parent, const QString& text)> message;
    // Runs a modal dialog, answers QDialog::Accepted or Rejected.
    std::function<int(QDialog& dialog)> exec;
    // A file chooser starting at `current`; an empty answer means cancelled.
    std::function<QString(QWidget* parent, const QString& filter, const QString& current)> browse;
};

// The hooks in use; a test replaces members and restores them with ResetHooks().
Hooks& CurrentHooks();
void ResetHooks();

void ShowMessage(QWidget* parent, const QString& text);
int RunDialog(QDialog& dialog);
QString BrowseFile(QWidget* parent, const QString& filter, const QString& current);

} // namespace sample
