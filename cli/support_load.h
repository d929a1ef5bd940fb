// Loading a set-up as the headless commands see it: the settings file, the
// arbitrary data its channels name, the timing and the output buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/text_io.h"
#include "model/settings.h"
#include "session/document_session.h"

namespace orvane::cli {

// What the device would report; without a device these stand in for it.
struct DeviceCaps {
    int16_t resolution = 16;         // bits
    int32_t memory = kBufferSamples; // samples of the output memory
    float min_clock = 10.0f;         // shortest sampling clock, microseconds
    int max_channels = kMaxChannels; // channels the device offers
};

// Takes --resolution BITS, --max-samples N, --max-channels N and --min-clock
// US (also written --name=value) out of `args`, leaving every other argument in order. False
// with a message in `error` for a missing or unusable value.
bool TakeDeviceCaps(std::vector<std::string>& args, DeviceCaps& caps, std::string& error);

// Takes "--name VALUE" or "--name=VALUE" out of `args`. `found` tells whether
// it was there; false with a message when it has no value.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value, bool& found,
                std::string& error);

// False with a message when anything left in `args` before "--" looks like
// an option: one the command does not know.
bool RejectUnknownOptions(const std::vector<std::string>& args, std::string& error);

// The arguments that remain, without the "--" that ends the options.
std::vector<std::string> Operands(const std::vector<std::string>& args);

// The arguments of a command that loads a set-up: the capability options,
// no other option, then exactly `count` operands (into `operands`). Answers
// an exit code (a usage error naming `usage`), or -1 to go on.
int TakeLoadArguments(std::vector<std::string>& args, DeviceCaps& caps, size_t count, const char* usage,
                      std::vector<std::string>& operands);

// Help text of the capability options, for the commands' --help.
extern const char* const kDeviceCapsHelp;

struct LoadedSetup {
    GenerationSettings settings;
    int16_t mode = 0;
    OutputBuffer output;
    bool solve_ok = false; // both timing solves succeeded
    bool build_ok = false;
    float wave_count = 1.0f; // of the build, or of the solve when the build did not run
    // Result of the load: 0; 10002 or 10003 from the settings file (nothing
    // further was done); 20009 when the timing or the build failed.
    int32_t result = 0;
    // Positions of the arbitrary channels whose data could not be read; their
    // tables are zero, as the desktop program leaves them.
    std::vector<int> data_failed;
    std::vector<std::string> data_paths;   // the path each arbitrary channel was read from, by position
    std::vector<std::string> data_reasons; // why its data failed, by position
    // Why the settings file could not be read, and the channels whose data
    // path did not fit its line (no data is loaded for them).
    FileReport report;
};

// Reads the settings file (a pipe or a device will do: the user names it) and
// adopts it as the desktop program does, with the capabilities standing in
// for the device: its mode, the channels the device offers, the arbitrary
// data of every waveform-6 channel (its position is the column; a relative
// path is looked for beside the settings file first), the timing and the
// output buffer. Answers out.result: 0; 10002 or 10003 from the settings
// file (nothing further was done); 20009 when the timing or the build failed
// or the set-up does not fit the device.
int32_t LoadSetup(const std::string& path, const DeviceCaps& caps, LoadedSetup& out);
// LoadSetup into a session of the caller's (orvane-cli play: one that has its
// device open).
int32_t LoadSetupInto(DocumentSession& session, const std::string& path, AdoptAs as, LoadedSetup& out);

// The record holds a whole output buffer: keep it on the heap.
std::unique_ptr<LoadedSetup> NewLoadedSetup();

// Prints a warning to stderr for every arbitrary channel whose data failed.
void WarnDataFailures(const LoadedSetup& setup);

// LoadSetup as every command runs it, saying on stderr what went wrong: null
// with `exit_code` 1 when the file cannot be read (10002, 10003), or, with
// `require_build`, when the timing or the build failed (20009). Channels whose
// data failed are warned about and keep a zero table.
std::unique_ptr<LoadedSetup> LoadReported(const std::string& path, const DeviceCaps& caps, bool require_build,
                                          int& exit_code);
std::unique_ptr<LoadedSetup> LoadReportedInto(DocumentSession& session, const std::string& path, AdoptAs as,
                                              bool require_build, int& exit_code);

} // namespace orvane::cli
