// The output run: programming the open device with a document's set-up,
// starting and stopping it, and following the driver's messages.
#pragma once

#include <cstdint>

#include "device/output_host.h"

namespace orvane {

// Event mask registered with DacSetAoEvent.
inline constexpr int32_t kOutputEventMask = 0x60022;

// Programs the device in the fixed order of steps, collecting every failed
// step into one report (a warning for the user, the code in run_result).
// 1 when every step succeeded, else 0.
int ProgramOutput(OutputHost& host);

// Enables the channels and starts the device; sets `running`, the panel state
// and the status text.
void StartOutput(OutputHost& host);

// Clears `running`, stops the device and disables its channels. Safe to call
// again when the output has already stopped.
void StopOutput(OutputHost& host);

// Reaction to one driver message (0x1020, 0x1022, 0x1025, 0x1026), run on the
// host's thread. Answers false for a message that is not the driver's.
bool HandleDriverMessage(OutputHost& host, uint32_t message);

// Changing the frequency while the device outputs.
enum class RunningFrequency {
    kNotRunning, // the device is not busy: edit the set-up the normal way
    kApplied,    // the new clock is in force; frequency, frequency_hz, sampling_clock updated
    kRefused,    // refused or the driver failed: the editor shows the previous value again
};
// Why a running frequency change was refused.
enum class RunningRefusal {
    kNone,
    kDataNum,  // the automatic number of data would change
    kCapacity, // the burst at the new frequency would not fit the memory
    kClock,    // the sampling clock would leave its window
    kDriver,   // the driver refused the new clock
};
// The text id that tells the user why (0 for kNone).
int RunningRefusalText(RunningRefusal why);

// `frequency` is the new value in `frequency_type` and `frequency_unit`;
// applied, all three, frequency_hz and sampling_clock are stored. The panels
// check the capacity; the automation methods skip it. On a refusal `why`
// (when given) says which test failed, and the set-up and the device keep
// the clock they had.
RunningFrequency ApplyRunningFrequency(OutputHost& host, float frequency, int16_t frequency_type,
                                       int16_t frequency_unit, bool check_capacity,
                                       RunningRefusal* why = nullptr);

} // namespace orvane
