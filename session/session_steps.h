// Internal to session/: rules the transactions share that are about a whole
// set-up. Plain functions over the model.
#pragma once

#include <cstdint>
#include <string>

#include "model/settings.h"

namespace orvane::session {

// A stored choice outside its list (only a damaged file has one) becomes the
// list's first entry, so that what the panels show is what is stored and
// output: frequency type and unit, burst type (Advanced), and per channel
// the amplitude type and unit, the magnification and a sweep the waveform
// does not have. True when anything changed.
bool SettleChoices(GenerationSettings& settings, int16_t mode);

// A burst's counts held to what the burst memory takes, as the Advanced
// panel holds typed ones: an auto burst's waves and stop waves together, a
// trigger burst's stop time with four decimals and at least 0.0001 s. True
// when anything changed.
bool SettleBurst(GenerationSettings& settings);

// Every value of an arriving set-up (a settings file opened, imported or
// loaded by orvane-cli) held to the limits the editors hold typed values to:
// a value outside them becomes the nearest limit, one inside stays as it is.
// False, with nothing changed, when a value is not a number at all (the
// reader's refusal, 10003): no limit stands for it.
bool HoldToLimits(GenerationSettings& settings);

// 0 <= channel < channels (and a record exists for it).
bool ValidChannel(const GenerationSettings& settings, int channel);

// Appends `extension` (".ini", ".csv") unless the path already ends in exactly
// those bytes; a path shorter than the extension always gets it.
std::string WithExtension(const std::string& path, const std::string& extension);

// |value - reference| <= 10^-(decimals + 3); false for values that are not numbers.
bool WithinDecimals(float value, float reference, int decimals);
// |value - reference| <= tolerance; false for values that are not numbers.
bool Within(float value, float reference, double tolerance);

// The span of a channel's range, that of range 0 when the code is unknown,
// as the panels take it for their clamps.
struct PanelSpan {
    float maximum = 10.0f;
    float minimum = -10.0f;
    bool known = true;
};
PanelSpan SpanForPanel(int range_code);

// Entering Basic mode: one channel (the list trimmed to one record), no
// burst, software start, the automatic number of data, channel 0 in the
// Basic shape; the number of data and the clock follow the frequency.
// Answers whether the clock lies in its window.
bool EnterBasicShape(GenerationSettings& settings);

} // namespace orvane::session
