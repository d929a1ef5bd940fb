// The registration with the session bus: a service file that lets D-Bus start
// this program for a client, and the interface descriptions beside it, in the
// user's data directory ($XDG_DATA_HOME, by default ~/.local/share).
#pragma once

#include <QString>

namespace orvane::automation {

// $XDG_DATA_HOME/dbus-1 (or ~/.local/share/dbus-1).
QString RegistrationRoot();
// The service file's text for `program` (an absolute path), started with --automation.
QString ServiceFileText(const QString& program);
// Writes the service file and the three interface files; false on failure.
bool WriteRegistration(const QString& program, QString& error);
// Removes what WriteRegistration writes; true when nothing of it is left.
bool RemoveRegistration(QString& error);

} // namespace orvane::automation
