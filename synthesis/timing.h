// The timing rules of a set-up, one home each: the timing solver, the output
// buffer, the panels, the output run and the automation methods all ask these.
// Plain functions over the settings, no side effects.
#pragma once

#include <cstdint>

#include "model/settings.h"

namespace orvane {

// Microseconds per second: the clock formula's numerator per period, and the
// longest sampling clock a board takes.
inline constexpr int64_t kMicrosPerSecond = 1000000;
inline constexpr float kLongestClockUs = 1000000.0f;

// A frequency as entered, in Hz: the reciprocal for a period
// (frequency_type 1), times 1000 for kHz or msec (frequency_unit 1).
float FrequencyHzOf(float value, int frequency_type, int frequency_unit);
// The set-up's frequency in Hz.
float FrequencyHz(const GenerationSettings& settings);

// The automatic number of data for a frequency in Hz: above 800 -> 10,
// 400 -> 25, 200 -> 50, 80 -> 100, 40 -> 250, 20 -> 500, otherwise 1000.
int32_t AutoDataNum(float frequency_hz);

// Blocks of one output at frequency f: no burst 1; auto burst waves + stop
// waves; trigger burst stop time x f + waves.
float WaveCount(const GenerationSettings& settings, float frequency_hz);

// The capacity test: channels x data_num x wave_count (single precision) must
// not exceed max_samples truncated to an integer. A product that is not a
// number fails.
bool FitsCapacity(const GenerationSettings& settings, int32_t data_num, float wave_count);

// The sampling clock in microseconds: period_count x 10^6 / (data_num x f),
// the product taken in full, the division in single precision.
float SamplingClock(int32_t period_count, int32_t data_num, float frequency_hz);

// The clock window: not below min_sampling_clock, not above 10^6
// microseconds. A clock that is not a number is outside.
bool ClockInWindow(const GenerationSettings& settings, float clock);

// Least common multiple of sweep_time over the first `channels` records whose
// sweep is on and whose sweep_time is at least 1; 1 when there is none.
// INT32_MAX when it does not fit in 32 bits (no clock lies in the window then;
// sweep times are 16-bit, so no true multiple is that prime).
int32_t SweepPeriodCount(const GenerationSettings& settings);

// Whether a record's table spans a sweep: sweep on and sweep_time at least 1.
bool SweepsTable(const ChannelSetting& channel);
// Reads of a record's table per base block of `period_count` periods, before
// its frequency magnification: period_count / sweep_time (integer division)
// for a sweeping record, else period_count.
int64_t TableRate(const ChannelSetting& channel, int64_t period_count);

} // namespace orvane
