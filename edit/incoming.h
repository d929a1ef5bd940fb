// What a set-up arriving from a settings file or an automation request (adopt
// staged, change device) brings into the document's settings, and what a
// refused one gives back. The panels' ApplySettings run these in order:
// ClampIncomingChannels, TakeAdvancedFields (Advanced) or TakeSetupFields
// (Basic), the channel records, then the timing check; on a refusal the
// document keeps its set-up and TakeOpenedDeviceFields. Plain C++, no Qt.
#pragma once

#include "model/settings.h"

namespace orvane {

// Cuts `channels` and the records beyond it to what the device offers
// (ChannelCountEntries of its maximum channel count).
void ClampIncomingChannels(GenerationSettings& incoming, int device_maximum);

// The set-up fields both modes take from `incoming`: the device names, the
// number of data and its flag, the frequency (value, type, unit, Hz) and the
// burst (type, waves, stop waves, stop time).
void TakeSetupFields(const GenerationSettings& incoming, GenerationSettings& settings);

// TakeSetupFields, plus what only the Advanced mode edits: `channels`, and the
// device-level fields of the settings dialog (clock type, repeat count, start
// and stop trigger), which a settings file stores.
void TakeAdvancedFields(const GenerationSettings& incoming, GenerationSettings& settings);

// The fields a device open writes into the settings, taken from `opened`:
// device names, resolution, min_sampling_clock, max_samples and the range of
// channel 0. A refused set-up keeps the document's own set-up, on the device
// that stays open.
void TakeOpenedDeviceFields(const GenerationSettings& opened, GenerationSettings& settings);

} // namespace orvane
