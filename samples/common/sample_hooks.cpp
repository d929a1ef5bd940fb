/*
 * Routes message boxes, modal dialogs and file choosers through one process-wide set of
 * replaceable functions. ShowMessage, RunDialog and BrowseFile look that set up at each call, so a
 * replaced member takes effect at once, even for dialogs that are already open.
 */
#include "sample_hooks.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace sample {

namespace {

Hooks DefaultHooks()
{
    Hooks hooks;
    hooks.message = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QGuiApplication::applicationDisplayName(), text);
    };
    hooks.exec = [](QDialog& dialog) { return dialog.exec(); };
    hooks.browse = [](QWidget* parent, const QString& filter, const QString& current) {
        // One box serves reading and writing, so a new name is as good as an existing file.
        QFileDialog dialog(parent, QString(), current, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Accepting with nothing selected counts as cancelling, which also keeps first() below
        // from running on an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    return hooks;
}

} // namespace

Hooks& CurrentHooks()
{
    // Built on first use and handed out by reference, so assigning to a member changes what later
    // calls run.
    static Hooks hooks = DefaultHooks();
    return hooks;
}

void ResetHooks()
{
    CurrentHooks() = DefaultHooks();
}

void ShowMessage(QWidget* parent, const QString& text)
{
    CurrentHooks().message(parent, text);
}

int RunDialog(QDialog& dialog)
{
    return CurrentHooks().exec(dialog);
}

QString BrowseFile(QWidget* parent, const QString& filter, const QString& current)
{
    return CurrentHooks().browse(parent, filter, current);
}

} // namespace sample
