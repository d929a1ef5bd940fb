// The records of one document beside its device object: what the document
// session owns and its views show.
#pragma once

#include <cstdint>
#include <string>

#include "model/settings.h"

namespace orvane {

struct DocumentRecords {
    GenerationSettings settings; // the current set-up
    OutputBuffer output;         // the OutputBuffer
    int current_channel = 0;     // channel shown in the channel settings
    int16_t mode = 0;            // 0 Basic, 1 Advanced
    int32_t running = 0;         // 1 while the output runs
    int32_t automation_open = 0; // an automation client opened the document
    // The code the output run left for its last programming, start or stop
    // (0, or the failure's code).
    int32_t run_result = 0;
    // 1 when the last build succeeded, 0 when it failed.
    int32_t last_build = 1;
};

} // namespace orvane
