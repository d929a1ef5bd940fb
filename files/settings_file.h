// The settings file: one document's set-up as "key,value" lines, read back by
// line position, not by key.
#pragma once

#include <cstdint>
#include <string>

#include "model/settings.h"

namespace orvane {

inline constexpr int kSettingsFileVersion = 102;

// Writes `settings` and the document's `mode` in the current format. 0, or
// 10002 when the file cannot be created or written completely; the file
// that was at `path` is then left as it was.
int WriteSettingsFile(const std::string& path, const Data& settings, int16_t mode);

// Reads a settings file of any version into `settings`, which the caller has
// just created with the defaults, and the file's mode into `mode`. 0, 10002
// when the file cannot be opened, 10003 when it is not a settings file: its
// first line lacks "Generator Waveform", or its channel count lies outside
// 1..16, more than a set-up can hold. On 10002 and 10003 neither `settings`
// nor `mode` is touched. Values are not range-checked otherwise.
int ReadSettingsFile(const std::string& path, Data& settings, int16_t& mode);

} // namespace orvane
