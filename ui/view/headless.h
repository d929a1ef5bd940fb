// The Qt application of the command-line renderers: they draw with the same
// code as the desktop program but never need a display.
#pragma once

#include <memory>

#include <QApplication>

namespace orvane {

// The running application when there is one, else a new one on the offscreen
// platform (unless QT_QPA_PLATFORM chooses another). Keep the answer alive
// while drawing.
std::unique_ptr<QApplication> MakeHeadlessApplication();

} // namespace orvane
