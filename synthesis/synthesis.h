// Period tables, the timing solver and the output buffer.
#pragma once

#include <cstdint>

#include "model/settings.h"

namespace orvane {

struct TimingResult {
    bool ok = false;
    float wave_count = 1.0f;
};

// Derives frequency_hz, the automatic data_num and, on success, sampling_clock.
TimingResult SolveTiming(Data& settings, int32_t period_count);

// Recomputes every PeriodTable of the settings and the whole output record.
bool BuildOutput(Data& settings, GData& output);

// Building blocks shared with the editors.
float FrequencyHz(const Data& settings);        // frequency as entered, in Hz
int32_t AutoDataNum(float frequency_hz);        // the automatic number of data
float WaveCount(const Data& settings, float frequency_hz);

// State of the one noise sequence shared by every build of the process.
uint32_t NoiseState();

}  // namespace orvane
