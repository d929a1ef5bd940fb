/*
 * Checks the number handling behind the edit boxes: formatting by code, parsing, limits, and the
 * conversions between units and amplitude types. A typed value is parsed, held to the limits of
 * its field, formatted, and the stored number is then read back from that text, so what is kept
 * equals what is shown. Many expectations therefore compare with ParseNumber of a text instead of
 * a literal. Sweep ranges follow the same formats and limits, chosen by the channel's sweep and
 * units.
 */
#include "edit/values.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "model/texts.h"

namespace orvane {
namespace {

// The text is compared whole, so the padding in front is part of what is expected.
struct FormatCase {
    int code;
    double value;
    const char* text;
};

TEST(FormatValue, TextFormByCode)
{
    // Codes 1 to 4 give that many decimals in eight characters; code 0 gives a rounded whole
    // number in seven. Other codes give the bare text 1, whatever the value. Values beyond 32 bits
    // saturate, and their text is then wider than the field.
    const FormatCase cases[] = {
        {0, 3.5, "      4"},
        {0, -3.5, "     -4"},
        {0, 0.49, "      0"},
        {0, 65535, "  65535"},
        {0, -0.5, "     -1"},
        {1, 0.1, "     0.1"},
        {1, 10000, " 10000.0"},
        {2, 50, "   50.00"},
        {2, -360, " -360.00"},
        {3, 1, "   1.000"},
        {3, -10, " -10.000"},
        {4, 0.0001f, "  0.0001"},
        {4, 10, " 10.0000"},
        {-1, 5, "1"},
        {5, 5, "1"},
        {0, 1e12, "2147483647"},
        {0, -1e12, "-2147483648"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatValue(c.code, c.value), c.text) << "code " << c.code << " value " << c.value;
}

TEST(FormatValue, RoundHalfAwayFromZeroSaturatesAndIgnoresNan)
{
    // Halves move away from zero on both sides, unlike rounding to even, which would turn 2.5 into
    // 2. NaN has no nearest whole number and becomes 0.
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(2.4999), 2);
    EXPECT_EQ(RoundHalfAway(0.0), 0);
    EXPECT_EQ(RoundHalfAway(__builtin_nan("")), 0);
    EXPECT_EQ(RoundHalfAway(1e300), 2147483647);
}

TEST(ParseNumber, ReadsLikeTheEditBoxes)
{
    struct Case {
        const char* text;
        float value;
    };
    // Reading stops at the first character that cannot continue the number, so -0.25x is -0.25,
    // and text without a number is 0. The words nan and inf also count as no number. Too large a
    // value becomes the largest finite float with its sign, so no infinity gets into the settings.
    const Case cases[] = {
        {"  1.5", 1.5f},      {"+2", 2.0f},     {"-0.25x", -0.25f},     {"abc", 0.0f},
        {"", 0.0f},           {"-", 0.0f},      {".5", 0.5f},           {"1e3", 1000.0f},
        {"nan", 0.0f},        {"inf", 0.0f},    {"   65535", 65535.0f}, {"1e999", FLT_MAX},
        {"-1e999", -FLT_MAX}, {"1e-999", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

TEST(UnitCodes, FrequencyAndLevel)
{
    // The arguments are type, then unit. Hz and msec show one decimal, kHz and sec four, since the
    // latter hold numbers a thousand times smaller. A type or unit outside 0 and 1 has no format
    // and gives -1.
    EXPECT_EQ(FrequencyFormatCode(0, 0), 1);
    EXPECT_EQ(FrequencyFormatCode(0, 1), 4);
    EXPECT_EQ(FrequencyFormatCode(1, 0), 4);
    EXPECT_EQ(FrequencyFormatCode(1, 1), 1);
    EXPECT_EQ(FrequencyFormatCode(2, 0), -1);
    EXPECT_EQ(FrequencyFormatCode(0, -1), -1);
    EXPECT_EQ(FrequencyUnitTextId(1, 1), 42014);
    // An unknown pair still gets a text, unlike the format code.
    EXPECT_EQ(FrequencyUnitTextId(3, 3), 42011);
    EXPECT_EQ(LevelFormatCode(0), 3);
    EXPECT_EQ(LevelFormatCode(1), 0);
    EXPECT_EQ(LevelFormatCode(2), -1);
    EXPECT_EQ(LevelUnitTextId(1, 0), 42010);
    // The second argument is the range. The unit text changes between 99 and 100; of the ranges
    // used below, 50 is a voltage and 101 a current.
    EXPECT_EQ(LevelUnitTextId(0, 99), 42026);
    EXPECT_EQ(LevelUnitTextId(0, 100), 42027);
}

// The clamp runs while the table is being built; the loop only compares its result.
struct ClampCase {
    const char* what;
    Clamped got;
    bool inside;
    const char* text;
};

TEST(Clamp, LimitsByOperationAndCode)
{
    // Being inside is judged by the limits alone: 2.6 as a count becomes 3 by rounding and still
    // counts as inside. The amplitude limit in volts or mA is a fixed 20, not the span: 20 mA
    // passes on 4..20, where the span is 16. Offsets do follow the range. In LSB the limits are 0
    // and 65535 whatever the range is.
    const ClampCase cases[] = {
        {"0.05 Hz", ClampFrequency(1, 0.05f), false, "     0.1"},
        {"12000 Hz", ClampFrequency(1, 12000), false, " 10000.0"},
        {"0.1 Hz", ClampFrequency(1, 0.1f), true, "     0.1"},
        {"-5 Hz", ClampFrequency(1, -5), false, "     0.1"},
        {"0.00005 kHz", ClampFrequency(4, 0.00005f), false, "  0.0001"},
        {"10.5 sec", ClampFrequency(4, 10.5f), false, " 10.0000"},
        {"0.0001 sec", ClampFrequency(4, 0.0001f), true, "  0.0001"},
        {"freq, no unit", ClampFrequency(-1, 50), true, "1"},
        {"amplitude 25 V", ClampLevel(3, 25, kRoleAmplitude, 10, -10), false, "  20.000"},
        {"amplitude -3 V", ClampLevel(3, -3, kRoleAmplitude, 10, -10), false, "   0.000"},
        {"amplitude 20 mA", ClampLevel(3, 20, kRoleAmplitude, 20, 4), true, "  20.000"},
        {"amplitude 70000 LSB", ClampLevel(0, 70000, kRoleAmplitude, 10, -10), false, "  65535"},
        {"offset 12 on +-10", ClampLevel(3, 12, kRoleOffset, 10, -10), false, "  10.000"},
        {"offset -1 on 0..10", ClampLevel(3, -1, kRoleOffset, 10, 0), false, "   0.000"},
        {"offset 3 on 4..20", ClampLevel(3, 3, kRoleOffset, 20, 4), false, "   4.000"},
        {"offset -5 LSB", ClampLevel(0, -5, kRoleOffset, 10, -10), false, "      0"},
        {"free level", ClampLevel(3, 100, kRoleFree, 10, -10), true, " 100.000"},
        {"level code 2", ClampLevel(2, 70000, kRoleFree, 10, -10), false, "65535.00"},
        {"phase -400", ClampPhase(2, -400), false, " -360.00"},
        {"phase 360", ClampPhase(2, 360), true, "  360.00"},
        {"duty 101.5", ClampDuty(2, 101.5f), false, "  100.00"},
        {"duty -1", ClampDuty(2, -1), false, "    0.00"},
        {"count 0", ClampCount(0, 0, false), false, "      1"},
        {"count 0, zero ok", ClampCount(0, 0, true), true, "      0"},
        {"count 150", ClampCount(0, 150, true), false, "    100"},
        {"count 2.6", ClampCount(0, 2.6f, false), true, "      3"},
    };
    for (const ClampCase& c : cases) {
        EXPECT_EQ(c.got.inside, c.inside) << c.what;
        EXPECT_EQ(c.got.text, c.text) << c.what;
        // Holds for each case, even for a frequency without a unit, where 50 is stored as 1
        // because that is the text.
        EXPECT_EQ(c.got.value, ParseNumber(c.text)) << c.what;
    }
}

TEST(Clamp, StoredValueCarriesTheShownDecimals)
{
    // 1.23456 is shown as 1.235, and exactly that is stored. The count of 2.5 goes to 3, as halves
    // move away from zero.
    EXPECT_EQ(ClampLevel(3, 1.23456f, kRoleAmplitude, 10, -10).value, 1.235f);
    EXPECT_EQ(ClampFrequency(4, 1.00004f).value, 1.0f);
    EXPECT_EQ(ClampCount(0, 2.5f, false).value, 3.0f);
}

TEST(Clamp, FieldKindPicksTheOperation)
{
    // The two count kinds differ at the lower limit: 0 becomes 1 for kCount and stays 0 for
    // kCountOrZero. The same 30 gives 20 as an amplitude and 10 as an offset, so a mixed-up kind
    // would show here.
    EXPECT_EQ(ClampField(FieldKind::kFrequency, 1, 0).text, "     0.1");
    EXPECT_EQ(ClampField(FieldKind::kAmplitude, 3, 30, 10, -10).text, "  20.000");
    EXPECT_EQ(ClampField(FieldKind::kOffset, 3, 30, 10, -10).text, "  10.000");
    EXPECT_EQ(ClampField(FieldKind::kDuty, 2, 300).text, "  100.00");
    EXPECT_EQ(ClampField(FieldKind::kPhase, 2, 900).text, "  360.00");
    EXPECT_EQ(ClampField(FieldKind::kCount, 0, 0).text, "      1");
    EXPECT_EQ(ClampField(FieldKind::kCountOrZero, 0, 0).text, "      0");
}

// A stored value with a fraction is compared to five decimals, so 0.5 and 0.500001 are the same. A
// whole stored value needs an exact match, which makes 1.000001 a change from 1.
TEST(IsUnchanged, FiveDecimalsAndExactWholeValues)
{
    struct Case {
        float stored, typed;
        bool unchanged;
    };
    const Case cases[] = {
        {1.0f, 1.000001f, false}, {0.5f, 0.500001f, true},    {1.0f, 1.0f, true},
        {0.0f, 0.0f, true},       {-2.5f, -2.500001f, true},  {1.0f, 1.00004f, false},
        {0.5f, 0.6f, false},      {65535.0f, 65535.0f, true}, {12345.5f, 12345.5f, true},
        {-3.0f, -3.0f, true},     {-3.0f, -3.000001f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUnchanged(c.stored, c.typed), c.unchanged) << c.stored << " / " << c.typed;
}

// kStart is text that is not a number yet but can become one by typing on, such as a lone sign or
// an empty box, so it has to be told apart from kInvalid. Blanks may stand before or after the
// number, not within it.
TEST(NumberText, OnlyWhatCanFormANumber)
{
    struct Case {
        const char* text;
        bool sign, point;
        NumberText is;
    };
    const Case cases[] = {
        {"  1.000", true, true, NumberText::kNumber}, // as the boxes show it
        {"-0.5", true, true, NumberText::kNumber},    {".5", true, true, NumberText::kNumber},
        {"5.", true, true, NumberText::kNumber},      {"+3 ", true, true, NumberText::kNumber},
        {"", true, true, NumberText::kStart},         {"   ", true, true, NumberText::kStart},
        {"-", true, true, NumberText::kStart},        {".", true, true, NumberText::kStart},
        {"-.", true, true, NumberText::kStart},       {"abc", true, true, NumberText::kInvalid},
        {"2,5", true, true, NumberText::kInvalid}, // a decimal comma
        {"1.2.3", true, true, NumberText::kInvalid},  {"1e5", true, true, NumberText::kInvalid},
        {"1 2", true, true, NumberText::kInvalid},    {"--1", true, true, NumberText::kInvalid},
        {"-1", false, false, NumberText::kInvalid}, // counts: digits only
        {"1.5", false, false, NumberText::kInvalid},  {"     15", false, false, NumberText::kNumber},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyNumberText(c.text, c.sign, c.point), c.is) << '"' << c.text << '"';
}

// LimitsOf and ClampField must agree, since one tells the limits and the other applies them. A
// change to either alone fails here.
TEST(LimitsOf, WhatTheClampsHoldTo)
{
    // Every clamp gives its limits back for values beyond them.
    struct Case {
        FieldKind kind;
        int code;
        float low, high;
    };
    const Case cases[] = {
        {FieldKind::kFrequency, 1, 0.1f, 10000.0f}, {FieldKind::kFrequency, 4, 0.0001f, 10.0f},
        {FieldKind::kAmplitude, 3, 0.0f, 20.0f},    {FieldKind::kAmplitude, 0, 0.0f, 65535.0f},
        {FieldKind::kOffset, 3, -10.0f, 10.0f},     {FieldKind::kOffset, 0, 0.0f, 65535.0f},
        {FieldKind::kDuty, 2, 0.0f, 100.0f},        {FieldKind::kPhase, 2, -360.0f, 360.0f},
        {FieldKind::kCount, 0, 1.0f, 100.0f},       {FieldKind::kCountOrZero, 0, 0.0f, 100.0f},
    };
    for (const Case& c : cases) {
        const FieldLimits l = LimitsOf(c.kind, c.code, 10.0f, -10.0f);
        EXPECT_FLOAT_EQ(l.low, c.low);
        EXPECT_FLOAT_EQ(l.high, c.high);
        // One million lies beyond each limit in the table. The limit goes through format and parse
        // as well, because the clamp returns the value of its text.
        EXPECT_FLOAT_EQ(ClampField(c.kind, c.code, -1e6f, 10.0f, -10.0f).value,
                        ParseNumber(FormatValue(c.code, c.low)));
        EXPECT_FLOAT_EQ(ClampField(c.kind, c.code, 1e6f, 10.0f, -10.0f).value,
                        ParseNumber(FormatValue(c.code, c.high)));
    }
}

// A box shows fewer decimals than may be stored. 1/70 is 0.0142857 and appears as 0.0143;
// comparing five decimals would call that a change, although nobody typed anything. Formatting the
// stored value with the box's code and comparing that keeps the exact value recognisable.
TEST(ShowsStored, TheBoxTextOfAValueWithMoreDecimals)
{
    struct Case {
        int code;
        float stored, typed;
        bool shows;
    };
    const Case cases[] = {
        {4, 1.0f / 70.0f, 0.0143f, true}, // a period converted from 70 Hz
        {1, 14.285714f, 14.3f, true},     // the same in msec
        {1, 123.45f, 123.5f, false},      // "%8.1f" of 123.45f rounds down: 123.4
        {1, 123.45f, 123.4f, true},
        {4, 1.0f / 70.0f, 0.0142f, false}, // a typed change
        {1, 70.0f, 70.0f, true},
        {3, 1.0f, 1.000001f, false}, // whole stored values still need an exact match
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowsStored(c.code, c.stored, c.typed), c.shows)
            << c.code << " " << c.stored << " / " << c.typed;
}

// The meaning of a sweep depends on the waveform: sweep 1 is the frequency for a sine and the duty
// for a square wave. Sweeps 2 and 3 are amplitude and offset, and their format follows the
// amplitude unit. Where no sweep applies, the rule falls back to code 0 with the frequency kind.
TEST(SweepRange, SweepAndUnitSelectFormatAndClamp)
{
    struct Case {
        const char* unit; // what the panel shows beside the range
        int16_t waveform, sweep, frequency_type, frequency_unit, amplitude_unit;
        int code;
        FieldKind kind;
    };
    const Case cases[] = {
        {"Hz", kSine, 1, 0, 0, 0, 1, FieldKind::kFrequency},
        {"kHz", kSine, 1, 0, 1, 0, 4, FieldKind::kFrequency},
        {"sec", kSine, 1, 1, 0, 0, 4, FieldKind::kFrequency},
        {"msec", kSine, 1, 1, 1, 0, 1, FieldKind::kFrequency},
        {"V", kSine, 2, 0, 0, 0, 3, FieldKind::kAmplitude},
        {"mA", kSine, 3, 0, 0, 0, 3, FieldKind::kOffset},
        {"LSB", kSine, 3, 0, 0, 1, 0, FieldKind::kOffset},
        {"%", kSquare, 1, 0, 0, 0, 2, FieldKind::kDuty},
        {"-", kSine, 0, 0, 0, 0, 0, FieldKind::kFrequency},
        {"-", kTriangle, 1, 0, 1, 0, 0, FieldKind::kFrequency},
    };
    for (const Case& c : cases) {
        GenerationSettings s;
        s.frequency_type = c.frequency_type;
        s.frequency_unit = c.frequency_unit;
        ChannelSetting& ch = s.channel_list[0];
        ch.waveform = c.waveform;
        ch.sweep = c.sweep;
        ch.amplitude_unit = c.amplitude_unit;
        const SweepRangeRule r = SweepRangeRuleOf(s, ch);
        EXPECT_EQ(r.code, c.code) << c.unit;
        EXPECT_EQ(r.kind, c.kind) << c.unit;
    }
    GenerationSettings s;
    s.channel_list[0].sweep = 3;
    EXPECT_EQ(ClampSweepRange(s, s.channel_list[0], -12, 10, -10).text, " -10.000");
    s.channel_list[0].sweep = 0;
    // The fallback in use: the frequency limit of 10000 holds, but the text is a whole number in
    // seven characters.
    EXPECT_EQ(ClampSweepRange(s, s.channel_list[0], 12000, 10, -10).text, "  10000");
}

// The arguments are value, old type, new type and unit. Going from type 0 to 1 doubles the value,
// and going back halves it.
TEST(AmplitudeType, VppDoublesAmplitudeHalves)
{
    TypeSwitch t = ConvertAmplitudeType(5.0f, 0, 1, 0);
    ASSERT_TRUE(t.changed);
    EXPECT_EQ(t.amplitude.text, "  10.000");
    t = ConvertAmplitudeType(t.amplitude.value, 1, 0, 0);
    EXPECT_EQ(t.amplitude.text, "   5.000");
    EXPECT_EQ(t.amplitude.value, 5.0f);
    // LSB: rounded whole numbers, not clamped.
    EXPECT_EQ(ConvertAmplitudeType(16385, 1, 0, 1).amplitude.text, "   8193");
    EXPECT_EQ(ConvertAmplitudeType(40000, 0, 1, 1).amplitude.text, "  80000");
    // With equal types there is nothing to convert, and changed tells the caller so.
    EXPECT_FALSE(ConvertAmplitudeType(5, 1, 1, 0).changed);
}

// An amplitude is scaled by its share of the span, an offset by its distance from the minimum. On
// 0..10 V with 16 bits, amplitude 2 gives 2 / 10 * 65536 = 13107.2, stored as 13107, and offset 3
// gives 19661. The way back gives 1.99997, which three decimals show as 2.000 again, so the
// rounding stays invisible.
TEST(LevelUnit, ConvertsBothWaysKeepingTheOutput)
{
    struct Case {
        const char* what;
        int range;
        double max, min;
        float amplitude, offset;
        const char* amp_lsb;
        const char* off_lsb;
        const char* amp_back;
        const char* off_back;
    };
    const Case cases[] = {
        {"+-10 V", 0, 10, -10, 5, 0, "  16384", "  32768", "   5.000", "   0.000"},
        {"+-10 V, negative offset", 0, 10, -10, 10, -10, "  32768", "      0", "  10.000", " -10.000"},
        {"0..10 V", 50, 10, 0, 2, 3, "  13107", "  19661", "   2.000", "   3.000"},
        {"4..20 mA", 101, 20, 4, 8, 12, "  32768", "  32768", "   8.000", "  12.000"},
    };
    for (const Case& c : cases) {
        const UnitSwitch to = ConvertLevelUnit(c.amplitude, c.offset, 0, 1, c.range, c.max, c.min, 16);
        ASSERT_TRUE(to.changed) << c.what;
        EXPECT_EQ(to.amplitude.text, c.amp_lsb) << c.what;
        EXPECT_EQ(to.offset.text, c.off_lsb) << c.what;
        const UnitSwitch back =
            ConvertLevelUnit(to.amplitude.value, to.offset.value, 1, 0, c.range, c.max, c.min, 16);
        EXPECT_EQ(back.amplitude.text, c.amp_back) << c.what;
        EXPECT_EQ(back.offset.text, c.off_back) << c.what;
    }
    // LSB values are read as whole numbers.
    EXPECT_EQ(ConvertLevelUnit(16384.9f, 0, 1, 0, 0, 10, -10, 16).amplitude.text, "   5.000");
    EXPECT_FALSE(ConvertLevelUnit(5, 0, 0, 0, 0, 10, -10, 16).changed);
}

// Builds two channels but gives the sweep only to the first, so that the second can show that a
// conversion leaves other channels alone.
GenerationSettings SweepSetup(int waveform, int sweep, float item1, float item2)
{
    GenerationSettings d;
    ResizeChannelList(d, 2);
    d.channels = 2;
    d.channel_list[0].waveform = static_cast<int16_t>(waveform);
    d.channel_list[0].sweep = static_cast<int16_t>(sweep);
    d.channel_list[0].sweep_item1 = item1;
    d.channel_list[0].sweep_item2 = item2;
    return d;
}

// The arguments after the settings are old unit, old type, new unit, new type. A change of type
// takes the reciprocal, so 100 Hz becomes 0.01 sec; a change of unit scales by 1000, so that
// becomes 10 msec. The unit text is found from the channel alone, so each conversion has to update
// it there too.
TEST(FrequencySweeps, FollowTypeAndUnit)
{
    GenerationSettings d = SweepSetup(kSine, 1, 100, 200);
    d.channel_list[1].sweep_item1 = 100;                 // no sweep: untouched
    ASSERT_EQ(ConvertFrequencySweeps(d, 0, 0, 0, 1), 1); // Hz -> sec
    // A reference into the list, so it also shows the second conversion.
    const ChannelSetting& c = d.channel_list[0];
    EXPECT_EQ(c.sweep_item1, ParseNumber("0.0100"));
    EXPECT_EQ(c.sweep_item2, ParseNumber("0.0050"));
    EXPECT_EQ(SweepUnitTextId(c), 42013);
    ASSERT_EQ(ConvertFrequencySweeps(d, 0, 1, 1, 1), 1); // sec -> msec
    EXPECT_EQ(c.sweep_item1, 10.0f);
    EXPECT_EQ(c.sweep_item2, 5.0f);
    EXPECT_EQ(SweepUnitTextId(c), 42014);
    EXPECT_EQ(d.channel_list[1].sweep_item1, 100.0f);

    GenerationSettings k = SweepSetup(kSine, 1, 100, 200);
    ASSERT_EQ(ConvertFrequencySweeps(k, 0, 0, 1, 0), 1); // Hz -> kHz
    EXPECT_EQ(k.channel_list[0].sweep_item1, ParseNumber("0.1000"));
    EXPECT_EQ(k.channel_list[0].sweep_item2, ParseNumber("0.2000"));
    EXPECT_EQ(SweepUnitTextId(k.channel_list[0]), 42012);
}

// Sweep 1 on a square wave holds duty percentages, and sweep 2 holds amplitudes; a reciprocal
// would ruin both, so 0 is returned and the items stay.
TEST(FrequencySweeps, OnlySineFrequencySweepsAndNoDivisionByZero)
{
    GenerationSettings square = SweepSetup(kSquare, 1, 20, 80);
    EXPECT_EQ(ConvertFrequencySweeps(square, 0, 0, 0, 1), 0);
    EXPECT_EQ(square.channel_list[0].sweep_item1, 20.0f);
    GenerationSettings amp = SweepSetup(kSine, 2, 1, 5);
    EXPECT_EQ(ConvertFrequencySweeps(amp, 0, 0, 0, 1), 0);

    GenerationSettings zero = SweepSetup(kSine, 1, 0, 50);
    ASSERT_EQ(ConvertFrequencySweeps(zero, 0, 0, 0, 1), 1);
    // Zero has no reciprocal and stays 0, while the other end is still converted: 1/50 is 0.02.
    EXPECT_EQ(zero.channel_list[0].sweep_item1, 0.0f);
    EXPECT_EQ(zero.channel_list[0].sweep_item2, 0.02f);
}

TEST(LevelSweep, ConvertsAmplitudeAndOffsetSweeps)
{
    struct Case {
        const char* what;
        int sweep;
        double max, min;
        float item1, item2;
        float lsb1, lsb2;
        float back1, back2;
    };
    const Case cases[] = {
        {"amplitude +-10", 2, 10, -10, 5, 0, 16384, 0, 5, 0},
        {"amplitude 0..10", 2, 10, 0, 2, 5, -19661, 0, 2, 5},
        {"offset +-10", 3, 10, -10, 0, -10, 32768, 0, 0, -10},
        {"offset 0..10", 3, 10, 0, 5, 10, 32768, 65536, 5, 10},
    };
    // Each case goes to LSB and back in place. For the offset on 0..10, 5 is half the span and
    // gives 32768; the return trip has to give the starting items exactly.
    for (const Case& c : cases) {
        GenerationSettings d = SweepSetup(kSine, c.sweep, c.item1, c.item2);
        EXPECT_EQ(ConvertLevelSweep(d, 0, 0, 1, c.max, c.min), 0);
        EXPECT_EQ(d.channel_list[0].sweep_item1, c.lsb1) << c.what;
        EXPECT_EQ(d.channel_list[0].sweep_item2, c.lsb2) << c.what;
        ConvertLevelSweep(d, 0, 1, 0, c.max, c.min);
        EXPECT_EQ(d.channel_list[0].sweep_item1, c.back1) << c.what;
        EXPECT_EQ(d.channel_list[0].sweep_item2, c.back2) << c.what;
    }
}

// Even without a change of unit the items take on the shown decimals: 1.23456 becomes 1.235 in
// volts, and 100.5 becomes 101 in LSB.
TEST(LevelSweep, SameUnitReformatsOtherChannelsUntouched)
{
    GenerationSettings d = SweepSetup(kSine, 2, 1.23456f, 2.5f);
    ConvertLevelSweep(d, 0, 0, 0, 10, -10);
    EXPECT_EQ(d.channel_list[0].sweep_item1, 1.235f);
    GenerationSettings lsb = SweepSetup(kSine, 3, 100.5f, 7);
    ConvertLevelSweep(lsb, 0, 1, 1, 10, -10);
    EXPECT_EQ(lsb.channel_list[0].sweep_item1, 101.0f);

    // The square wave's sweep is not a level, so its item keeps all its decimals.
    GenerationSettings square = SweepSetup(kSquare, 1, 1.23456f, 2);
    ConvertLevelSweep(square, 0, 0, 1, 10, -10);
    EXPECT_EQ(square.channel_list[0].sweep_item1, 1.23456f);
    // The list has two channels; an index past its end or below zero is ignored.
    EXPECT_EQ(ConvertLevelSweep(square, 7, 0, 1, 10, -10), 0);
    EXPECT_EQ(ConvertLevelSweep(square, -1, 0, 1, 10, -10), 0);
}

} // namespace
} // namespace orvane
