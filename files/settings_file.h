// The settings file: one document's set-up as "key,value" lines, read back by
// line position, not by key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/text_io.h"
#include "model/settings.h"

namespace orvane {

inline constexpr int kSettingsFileVersion = 102;

// Writes `settings` and the document's `mode` in the current format. 0, or
// 10002 when the file cannot be created or written completely, is read-only
// or, unless `special` allows it, is no regular file, and when a text of the
// set-up (a device name, a data file path) holds a line break, which would
// end its line: the file that was at `path` is then left as it was, and
// `report` (when given) tells why.
int WriteSettingsFile(const std::string& path, const GenerationSettings& settings, int16_t mode,
                      FileReport* report = nullptr, Special special = Special::kRefuse);
// The bytes WriteSettingsFile writes. A text is cut at its first NUL or line
// break: no value ever spans two lines.
std::string SettingsText(const GenerationSettings& settings, int16_t mode);

// Reads a settings file of any version into `settings`, which the caller has
// just created with the defaults, and the file's mode into `mode`. 0, 10002
// when the file cannot be opened, 10003 when it is not a settings file: its
// first line lacks "Generator Waveform", or its channel count lies outside
// 1..16, more than a set-up can hold, or one of its lines has no end within
// LineReader::kMaxLineBytes. On 10002 and 10003 neither `settings` nor `mode`
// is touched, and `report` tells why. Values are not range-checked otherwise.
// `special` allows a pipe or a device: only for a path the user named.
int ReadSettingsFile(const std::string& path, GenerationSettings& settings, int16_t& mode,
                     FileReport* report = nullptr,
                     LineReader::Special special = LineReader::Special::kRefuse);
// ReadSettingsFile of a file holding `text`.
int ReadSettingsText(std::string_view text, GenerationSettings& settings, int16_t& mode,
                     FileReport* report = nullptr);

} // namespace orvane
