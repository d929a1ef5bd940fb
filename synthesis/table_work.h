// Internal to synthesis/: planning and filling tables, shared by the single
// table build and the parallel output build.
#pragma once

#include "synthesis/synthesis.h"
#include "synthesis/table_plan.h"

namespace orvane::detail {

// Works out one channel's table parameters (the noise start state is left to
// the caller). Records the range lookup in the context.
TablePlan PlanTable(SynthesisContext& context, const ChannelSetting& channel);

// Fills table entries [begin, end) with the fastest code available. Noise
// ranges report their seam; arbitrary tables only as a whole (0, 100000).
void FillRange(const TablePlan& plan, float* table, int begin, int end, NoiseSeam* seam);

// Completes a noise table filled in `count` ranges, given in table order.
void JoinNoiseSeams(const TablePlan& plan, float* table, const NoiseSeam* seams, int count);

bool UseVectors();
// False keeps the AVX-512 kernels out even where the processor has them.
void SetWideVectors(bool on);
bool WideVectorsOn();
bool Avx512Available();
// Sets the process's noise state (tests start the sequence where they need it).
void StoreNoiseState(uint32_t state);

} // namespace orvane::detail
