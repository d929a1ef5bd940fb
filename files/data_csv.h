// The data CSV of the output buffer, and the import of an arbitrary waveform
// from a data CSV or a data logger's CSV export.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/text_io.h"
#include "model/settings.h"

namespace orvane {

inline constexpr int kCsvVersion = 144;
inline constexpr int kImportSamples = kBufferSamples; // samples one import can hold
inline constexpr int kLoggerMaxChannels = 256;

// Appends lines 1 to 4 of the data CSV to `out`.
void WriteCsvHeader(std::string& out, const GenerationSettings& settings, float wave_count);

// The one-column file of channel `current_channel` (0 <= it < channels). 0;
// 10002 when the file cannot be created or written completely, is read-only
// or, unless `special` allows it, is no regular file; 10005 when the set-up
// has no row to write (channels below 1, or the channel outside them). On
// failure the file that was at `path` stays as it was, and `report` (when
// given) tells why.
int WriteChannelCsv(const std::string& path, const GenerationSettings& settings, const OutputBuffer& output,
                    int current_channel, FileReport* report = nullptr, Special special = Special::kRefuse);
// The all-channels file; same results.
int WriteAllChannelsCsv(const std::string& path, const GenerationSettings& settings,
                        const OutputBuffer& output, FileReport* report = nullptr,
                        Special special = Special::kRefuse);
// Either file written in place to an open descriptor (standard output): the
// one-column file of `current_channel`, or with -1 the all-channels file.
int WriteCsvTo(int fd, const GenerationSettings& settings, const OutputBuffer& output, int current_channel,
               FileReport* report = nullptr);

// A data CSV of one column holding `points` as they are (one period of an
// upload without a file), every value written so that reading it back gives
// the same float. 0; 10005 for no points; 10002 when the file cannot be
// written (`report` then tells why), the file at `path` left as it was.
int WritePointsCsv(const std::string& path, const std::vector<float>& points, FileReport* report = nullptr);

// Fills `table` from column `column` (0 is the first) of a data CSV or a data
// logger CSV, resampled to the table's points. False on failure: a file of
// neither kind zeroes the table, every other failure leaves it as it was. A
// file that is not regular, a line without an end within
// LineReader::kMaxLineBytes, and a value the table would take that is not a
// finite float fail too. `report` (when given) tells why.
bool ReadArbitraryData(const std::string& path, PeriodTable& table, int column, FileReport* report = nullptr);
// ReadArbitraryData of a file holding `text`.
bool ReadArbitraryText(std::string_view text, PeriodTable& table, int column, FileReport* report = nullptr);

// The data-logger branch of ReadArbitraryData: `in` is positioned after line
// 1; converts up to kImportSamples values of the chosen column into `work`
// and answers their number in `count`. Closes `in` in every case.
bool ReadLoggerCsv(LineReader& in, int column, float* work, int& count);

// One period of points given as values (an upload without a file): at least
// 2 and at most kImportSamples points, all finite, resampled to the table as
// an imported column is. False, with the table untouched, otherwise.
bool ResamplePoints(const std::vector<float>& points, PeriodTable& table);

// ReadArbitraryData; on failure the table is zeroed.
bool LoadArbitraryData(const std::string& path, PeriodTable& table, int column, FileReport* report = nullptr);

// An arbitrary channel's data that could not be read.
struct DataLoadFailure {
    int channel = 0;
    std::string path;   // the file it was read from
    std::string reason; // why, in the system's words where it has them
};

// Copies the channel records of freshly loaded settings, all fields but
// `range`, onto the document's records at the same positions and reloads the
// arbitrary data of every waveform-6 record, with its position as the column
// (a failed load leaves the record a zero table). Answers the result of the
// last load (true when there was none); `failures` (when given) gets every
// failed one. With the path of the settings file, relative data paths are
// found as ResolveDataPath finds them; the records keep the paths as written.
bool ApplyLoadedChannels(const GenerationSettings& loaded, GenerationSettings& document,
                         const std::string& settings_path = {},
                         std::vector<DataLoadFailure>* failures = nullptr);

// A relative data path is taken relative to the folder of the settings file
// that names it when the file exists there, else as given (relative to the
// working folder).
std::string ResolveDataPath(const std::string& settings_path, const std::string& data_path);

} // namespace orvane
