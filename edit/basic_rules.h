// Rules of the Basic-mode editing that are not about widgets: the one-channel
// shape, the switch back from Advanced mode, the frequency, its type and unit
// changes, and the waveform choice of the Basic panel. Plain C++ over the
// model, no Qt.
#pragma once

#include <cstdint>

#include "edit/values.h"
#include "model/settings.h"

namespace orvane {

// Forces one channel in use: with `channels` above 1, channels − 1 records are
// removed from the end of the list (the first record always stays); an empty
// list gets one record; `channels` becomes 1.
void ForceOneChannel(GenerationSettings& settings);

// Whether switching to Basic mode would drop anything of `settings`: channels
// beyond the first, a burst or start trigger, a fixed number of data, or a
// channel 0 outside the Basic shape (phase, magnification, duty, sweep).
bool BasicSwitchDiscards(const GenerationSettings& settings);

// A frequency f (Hz) typed while the output is stopped: the automatic number
// of data for f must fit the memory (else kOverCapacity: the panel shows its
// error box) and give a clock in the window for `period_count` (else
// kClockOutside: the previous value is shown again). Accepted, the panel
// stores data_num, frequency_hz, the frequency and the clock, and rebuilds.
struct BasicFrequency {
    enum Verdict { kAccepted, kOverCapacity, kClockOutside };
    Verdict verdict = kAccepted;
    int32_t data_num = 0;
    float clock = 0.0f; // set unless kOverCapacity
};
BasicFrequency CheckBasicFrequency(const GenerationSettings& settings, float frequency_hz,
                                   int32_t period_count);

// Waveform `waveform` chosen for the Basic channel (record 0). For the
// arbitrary waveform the caller first reads a data file into the channel;
// `data_taken` tells whether it did. Answers the channel's waveform afterwards
// (-1 for a waveform outside 0..6 or no record) and whether the output must be
// rebuilt; an unchanged waveform changes nothing.
struct BasicWaveform {
    int waveform = -1;
    bool rebuild = false;
};
BasicWaveform SelectBasicWaveform(GenerationSettings& settings, int waveform, bool data_taken);

// The frequency unit changed (unit 0 Hz or sec, 1 kHz or msec, by
// `frequency_type`): the value is scaled by 1000 (Hz → kHz and msec → sec
// divide) and formatted in the new unit without clamping. `value` is the
// scaled number itself, which may carry more decimals than `text` shows.
Clamped ConvertFrequencyUnit(float frequency, int frequency_type, int old_unit, int new_unit);

// The frequency type changed between frequency and period: the reciprocal,
// shown through ClampFrequency in the new type with the same unit index.
// `text` is what to show, `value` what to store (the reciprocal itself).
Clamped ConvertFrequencyType(float frequency, int new_type, int unit);

} // namespace orvane
