// The record of what the board was given at DacStartAo.
#pragma once

#include <cstdint>
#include <string>

namespace dacdrv {

struct CaptureRecord {
    int channels = 0;
    int range = 0;
    int clock_type = 0;
    int start_trigger = 0;
    int stop_trigger = 0;
    float sampling_clock_us = 0.0f;
    int32_t repeat_times = 0;
    int32_t frames = 0;
    const float* samples = nullptr; // frames × channels, frame-major
};

// Writes DIR/<device>.capture in one piece (through a temporary file in DIR,
// so a reader never sees half a record). False with `error` on failure.
bool WriteCapture(const std::string& dir, const std::string& device, const CaptureRecord& record,
                  std::string& error);

} // namespace dacdrv
