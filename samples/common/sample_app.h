// Start-up that both sample programs share.
#pragma once

#include <QApplication>
#include <QDBusConnection>

namespace sample {

// Names the program in its message boxes and puts Qt's own texts (file dialog,
// message box buttons) into Japanese, the samples' only language.
void PrepareApplication(QApplication& app, const char* display_name);

// The whole program: one modal dialog on the session bus. Exit code 1 when
// the dialog could not start.
template <typename Dialog> int RunSample(QApplication& app, const char* display_name)
{
    PrepareApplication(app, display_name);
    Dialog dialog(QDBusConnection::sessionBus());
    if (!dialog.Usable())
        return 1;
    dialog.exec();
    return 0;
}

} // namespace sample
