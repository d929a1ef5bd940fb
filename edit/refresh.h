// The step after every accepted edit (rebuild the output, redraw the graph),
// and the timing tests the panels evaluate with the values at hand before
// they accept a change. The tests are the timing solver's own rules.
#pragma once

#include <cstdint>
#include <functional>

#include "model/document.h"
#include "model/settings.h"

namespace orvane {

// Answer of the panel's last operation (`last_status`).
inline constexpr int32_t kStatusAccepted = 1;
inline constexpr int32_t kStatusRejected = 0;
inline constexpr int32_t kStatusNotBuilt = 20009;
inline constexpr int32_t kStatusNone = -1;

// Runs BuildOutput for the document's settings into its output and answers
// its result (the caller keeps it as the document's last build result). The
// panel's `last_status` becomes 0 on success and 20009 otherwise; only on
// success `refresh_graph` (the child frame's RefreshGraph) redraws the graph
// and the channel names. `refresh_graph` may be empty.
bool RefreshOutput(DocumentRecords& doc, int32_t& last_status, const std::function<void()>& refresh_graph);

// Automatic number of data for a frequency in Hz: above 800 -> 10, 400 -> 25,
// 200 -> 50, 80 -> 100, 40 -> 250, 20 -> 500, otherwise 1000.
int32_t AutomaticDataNum(float frequency_hz);

// Wave factor of the burst settings at frequency f: no burst 1; auto burst
// waves + stop waves; trigger burst stop time * f + waves.
float WaveFactor(const Data& settings, float frequency_hz);

// channels x data_num x wave_factor (single precision) must not exceed the
// device memory, max_samples truncated to an integer.
bool FitsCapacity(const Data& settings, int32_t data_num, float wave_factor);

// Sampling clock in microseconds: period_count x 10^6 / (data_num x f).
float SamplingClock(int32_t period_count, int32_t data_num, float frequency_hz);

// The clock is valid when it is not below min_sampling_clock and not above 10^6.
bool ClockInWindow(const Data& settings, float clock);

// Least common multiple of sweep_time over the first `channels` records with a
// sweep and a sweep_time of at least 1; 1 when there is none.
int32_t SweepPeriodCount(const Data& settings);

} // namespace orvane
