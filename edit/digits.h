// Digit-by-digit stepping of a numeric edit with the four arrow buttons, as on
// the front panel of a bench generator: "<" and ">" choose the digit, "↑" and
// "↓" add or subtract one unit of it. The panel keeps a DigitCursor and wires
// these functions to its buttons; selecting the character and moving the
// focus stay with the panel.
#pragma once

#include <cstdint>
#include <string_view>

#include "edit/values.h"

namespace orvane {

// The edits the arrow buttons step, as a panel's cursor names them (the same
// numbers in both panels; the Basic panel has the first three).
enum ArrowTarget : int16_t {
    kTargetNone = 0,
    kTargetAmplitude = 1,
    kTargetOffset = 2,
    kTargetFrequency = 3,
    kTargetDuty = 4,
    kTargetPhase = 5,
    kTargetSweepTime = 6,
    kTargetSweepStart = 7,
    kTargetSweepEnd = 8,
    kTargetWaveNum = 9,
    kTargetStop = 10,
};

// The editing state a panel keeps for its arrow buttons.
struct DigitCursor {
    int16_t format_code = 0;            // FormatCode of the target's value
    int16_t arrow_target = kTargetNone; // the ArrowTarget of the target edit
    int16_t digit_index = 0;            // 0 is the last digit shown, at most 4
    int16_t caret_pos = 0;              // character position of that digit in the target's text
};

inline constexpr int kMaxDigitIndex = 4;

// Caret position of `digit_index` in a right-aligned text of `code`: digits
// after the decimal point count from character 7, the others from character 6
// (skipping the point).
int16_t CaretForDigit(int code, int digit_index);

// A numeric edit lost the focus: unless it already is the target it becomes
// one, with its own FormatCode, the last digit and the caret on the last
// character (7, or 6 for code 0 and below). Returns true when it became the target.
bool TakeArrowTarget(DigitCursor& cursor, int target, int field_code);

// A combo box lost the focus, or OUTPUT was pressed: no target.
inline void ClearArrowTarget(DigitCursor& cursor)
{
    cursor.arrow_target = kTargetNone;
}

// "<" (more significant digit) and ">" (less significant). Return false and do
// nothing while there is no target; otherwise the panel selects the character
// at cursor.caret_pos and gives the focus back to the target edit.
bool SelectMoreSignificant(DigitCursor& cursor);
bool SelectLessSignificant(DigitCursor& cursor);

// One unit of the selected digit: 10^(digit_index - format_code) for codes 0
// to 4, else 1.
double DigitStep(int format_code, int digit_index);

// "↑" (up) or "↓": the target's text value plus or minus one unit of the
// selected digit, clamped and formatted by the target's kind. The panel shows
// result.text, stores result.value, runs the field's own validation where it
// has one, then RefreshOutput, and selects the digit again. `span_max` and
// `span_min` are used by the level kinds only.
Clamped StepDigit(const DigitCursor& cursor, FieldKind kind, std::string_view text, bool up,
                  float span_max = 0.0f, float span_min = 0.0f);

// The one character to select at the caret, fitted to the text (length 0 when
// the caret lies beyond it).
struct TextSelection {
    int start = 0;
    int length = 0;
};
TextSelection DigitSelection(const DigitCursor& cursor, std::string_view text);

} // namespace orvane
