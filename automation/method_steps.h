// Steps the automation methods share: the opened test, the device status
// before a change, the channel check, path completion, the build check with
// its restore, and the tolerance the methods allow around a formatted value.
// Internal to automation/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "automation/methods.h"
#include "model/settings.h"

namespace orvane::automation::steps {

// Every method but OpenApplication answers 50 before the document is opened.
bool Opened(MethodHost& host);

// The methods that change the set-up: 10001 when the status cannot be read,
// 10006 while the output runs, else 0. `status` gets the status word (0 on
// failure).
int32_t SetterStatus(MethodHost& host, int32_t& status);

// ImportSettingFile and SetDeviceName: a failed status query only counts while
// the document's output runs; otherwise the device is taken as idle.
int32_t AdoptionStatus(MethodHost& host);

// 0 <= channel < channels (and a record exists for it).
bool ValidChannel(const Data& s, int channel);

// Appends `extension` (".ini", ".csv") unless the path already ends in exactly
// those bytes; a path shorter than the extension always gets it.
std::string WithExtension(const std::string& path, std::string_view extension);

// BuildOutput of the settings into the output; when it fails `restore` puts
// the changed fields back and the buffer is built again from them, so that it
// keeps showing the set-up the document holds. 0 or 20009.
int32_t BuildOrRestore(MethodHost& host, const std::function<void()>& restore);

// |value - reference| <= 10^-(decimals + 3); false for values that are not numbers.
bool WithinDecimals(float value, float reference, int decimals);
// |value - reference| <= tolerance; false for values that are not numbers.
bool Within(float value, float reference, double tolerance);

// The frequency `value` in (frequency_type, frequency_unit), in Hz, by the
// solver's own conversion.
float FrequencyInHz(Data& s, float value, int16_t frequency_type, int16_t frequency_unit);

} // namespace orvane::automation::steps
