/*
 * Checks how the digit arrows edit a number box: which character they select, and what one press
 * adds to or takes from the value. A DigitCursor is the shared state. TakeArrowTarget has to give
 * it a field first, setting the format code and going back to the last digit; the select calls
 * then move it and StepDigit reads it. Boxes show right-aligned text, eight characters wide or
 * seven for code 0, and the caret positions count from its left end.
 */
#include "edit/digits.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ArrowTarget, TakenOnceWithTheFieldsCodeAndLastCharacter)
{
    DigitCursor c;
    c.format_code = 1; // left over from another field
    // The leftover code 1 is replaced by 3, and the caret goes to index 7, the last of eight
    // characters.
    ASSERT_TRUE(TakeArrowTarget(c, 1, 3));
    EXPECT_EQ(c.arrow_target, 1);
    EXPECT_EQ(c.format_code, 3);
    EXPECT_EQ(c.digit_index, 0);
    EXPECT_EQ(c.caret_pos, 7);

    ASSERT_TRUE(SelectMoreSignificant(c));
    EXPECT_FALSE(TakeArrowTarget(c, 1, 3)); // already the target: the digit stays
    EXPECT_EQ(c.digit_index, 1);

    ASSERT_TRUE(TakeArrowTarget(c, 2, 0));
    EXPECT_EQ(c.caret_pos, 6);
    EXPECT_EQ(c.digit_index, 0);
    ClearArrowTarget(c);
    EXPECT_EQ(c.arrow_target, 0);
}

TEST(DigitSelection, CaretSkipsThePointAndStaysWithinFourDigits)
{
    struct Case {
        int code;
        int presses; // "<" presses after taking the target
        int digit;
        int caret;
    };
    // With code 3, as in "   1.000", digits 0 to 2 sit at 7, 6 and 5; the point at 4 is passed
    // over, so digit 3 lands at 3. Nine presses still stop at digit 4.
    const Case cases[] = {
        {3, 0, 0, 7}, {3, 1, 1, 6}, {3, 2, 2, 5}, {3, 3, 3, 3}, {3, 4, 4, 2}, {3, 9, 4, 2},
        {0, 2, 2, 4}, {0, 4, 4, 2}, {1, 1, 1, 5}, {4, 4, 4, 2}, {4, 3, 3, 4}, {-1, 1, 1, 5},
    };
    for (const Case& k : cases) {
        DigitCursor c;
        TakeArrowTarget(c, 3, k.code);
        for (int i = 0; i < k.presses; ++i)
            SelectMoreSignificant(c);
        EXPECT_EQ(c.digit_index, k.digit) << "code " << k.code << " presses " << k.presses;
        EXPECT_EQ(c.caret_pos, k.caret) << "code " << k.code << " presses " << k.presses;
    }
    DigitCursor c;
    TakeArrowTarget(c, 3, 3);
    SelectMoreSignificant(c);
    // One press more than needed: the selection stops at digit 0 and does not run past the end.
    SelectLessSignificant(c);
    SelectLessSignificant(c);
    EXPECT_EQ(c.digit_index, 0);
    EXPECT_EQ(c.caret_pos, 7);
}

TEST(DigitSelection, NothingWithoutTarget)
{
    DigitCursor c;
    c.digit_index = 2;
    c.caret_pos = 4;
    EXPECT_FALSE(SelectMoreSignificant(c));
    EXPECT_FALSE(SelectLessSignificant(c));
    EXPECT_EQ(c.digit_index, 2);
    EXPECT_EQ(c.caret_pos, 4);
}

TEST(DigitSelection, SelectsOneCharacterInsideTheText)
{
    DigitCursor c;
    TakeArrowTarget(c, 1, 3);
    EXPECT_EQ(DigitSelection(c, "   1.000").start, 7);
    EXPECT_EQ(DigitSelection(c, "   1.000").length, 1);
    // Caret 7 lies beyond these three characters, so it is cut to the end and nothing is selected.
    EXPECT_EQ(DigitSelection(c, "1.0").start, 3); // typed text, not yet right-aligned
    EXPECT_EQ(DigitSelection(c, "1.0").length, 0);
}

TEST(DigitStep, UnitOfTheSelectedDigit)
{
    // The unit is that of the last decimal shown, times ten per digit. Codes without a format step
    // by 1.
    EXPECT_DOUBLE_EQ(DigitStep(3, 0), 0.001);
    EXPECT_DOUBLE_EQ(DigitStep(3, 3), 1.0);
    EXPECT_DOUBLE_EQ(DigitStep(0, 2), 100.0);
    EXPECT_DOUBLE_EQ(DigitStep(4, 4), 1.0);
    EXPECT_DOUBLE_EQ(DigitStep(1, 0), 0.1);
    EXPECT_DOUBLE_EQ(DigitStep(-1, 3), 1.0);
    EXPECT_DOUBLE_EQ(DigitStep(5, 3), 1.0);
}

TEST(StepDigit, StepsClampsAndFormats)
{
    DigitCursor c;
    TakeArrowTarget(c, 1, 3);
    Clamped r = StepDigit(c, FieldKind::kAmplitude, "   1.000", true);
    EXPECT_EQ(r.text, "   1.001");
    for (int i = 0; i < 3; ++i)
        SelectMoreSignificant(c);
    EXPECT_EQ(c.caret_pos, 3);
    r = StepDigit(c, FieldKind::kAmplitude, r.text, true);
    EXPECT_EQ(r.text, "   2.001");
    EXPECT_EQ(r.value, 2.001f);

    DigitCursor lsb;
    TakeArrowTarget(lsb, 1, 0);
    SelectMoreSignificant(lsb);
    SelectMoreSignificant(lsb);
    EXPECT_EQ(lsb.caret_pos, 4);
    // Digit 2 is worth 100 here: 150 gives 50, and the next press would give -50.
    EXPECT_EQ(StepDigit(lsb, FieldKind::kAmplitude, "    150", false).text, "     50");
    EXPECT_EQ(StepDigit(lsb, FieldKind::kAmplitude, "     50", false).text, "      0"); // clamped

    DigitCursor f;
    TakeArrowTarget(f, 3, 1);
    for (int i = 0; i < 4; ++i)
        SelectMoreSignificant(f);
    // Digit 4 of code 1 is worth 1000, so 500 minus 1000 ends at the lowest frequency, 0.1.
    EXPECT_EQ(StepDigit(f, FieldKind::kFrequency, "  9000.0", true).text, " 10000.0");
    EXPECT_EQ(StepDigit(f, FieldKind::kFrequency, " 10000.0", true).text, " 10000.0");
    EXPECT_EQ(StepDigit(f, FieldKind::kFrequency, "  5000.0", false).text, "  4000.0");
    EXPECT_EQ(StepDigit(f, FieldKind::kFrequency, "   500.0", false).text, "     0.1");

    DigitCursor off;
    TakeArrowTarget(off, 2, 3);
    SelectMoreSignificant(off);
    SelectMoreSignificant(off);
    SelectMoreSignificant(off);
    // The last two arguments are the range's maximum and minimum: 9.5 plus 1 would be 10.5 and is
    // held at 10.
    EXPECT_EQ(StepDigit(off, FieldKind::kOffset, "   9.500", true, 10, -10).text, "  10.000");
    EXPECT_EQ(StepDigit(off, FieldKind::kOffset, "  -9.500", false, 10, -10).text, " -10.000");
}

} // namespace
} // namespace orvane
