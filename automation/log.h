// What an automation server cannot show (it may have no screen, and nobody to
// close a box): one line to stderr, and to the file named by the setting
// Automation/LogFile when it is set.
#pragma once

#include <QString>

namespace orvane::automation {

void Log(const QString& text);

} // namespace orvane::automation
