// Period tables, the timing solver and the output buffer.
#pragma once

#include <cstdint>

#include "model/settings.h"
#include "synthesis/timing.h"

namespace orvane {

struct TimingResult {
    bool ok = false;
    float wave_count = 1.0f;
};

// Derives frequency_hz, the automatic data_num and, on success, sampling_clock.
// Fails as well, before writing anything, when `channels` is outside 1..16 or
// above the records in the list; values that are not numbers fail the checks.
TimingResult SolveTiming(GenerationSettings& settings, int32_t period_count);

// Recomputes the whole output record from the settings: the PeriodTable of
// every record (output.tables; unchanged tables come from the process's table
// cache) and the samples, of which it stores the used extent (see
// OutputBuffer).
// A set-up that cannot be laid out inside the buffer (channel count outside
// 1..16 or above the records in the list, more than 16 records, a base block
// outside 1..262144 samples, a period count beyond 32 bits, a copy made
// without the samples) fails before anything is touched. A burst that does
// not fit fails with the base block in the buffer and the rejected wave
// count stored. Unchecked burst counts (a
// pause longer than the buffer, negative counts) never write outside it.
// Values that make a sample NaN or infinite (an amplitude of inf, a phase of
// nan) fail too, with the base block in the buffer and a wave count of 1.
// A record whose waveform has no formula keeps the table its position had in
// `output` (zeros before the first build); an arbitrary record without
// imported data starts from that table too.
bool BuildOutput(const GenerationSettings& settings, OutputBuffer& output);

// The work object of one build.
struct SynthesisContext {
    int32_t period_count = 1;
    bool range_known = true; // status of the last range lookup
    int16_t resolution = 16;
    float frequency_hz = 1.0f;
};

// Computes one channel's PeriodTable into `table`. A noise table draws exactly
// kNoiseDrawsPerTable numbers, starting after `noise_state`, which it
// advances. An arbitrary table starts from the channel's imported data, or
// from what `table` holds when it has none; another waveform number leaves
// `table` as it is.
void BuildPeriodTable(SynthesisContext& context, const ChannelSetting& channel, PeriodTable& table,
                      uint32_t& noise_state);

// The one noise sequence of the process: state = state * 214013 + 2531011
// (mod 2^32), each draw (state >> 16) & 0x7FFF. It starts at 1 and is never
// reseeded; BuildOutput advances it by kNoiseDrawsPerTable per noise record
// (and only for those: a noise table is never taken from the cache).
inline constexpr uint64_t kNoiseDrawsPerTable = 2 * static_cast<uint64_t>(kTableLength);
uint32_t NoiseState();
// Advances `state` by one draw and answers the drawn number 0..32767.
int NoiseDraw(uint32_t& state);
// The state after `draws` further draws, in O(log draws).
uint32_t NoiseAdvance(uint32_t state, uint64_t draws);

// Cores one build may use. 0 (the default) means the ORVANE_THREADS
// environment variable when set, else every core; 1 builds on the caller's
// thread alone. The result never depends on it.
void SetSynthesisThreads(int count);
int SynthesisThreads();

// False forces the portable scalar code even where the vector unit is there
// (used to check one against the other). Answers whether vectors are in use.
void SetSynthesisVectorised(bool on);
bool SynthesisVectorised();

} // namespace orvane
