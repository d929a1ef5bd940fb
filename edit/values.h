// Shared value rules of the settings editors (panels and automation alike):
// the display formats, the clamps with their limits, the unchanged-value test
// and the unit conversions. Plain functions over values and texts; no widgets.
//
// Every text here uses "." as decimal separator whatever the C locale is, so
// a value shown, parsed back and stored is the same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/settings.h"

namespace orvane {

// FormatCode: which text form a value takes.
//   0 "%7d" of the value rounded half away from zero  (LSB, whole counts)
//   1 "%8.1f"                                          (Hz, msec)
//   2 "%8.2f"                                          (duty, symmetry, phase, percent)
//   3 "%8.3f"                                          (V, mA)
//   4 "%8.4f"                                          (kHz, sec, burst stop time)
//   any other (-1 is used): the text "1"               (no valid unit selected)
using FormatCode = int16_t;
inline constexpr FormatCode kNoFormat = -1;
inline constexpr FormatCode kWholeNumber = 0;
inline constexpr FormatCode kOneDecimal = 1;
inline constexpr FormatCode kTwoDecimals = 2;
inline constexpr FormatCode kThreeDecimals = 3;
inline constexpr FormatCode kFourDecimals = 4;

// Rounds half away from zero to a 32-bit integer (saturating; NaN gives 0).
int32_t RoundHalfAway(double value);

// The text form of `value` under `code`.
std::string FormatValue(int code, double value);
// Decimals shown by `code`: 1 to 4 for codes 1 to 4, 0 for whole numbers and
// for a code without a format.
int FormatDecimals(int code);

// "%.<precision>f" without padding, locale-independent ("-10.0", "0.00050").
std::string FormatFixed(double value, int precision);

// Reads a number the way the edit boxes are read: leading blanks, an optional
// sign, then a decimal number (exponent allowed); trailing text is ignored.
// Text without a number, "inf" and "nan" read as 0. Results beyond the float
// range saturate.
float ParseNumber(std::string_view text);

// Code of a frequency value from (frequency_type, frequency_unit):
// Hz 1, kHz 4, sec 4, msec 1; -1 for any other pair.
FormatCode FrequencyFormatCode(int frequency_type, int frequency_unit);
// Text id of that unit: 42011 Hz, 42012 kHz, 42013 sec, 42014 msec; 42011 for
// an invalid pair.
int FrequencyUnitTextId(int frequency_type, int frequency_unit);
// Code of an amplitude or offset from amplitude_unit: 3 (V or mA), 0 (LSB), else -1.
FormatCode LevelFormatCode(int amplitude_unit);
// Unit label of a level: 42010 "LSB" for amplitude_unit 1, else 42026 "V" for
// range codes below 100 and 42027 "mA" from 100 on.
int LevelUnitTextId(int amplitude_unit, int range_code);

// Result of a clamp or conversion: the text to show and the value to store.
struct Clamped {
    bool inside = false; // the value was inside its limits and only reformatted
    std::string text;    // the clamped value in the text form of the code
    float value = 0.0f;  // the value parsed back from `text`: what callers store
};

// Frequency or period in the displayed unit (code 4: 0.0001..10, else 0.1..10000).
Clamped ClampFrequency(int code, float value);

// Roles of ClampLevel.
enum LevelRole : int { kRoleAmplitude = 0, kRoleOffset = 1, kRoleFree = 2 };
// Amplitude (role 0), offset (role 1) or a level without limits (other roles).
// In LSB (code 0, and codes other than 3) every role is held to 0..65535; in V
// or mA (code 3) the amplitude to 0..20 and the offset to the span.
Clamped ClampLevel(int code, float value, int role, float span_max, float span_min);

Clamped ClampDuty(int code, float value);  // 0..100
Clamped ClampPhase(int code, float value); // -360..360
// Whole counts: 1..100, or 0..100 with `zero_allowed`.
Clamped ClampCount(int code, float value, bool zero_allowed);

// True when `typed` equals `stored` at five decimals; a whole stored value
// needs an exact match. Every kill-focus validator asks this first: an
// unchanged value is neither clamped, reformatted nor applied again.
bool IsUnchanged(float stored, float typed);

// True when a box showing `typed` still shows `stored` in the text form of
// `code`, or IsUnchanged holds: a value kept with more decimals than its box
// shows (a converted frequency unit or type, a loaded file) is not changed by
// passing through the box or by reading the box back.
bool ShowsStored(int code, float stored, float typed);

// The kind of value an edit box holds: selects its clamp.
enum class FieldKind : int16_t {
    kFrequency,   // ClampFrequency
    kAmplitude,   // ClampLevel role 0
    kOffset,      // ClampLevel role 1
    kDuty,        // ClampDuty
    kPhase,       // ClampPhase
    kCount,       // ClampCount, zero not allowed
    kCountOrZero, // ClampCount, zero allowed
};
// The limits the clamp of `kind` holds a value to under `code` (what the
// boxes show in their tips); the span is used by the offset only.
struct FieldLimits {
    float low = 0.0f;
    float high = 0.0f;
};
FieldLimits LimitsOf(FieldKind kind, int code, float span_max = 0.0f, float span_min = 0.0f);

// What a number box holds while it is typed into: a number (digits with at
// most one "." as decimal separator, as the files write it, a sign where the
// box takes one, blanks around it), the start of one (nothing yet, a sign, a
// point), or anything else (letters, a decimal comma, a second point).
enum class NumberText { kNumber, kStart, kInvalid };
NumberText ClassifyNumberText(std::string_view text, bool sign_allowed, bool point_allowed);

// The clamp of `kind`; the span is used by the level kinds only.
Clamped ClampField(FieldKind kind, int code, float value, float span_max = 0.0f, float span_min = 0.0f);

// Sweep range values take their format and clamp from the channel's sweep:
// a sine's frequency sweep the set-up's frequency unit (Hz and msec code 1,
// kHz and sec code 4, frequency clamp), an amplitude or DC offset sweep the
// channel's level unit (V or mA code 3, LSB code 0; level clamp, role 1 for
// the offset), a square's duty sweep code 2 (duty clamp); anything else code
// 0 with the frequency clamp. The unit the panel shows beside the range is
// the unit of the same rule.
struct SweepRangeRule {
    FormatCode code = 0;
    FieldKind kind = FieldKind::kFrequency;
};
SweepRangeRule SweepRangeRuleOf(const GenerationSettings& settings, const ChannelSetting& channel);
Clamped ClampSweepRange(const GenerationSettings& settings, const ChannelSetting& channel, float value,
                        float span_max, float span_min);

// Amplitude type switch (0 amplitude, 1 Vp-p): Vp-p doubles the amplitude,
// amplitude halves it. Formatted "%7d" (rounded) in LSB, else "%8.3f"; not
// clamped. `changed` is false (and nothing to store) when the type is the
// one already in force.
struct TypeSwitch {
    bool changed = false;
    Clamped amplitude;
};
TypeSwitch ConvertAmplitudeType(float amplitude, int old_type, int new_type, int amplitude_unit);

// Amplitude unit switch (0 V or mA, 1 LSB) of a channel's amplitude and offset,
// with the channel's span, range code and the device resolution. LSB values
// are read as integers. The offset in LSB is an absolute code (code 0 is the
// range minimum); the amplitude in LSB is a size relative to the span, the
// way the period tables read it, so switching back and forth keeps what is
// output. `changed` is false when the unit is the one already in force.
struct UnitSwitch {
    bool changed = false;
    Clamped amplitude;
    Clamped offset;
};
UnitSwitch ConvertLevelUnit(float amplitude, float offset, int old_unit, int new_unit, int range_code,
                            double span_max, double span_min, int resolution);

// sweep_unit holds a unit text id (42011..42014) in a signed 16-bit field,
// where those ids do not fit as positive numbers. Store and read it through
// these two so that the id comes back as written.
inline void SetSweepUnit(ChannelSetting& c, int text_id)
{
    c.sweep_unit = static_cast<int16_t>(text_id);
}
inline int SweepUnitTextId(const ChannelSetting& c)
{
    return static_cast<uint16_t>(c.sweep_unit);
}

// Rewrites the frequency-sweep range of every sine channel with a frequency
// sweep when the frequency unit or type changes (type 0 frequency, 1 period;
// unit 0 Hz/sec, 1 kHz/msec), and sets its sweep_unit to the new unit's text
// id. A zero value has no reciprocal and stays 0. Returns 1 when at least one
// channel was converted, else 0.
int ConvertFrequencySweeps(GenerationSettings& settings, int old_unit, int old_type, int new_unit,
                           int new_type);

// Converts (or, for the same unit, only reformats) the amplitude-sweep or DC
// offset-sweep range of a sine channel when its amplitude unit changes. An
// amplitude-sweep value in LSB is read by the period tables as
// (value + 2^n/2) * span / 2^n + min, a DC-offset value as an absolute code;
// the conversion is the inverse of that reading. Always returns 0.
int ConvertLevelSweep(GenerationSettings& settings, int channel, int old_unit, int new_unit, double span_max,
                      double span_min);

} // namespace orvane
