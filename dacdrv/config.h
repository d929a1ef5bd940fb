// Device descriptions of the simulated board and the parser of its
// configuration file (format in README.md, "Simulated board").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dacdrv/codes.h"

namespace dacdrv {

// "fail.NAME = CODE [after N]": the function answers `code` once `after`
// calls of it have succeeded.
struct Failure {
    bool set = false;
    int32_t code = 0;
    int64_t after = 0;
};

// One device; the initial values are those of the built-in devices, which a
// section's missing keys keep.
struct DeviceConfig {
    std::string name;
    std::string type = "AO-1616-SIM";
    int64_t resolution = 16;
    int64_t channels = 16;
    int64_t range = 0;
    int64_t min_clock_us = 10;
    int64_t memory = 262144;
    int64_t max_repeat = 65535;
    int64_t analog_output = 1;
    int64_t trigger_delay_ms = 300;
    int64_t stop_trigger_delay_ms = 0;
    int64_t clock_error_after_ms = 0;
    std::array<Failure, kFunctionCount> fail{};
};

struct ParsedConfig {
    bool ok = false;
    std::string error; // "line N: ..." when not ok
    std::vector<DeviceConfig> devices;
};

ParsedConfig ParseConfig(std::string_view text);

// "DAC000" and "DAC001", used when no configuration file is named.
std::vector<DeviceConfig> DefaultDevices();

// Range codes the board can be set to.
bool KnownRange(int64_t code);

// Longest device and type name: the callers' buffers hold 256 bytes.
inline constexpr std::size_t kMaxNameLength = 255;
// Longest device name while DACDRV_CAPTURE is set: "<name>.capture" must be
// a file name (255 bytes).
inline constexpr std::size_t kMaxCaptureNameLength = 255 - 8;

} // namespace dacdrv
