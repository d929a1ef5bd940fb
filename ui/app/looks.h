// The frame's visual styles ("ApplicationLook") mapped onto Qt styles and
// palettes of comparable looks.
#pragma once

class QMainWindow;

namespace orvane {

inline constexpr int kDefaultLook = 216;

// Applies `look` to the application and the frame's chrome (menu bar, tool
// bar, status bar, the area behind the document windows). Unknown values get
// the look of 215. Answers the value that is to be written back.
int ApplyApplicationLook(QMainWindow& frame, int look);

} // namespace orvane
