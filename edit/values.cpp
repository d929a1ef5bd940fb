/*
 * Turns setting values into display text and back, holds them to their limits and converts them
 * between units. Clamps and conversions that return a Clamped go through Make, which formats the
 * value and keeps what the text parses back to, so the stored number is the shown one. The clamps
 * take their limits from LimitsOf by field kind and format code, while ClampField and
 * ClampSweepRange only choose which clamp runs. The conversions compute in double and do not
 * clamp, and the two sweep conversions write straight into the settings they are given. No mutable
 * state is shared, so calls need no order.
 */
#include "edit/values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "model/texts.h"

namespace orvane {
namespace {

// One row per FormatCode: field width and decimals of its text form.
struct FormatRow {
    int code;
    int width;
    int decimals; // -1: rounded whole number
};
constexpr FormatRow kFormats[] = {
    {0, 7, -1}, {1, 8, 1}, {2, 8, 2}, {3, 8, 3}, {4, 8, 4},
};

const FormatRow* FindFormat(int code)
{
    for (const FormatRow& r : kFormats)
        if (r.code == code)
            return &r;
    return nullptr;
}

std::string PadLeft(std::string s, int width)
{
    // Pads but does not cut: 123456.789 under code 3 keeps its ten characters although the width
    // is 8.
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

// The value is taken from the text, not from the argument, so decimals the box cannot show are
// dropped: 33.333 under code 2 becomes "   33.33" and is stored as 33.33. Callers that do not
// clamp pass true for `inside`.
Clamped Make(int code, double value, bool inside)
{
    Clamped c;
    c.inside = inside;
    c.text = FormatValue(code, value);
    c.value = ParseNumber(c.text);
    return c;
}

// Limits of a clamp: values above `high` become `high`, below `low` become `low`.
Clamped Limit(int code, float value, float high, float low)
{
    if (value > high)
        return Make(code, high, false);
    if (value < low)
        return Make(code, low, false);
    // NaN fails both comparisons above and arrives here, hence the test that keeps it from
    // counting as inside.
    return Make(code, value, !std::isnan(value));
}

double Pow2(int bits)
{
    return std::ldexp(1.0, bits);
}

// Frequency unit table: (type, unit) -> code and text id.
struct FrequencyUnitRow {
    int type;
    int unit;
    FormatCode code;
    int text_id;
};
// Units with the same number are reciprocal across the types: 1 / Hz is sec and 1 / kHz is msec.
// ConvertFrequencySweeps depends on this pairing when it inverts a value without scaling it again.
constexpr FrequencyUnitRow kFrequencyUnits[] = {
    {0, 0, 1, text::kHz},
    {0, 1, 4, text::kKiloHz},
    {1, 0, 4, text::kSec},
    {1, 1, 1, text::kMsec},
};

const FrequencyUnitRow* FindFrequencyUnit(int type, int unit)
{
    for (const FrequencyUnitRow& r : kFrequencyUnits)
        if (r.type == type && r.unit == unit)
            return &r;
    return nullptr;
}

} // namespace

int32_t RoundHalfAway(double value)
{
    // NaN would pass both range checks below and reach the integer cast, where its result is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Adding half away from zero and then truncating treats both signs alike: 2.5 gives 3 and -2.5
    // gives -3.
    const double r = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
    // The range is checked while the value is still a double, because casting one that does not
    // fit in 32 bits is undefined.
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

std::string FormatFixed(double value, int precision)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // The largest double has 309 digits before the point, which leaves ample room for a sign, the
    // point and the four decimals that FormatValue asks for at most.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    if (res.ec != std::errc())
        return "0";
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, res.ptr);
}

std::string FormatValue(int code, double value)
{
    const FormatRow* row = FindFormat(code);
    // Make parses this text back as well, so a clamp under a code without a format stores 1
    // whatever came in.
    if (!row)
        return "1";
    if (row->decimals < 0)
        return PadLeft(std::to_string(RoundHalfAway(value)), row->width);
    return PadLeft(FormatFixed(value, row->decimals), row->width);
}

int FormatDecimals(int code)
{
    const FormatRow* row = FindFormat(code);
    return row && row->decimals > 0 ? row->decimals : 0;
}

float ParseNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading "+". It is
    // applied again at the end, after the magnitude is limited.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Requires a digit, or a point followed by one, right after the sign. This turns away "inf",
    // "nan" and a second sign, which from_chars could otherwise accept: "--5" reads as 0 and ".5"
    // as 0.5.
    const bool digit = i < text.size() && text[i] >= '0' && text[i] <= '9';
    const bool point_digit =
        i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9';
    if (!digit && !point_digit)
        return 0.0f;
    double v = 0.0;
    auto res = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Either too large or too small: decide by the exponent's sign.
        const std::string_view rest = text.substr(i);
        const size_t e = rest.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-';
        // from_chars leaves v untouched when the result is out of range, so it is set here:
        // "1e-400" becomes 0, while "1e400" becomes the largest double and is cut to the float
        // maximum below.
        v = tiny ? 0.0 : std::numeric_limits<double>::max();
    } else if (res.ec != std::errc()) {
        return 0.0f;
    }
    constexpr double kMax = std::numeric_limits<float>::max();
    // Must come before the cast, since converting a double beyond the float range is undefined.
    if (v > kMax)
        v = kMax;
    return static_cast<float>(negative ? -v : v);
}

FormatCode FrequencyFormatCode(int frequency_type, int frequency_unit)
{
    const FrequencyUnitRow* r = FindFrequencyUnit(frequency_type, frequency_unit);
    return r ? r->code : kNoFormat;
}

int FrequencyUnitTextId(int frequency_type, int frequency_unit)
{
    const FrequencyUnitRow* r = FindFrequencyUnit(frequency_type, frequency_unit);
    return r ? r->text_id : text::kHz;
}

FormatCode LevelFormatCode(int amplitude_unit)
{
    return amplitude_unit == 0 ? 3 : amplitude_unit == 1 ? 0 : kNoFormat;
}

int LevelUnitTextId(int amplitude_unit, int range_code)
{
    if (amplitude_unit == 1)
        return text::kLsb;
    return range_code < 100 ? text::kVolt : text::kMilliampere;
}

Clamped ClampFrequency(int code, float value)
{
    const FieldLimits l = LimitsOf(FieldKind::kFrequency, code);
    if (code == kFourDecimals)
        return Limit(code, value, l.high, l.low);
    // Codes other than 4 do not use Limit, so a value that compares with neither bound, such as
    // NaN, ends at the low limit.
    if (value > l.high)
        return Make(code, l.high, false);
    if (value >= l.low)
        return Make(code, value, true);
    return Make(code, l.low, false);
}

Clamped ClampLevel(int code, float value, int role, float span_max, float span_min)
{
    // Only the V or mA form has a level without limits. In LSB a free role goes on and is held to
    // the amplitude's limits.
    if (code == kThreeDecimals && role != kRoleAmplitude && role != kRoleOffset)
        return Make(code, value, true);
    const FieldLimits l =
        LimitsOf(role == kRoleOffset ? FieldKind::kOffset : FieldKind::kAmplitude, code, span_max, span_min);
    return Limit(code, value, l.high, l.low);
}

Clamped ClampDuty(int code, float value)
{
    const FieldLimits l = LimitsOf(FieldKind::kDuty, code);
    return Limit(code, value, l.high, l.low);
}

Clamped ClampPhase(int code, float value)
{
    const FieldLimits l = LimitsOf(FieldKind::kPhase, code);
    return Limit(code, value, l.high, l.low);
}

Clamped ClampCount(int code, float value, bool zero_allowed)
{
    const FieldLimits l = LimitsOf(zero_allowed ? FieldKind::kCountOrZero : FieldKind::kCount, code);
    return Limit(code, value, l.high, l.low);
}

FieldLimits LimitsOf(FieldKind kind, int code, float span_max, float span_min)
{
    // In V or mA (code 3) the amplitude is held to 0..20 and the offset to
    // the range's span; in LSB (and any other code) both to 0..65535.
    switch (kind) {
    case FieldKind::kFrequency:
        // Both pairs describe the same physical range: 0.0001 to 10 kHz is 0.1 to 10000 Hz, and
        // the same holds for sec and msec. A new pair has to keep that match.
        return code == kFourDecimals ? FieldLimits{0.0001f, 10.0f} : FieldLimits{0.1f, 10000.0f};
    case FieldKind::kAmplitude:
        return code == kThreeDecimals ? FieldLimits{0.0f, 20.0f} : FieldLimits{0.0f, 65535.0f};
    case FieldKind::kOffset:
        return code == kThreeDecimals ? FieldLimits{span_min, span_max} : FieldLimits{0.0f, 65535.0f};
    case FieldKind::kDuty:
        return {0.0f, 100.0f};
    case FieldKind::kPhase:
        return {-360.0f, 360.0f};
    case FieldKind::kCount:
        return {1.0f, 100.0f};
    case FieldKind::kCountOrZero:
        return {0.0f, 100.0f};
    }
    return {};
}

// Works as a small scanner over the text between the outer blanks. With sign and point allowed,
// "", "-" and "-." are a start, "5." and "-.5" are numbers, and "1,5", "1 2" and "1e3" are
// invalid, although ParseNumber would accept an exponent.
NumberText ClassifyNumberText(std::string_view text, bool sign_allowed, bool point_allowed)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    size_t end = text.size();
    while (i < end && blank(text[i]))
        ++i;
    while (end > i && blank(text[end - 1]))
        --end;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (!sign_allowed)
            return NumberText::kInvalid;
        ++i;
    }
    int digits = 0;
    int points = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && point_allowed && points == 0)
            ++points;
        else
            return NumberText::kInvalid;
    }
    return digits > 0 ? NumberText::kNumber : NumberText::kStart;
}

bool IsUnchanged(float stored, float typed)
{
    constexpr double s = 100000.0;
    const double st = stored;
    const double shown = std::trunc((st >= 0 ? st + 0.000005 : st - 0.000005) * s);
    if (std::trunc(static_cast<double>(typed) * s) != shown)
        return false;
    // Digits after the point, cut to five decimals. When they are zero the stored value counts as
    // whole and the comparison above is not enough: stored 50 and typed 50.000004 agree there but
    // are still a change.
    const double fraction = std::trunc(std::fabs(st - std::trunc(st)) * s);
    return fraction != 0.0 || typed == stored;
}

bool ShowsStored(int code, float stored, float typed)
{
    // The second test formats the stored value as the box would. Stored 1.23456 under code 3 shows
    // 1.235, so reading 1.235 back counts as unchanged and the finer stored value can be kept.
    return IsUnchanged(stored, typed) || typed == ParseNumber(FormatValue(code, stored));
}

Clamped ClampField(FieldKind kind, int code, float value, float span_max, float span_min)
{
    switch (kind) {
    case FieldKind::kFrequency:
        return ClampFrequency(code, value);
    case FieldKind::kAmplitude:
        return ClampLevel(code, value, kRoleAmplitude, span_max, span_min);
    case FieldKind::kOffset:
        return ClampLevel(code, value, kRoleOffset, span_max, span_min);
    case FieldKind::kDuty:
        return ClampDuty(code, value);
    case FieldKind::kPhase:
        return ClampPhase(code, value);
    case FieldKind::kCount:
        return ClampCount(code, value, false);
    case FieldKind::kCountOrZero:
        return ClampCount(code, value, true);
    }
    // Reached only by a number outside the enumerators; a new kind needs its own case here and in
    // LimitsOf.
    return ClampFrequency(code, value);
}

SweepRangeRule SweepRangeRuleOf(const GenerationSettings& s, const ChannelSetting& c)
{
    if (c.sweep == 1 && c.waveform == kSine) {
        const FormatCode code = FrequencyFormatCode(s.frequency_type, s.frequency_unit);
        // An invalid unit pair falls back to code 0, because kNoFormat would turn each range value
        // into 1.
        return {code == kNoFormat ? FormatCode{0} : code, FieldKind::kFrequency};
    }
    if (c.sweep == 1 && c.waveform == kSquare)
        return {2, FieldKind::kDuty};
    // Level sweeps are matched for any waveform, unlike the frequency and duty sweeps above. An
    // unknown level unit falls through to the general rule at the end.
    if (c.sweep == 2 || c.sweep == 3) {
        const FormatCode code = LevelFormatCode(c.amplitude_unit);
        if (code != kNoFormat)
            return {code, c.sweep == 3 ? FieldKind::kOffset : FieldKind::kAmplitude};
    }
    return {0, FieldKind::kFrequency};
}

Clamped ClampSweepRange(const GenerationSettings& s, const ChannelSetting& c, float value, float span_max,
                        float span_min)
{
    const SweepRangeRule rule = SweepRangeRuleOf(s, c);
    return ClampField(rule.kind, rule.code, value, span_max, span_min);
}

TypeSwitch ConvertAmplitudeType(float amplitude, int old_type, int new_type, int amplitude_unit)
{
    TypeSwitch out;
    if (old_type == new_type)
        return out;
    out.changed = true;
    // Any new type other than 1 halves. In V, 2.5 becomes 5.000 as Vp-p; in LSB, 101 halves to
    // 50.5 and is stored as 51.
    const double v =
        new_type == 1 ? static_cast<double>(amplitude) * 2.0 : static_cast<double>(amplitude) * 0.5;
    out.amplitude = Make(amplitude_unit == 1 ? 0 : 3, v, true);
    return out;
}

UnitSwitch ConvertLevelUnit(float amplitude, float offset, int old_unit, int new_unit, int range_code,
                            double span_max, double span_min, int resolution)
{
    (void)range_code; // the amplitude is span-relative in every range
    UnitSwitch out;
    if (old_unit == new_unit)
        return out;
    out.changed = true;
    // Number of codes across the span, 65536 for 16 bits.
    const double full = Pow2(resolution);
    const double span = span_max - span_min;
    if (new_unit == 1) {
        // The amplitude scales with the span alone, while the offset is first measured from the
        // range minimum. For -10 to 10 V and 16 bits, amplitude 5 gives 16384 and offset 0 gives
        // 32768. A zero span gives 0 instead of a division by zero.
        const double a = span != 0 ? amplitude / span * full : 0.0;
        const double o = span != 0 ? (offset - span_min) / span * full : 0.0;
        out.amplitude = Make(0, a, true);
        out.offset = Make(0, o, true);
    } else {
        // The inverse of the branch above: 16384 gives 20 * 16384 / 65536 = 5 V, and offset code
        // 32768 gives 10 - 10 = 0 V.
        const double a = span * std::trunc(static_cast<double>(amplitude)) / full;
        const double o = span * std::trunc(static_cast<double>(offset)) / full + span_min;
        out.amplitude = Make(3, a, true);
        out.offset = Make(3, o, true);
    }
    return out;
}

int ConvertFrequencySweeps(GenerationSettings& settings, int old_unit, int old_type, int new_unit,
                           int new_type)
{
    const FormatCode old_code = FrequencyFormatCode(old_type, old_unit);
    const FormatCode new_code = FrequencyFormatCode(new_type, new_unit);
    const int new_text = FrequencyUnitTextId(new_type, new_unit);
    int converted = 0;
    for (ChannelSetting& c : settings.channel_list) {
        if (c.waveform != kSine || c.sweep != 1)
            continue;
        for (float* item : {&c.sweep_item1, &c.sweep_item2}) {
            std::string text;
            // The unit is changed first, still in the old type, so that the value is in the
            // reciprocal partner of the target unit. From Hz to msec, 500 becomes 0.5 kHz here and
            // 1 / 0.5 = 2.0 msec below.
            if (old_unit != new_unit)
                text = old_code == kOneDecimal ? FormatValue(kFourDecimals, *item / 1000.0)
                                               : FormatValue(kOneDecimal, *item * 1000.0);
            else
                text = FormatValue(old_code, *item);
            if (old_type != new_type) {
                // Inverts the value as rounded by the text, not the raw one, so the result matches
                // what the intermediate form would show.
                const double v = ParseNumber(text);
                text = FormatValue(new_code, v != 0.0 ? 1.0 / v : 0.0);
            }
            *item = ParseNumber(text);
        }
        // The id wraps in the signed field: 42012 is held as -23524, and SweepUnitTextId turns it
        // back into 42012.
        SetSweepUnit(c, new_text);
        // Set also when unit and type stay the same and the values were merely reformatted.
        converted = 1;
    }
    return converted;
}

int ConvertLevelSweep(GenerationSettings& settings, int channel, int old_unit, int new_unit, double span_max,
                      double span_min)
{
    // Checked before the list is indexed; a channel outside it leaves the settings untouched.
    if (channel < 0 || channel >= static_cast<int>(settings.channel_list.size()))
        return 0;
    ChannelSetting& c = settings.channel_list[static_cast<size_t>(channel)];
    if (c.waveform != kSine || (c.sweep != 2 && c.sweep != 3))
        return 0;
    const bool amplitude_sweep = c.sweep == 2;
    const double full = Pow2(settings.resolution);
    const double span = span_max - span_min;
    for (float* item : {&c.sweep_item1, &c.sweep_item2}) {
        double v = *item;
        int code = new_unit == 1 ? 0 : 3;
        if (old_unit != new_unit) {
            if (new_unit == 1) {
                // The offset form for both kinds; an amplitude value is centred on half scale.
                v = span != 0 ? (v - span_min) / span * full : 0.0;
                // For -10 to 10 V and 16 bits, 5 V is code 49152. An offset sweep stores that,
                // while an amplitude sweep stores 49152 - 32768 = 16384.
                if (amplitude_sweep)
                    v -= full / 2;
            } else {
                // LSB values count as whole codes, so the fraction is cut before half scale is
                // added back. An amplitude of 16384 becomes 49152, which is 20 * 49152 / 65536 -
                // 10 = 5 V.
                v = std::trunc(v);
                if (amplitude_sweep)
                    v += full / 2;
                v = span * v / full + span_min;
            }
        } else {
            code = LevelFormatCode(old_unit);
        }
        *item = ParseNumber(FormatValue(code, v));
    }
    return 0;
}

} // namespace orvane
