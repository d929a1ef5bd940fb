/*
 * Keeps the cursor that the arrow buttons move over a number's digits, and steps the value by the
 * digit chosen. TakeArrowTarget has to set a target before the digit can be moved; format code and
 * digit index then decide both the caret and the step size.
 */
#include "edit/digits.h"

#include <algorithm>
#include <cmath>

namespace orvane {

int16_t CaretForDigit(int code, int digit_index)
{
    // For code 2 and a text such as "   12.34", digits 0 and 1 sit at 7 and 6, and digit 2 at 4,
    // because the point takes 5.
    return static_cast<int16_t>(digit_index < code ? 7 - digit_index : 6 - digit_index);
}

bool TakeArrowTarget(DigitCursor& cursor, int target, int field_code)
{
    // Keeps the chosen digit when the same edit loses the focus again between button presses.
    if (cursor.arrow_target == target)
        return false;
    cursor.arrow_target = static_cast<int16_t>(target);
    cursor.format_code = static_cast<int16_t>(field_code);
    cursor.digit_index = 0;
    cursor.caret_pos = static_cast<int16_t>(field_code > kWholeNumber ? 7 : 6);
    return true;
}

namespace {
bool MoveDigit(DigitCursor& cursor, int delta)
{
    if (cursor.arrow_target == kTargetNone)
        return false;
    // At either end the index stays put but the answer is still true, so the panel selects the
    // digit again.
    cursor.digit_index = static_cast<int16_t>(std::clamp(cursor.digit_index + delta, 0, kMaxDigitIndex));
    cursor.caret_pos = CaretForDigit(cursor.format_code, cursor.digit_index);
    return true;
}
} // namespace

bool SelectMoreSignificant(DigitCursor& cursor)
{
    return MoveDigit(cursor, +1);
}
bool SelectLessSignificant(DigitCursor& cursor)
{
    return MoveDigit(cursor, -1);
}

double DigitStep(int format_code, int digit_index)
{
    if (format_code < kWholeNumber || format_code > kFourDecimals)
        return 1.0;
    return std::pow(10.0, digit_index - format_code);
}

Clamped StepDigit(const DigitCursor& cursor, FieldKind kind, std::string_view text, bool up, float span_max,
                  float span_min)
{
    const double step = DigitStep(cursor.format_code, cursor.digit_index);
    // Code 2 with digit 1 steps by 0.1, so "1.25" goes up to 1.35 before clamping.
    const double v = static_cast<double>(ParseNumber(text)) + (up ? step : -step);
    return ClampField(kind, cursor.format_code, static_cast<float>(v), span_max, span_min);
}

TextSelection DigitSelection(const DigitCursor& cursor, std::string_view text)
{
    const int size = static_cast<int>(text.size());
    const int start = std::clamp<int>(cursor.caret_pos, 0, size);
    return {start, start < size ? 1 : 0};
}

} // namespace orvane
