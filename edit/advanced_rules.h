// Rules of the Advanced-mode editing that are not about widgets: the channel
// count the device allows, the burst values cut to what the device memory
// holds, the number of data with its clock fallback, the frequency while
// stopped, the sweep-time clock window, the fallbacks after a device change
// and the feasibility of loaded settings. Plain C++ over the model, no Qt.
//
// Every rule takes the document's settings and the buffer's period_count and
// answers what the panel shows and stores; the panel does the showing.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/settings.h"

namespace orvane {

// Burst memory holds at most this many blocks (waves and stop waves together).
inline constexpr int kBurstBlocks = 16;
inline constexpr int32_t kMinDataNum = 10;
inline constexpr int32_t kMaxDataNum = 100000;

// Entries of the channel-count list: "1" up to the smaller of the device
// maximum and 16. A maximum of 0 or less means the query failed: the list then
// offers every count a set-up can hold, so that nothing loaded is dropped; the
// output run checks the device when it programs it.
int ChannelCountEntries(int device_maximum);

// Whether the frequency is locked while the output runs: true for a trigger
// burst, or when a channel among the first `channels` is a frequency-swept
// sine. Otherwise only the frequency (the clock) may change during a run; an
// automation call that asks for more answers result::kDeviceBusy (10006).
bool FrequencyLockedWhileRunning(const GenerationSettings& settings);

// Capacity of the burst memory in blocks for a wave factor u: 16 when
// channels x data_num x u fits the device memory, else max_samples /
// (channels x data_num); never above 16.
struct BurstCapacity {
    float blocks = kBurstBlocks;
    bool fits = true; // the wave factor fitted (the edit is accepted), else false
};
BurstCapacity BurstCapacityFor(const GenerationSettings& settings, float wave_factor);

// Outcome of a burst edit: the values to store (and show) in the wave-count
// and stop edits, and which of them changed beside the edited one.
struct BurstCut {
    int16_t wave_num = 1;
    int16_t stop_wave_num = 0;
    float stop_time = 0.0f;
    bool wave_changed = false; // the wave count was lowered to make room
    bool stop_changed = false; // the stop value was lowered to make room
    bool fits = true;          // the typed value fitted the memory (the edit is accepted)
};

// A burst wave count `typed` for the present burst type (only for a burst).
// Waves and stop waves of an auto burst together stay within the capacity,
// and a count reaching the capacity is cut to one less, so at most 15 waves
// are output.
BurstCut CutBurstWaves(const GenerationSettings& settings, float typed);

// A stop value `typed`: stop waves for an auto burst, stop time in seconds for
// a trigger burst (truncated to four decimals, 0.0001 to 10 s).
BurstCut CutBurstStop(const GenerationSettings& settings, float typed);

// The burst values a failed capacity test resets to: one wave, no stop.
void ResetBurst(GenerationSettings& settings);

// "Number of data" typed by hand: limited to 10..100000, cut to the memory,
// then raised until the clock reaches min_sampling_clock.
struct DataNumCut {
    int32_t data_num = kMinDataNum;
    float clock = 0.0f; // sampling clock for data_num (before truncation)
    bool fits = true;   // false when the memory cut applied
};
DataNumCut CutDataNum(const GenerationSettings& settings, float typed, int32_t period_count);

// The frequency f (Hz) while the output is stopped: always accepted. With the
// automatic number of data (or the hand-set one), a trigger burst that does
// not fit the memory clocks at the rate the memory allows, and a clock
// outside the window falls back to min_sampling_clock for a trigger burst.
struct StoppedFrequency {
    int32_t data_num = 0;
    float clock = 0.0f;
};
StoppedFrequency FrequencyWhileStopped(const GenerationSettings& settings, float frequency_hz,
                                       int32_t period_count);

// A new sweep_time for record `channel`: the least common multiple of the
// sweep times of all sweeping channels decides the clock; answers whether it
// lies in the window and, if so, the clock.
struct SweepTimeCheck {
    bool accepted = false;
    int32_t period_count = 1;
    float clock = 0.0f;
};
SweepTimeCheck CheckSweepTime(const GenerationSettings& settings, int channel, int16_t sweep_time);

// After a device change (channels, max_samples and min_sampling_clock are
// those of the new device): a hand-set number of data that no longer fits is
// given up; with the automatic number the burst is reset when the present
// number of data does not fit, and the clock follows the automatic number.
// `rebuild` is false when the new clock lies outside the window (nothing is
// rebuilt then; build result 0). Changes `settings` in place.
struct DeviceFallback {
    bool rebuild = true;
    bool burst_reset = false;
};
DeviceFallback ApplyDeviceFallback(GenerationSettings& settings, int32_t period_count);

// Feasibility of loaded settings (already copied into `settings`): a hand-set
// number of data that does not fit becomes automatic; the automatic number
// must give a clock inside the window. Returns false when the set-up cannot
// be adopted. The clock uses the sweep period count of the loaded channels.
bool AdoptLoadedTiming(GenerationSettings& settings);

// Burst type changed to `type`: start trigger follows, and a burst that does
// not fit the memory is reset (answer false).
bool ApplyBurstType(GenerationSettings& settings, int16_t type);

// Unticking "Setting": the automatic number of data must fit the memory.
// Answers that number, or 0 when it does not fit.
int32_t AutomaticDataNumIfFits(const GenerationSettings& settings);

// The repeat box holds digits only; an empty box is 0, and a number beyond
// the range of a signed 32-bit integer stores the largest one (2147483647).
int32_t ParseRepeatCount(std::string_view text);

} // namespace orvane
