// Texts and number conversions shared by the two samples.
#pragma once

#include <QString>
#include <QStringList>

namespace sample {

// What the result box shows when the dialog could not get a document at start.
inline const char* const kBindFailedText = "Unanticipated exception initializing IOrvanePtr object.";
// The message box for a call that failed on the bus or had no document to go to.
inline const char* const kCallFailedText = "Unanticipated exception cannot found IOrvanePtr object.";

// The entries of the window-size list, in OpenMode order.
QStringList ScreenSizeNames();
// The waveform names, in WaveType order.
QStringList WaveTypeNames();
// Counting numbers first ... first + count - 1 as list entries.
QStringList NumberNames(int first, int count);

// "<method> = <code> ", the result line of most buttons.
QString ResultLine(const char* method, int code);
// The status box's text for a GetApplicationStatus answer.
QString StatusText(int status);

// Reads the leading number of a typed text as the C library's atof and atoi do
// (0 when there is none), independent of the locale. Whole numbers are kept
// inside the 16-bit range the interface carries.
double ParseNumber(const QString& text);
short ParseWhole(const QString& text);

} // namespace sample
