// The records a document keeps beside its device object. The document class of
// the desktop program (and any headless front end) holds one of these.
#pragma once

#include <cstdint>
#include <string>

#include "model/settings.h"

namespace orvane {

// Requests an automation method hands to the panels through one document update
// (the value of request_code).
enum class Request : int16_t { kNone = 0, kStart = 3, kStop = 4, kAdoptStaged = 7, kChangeDevice = 9 };

struct DocumentRecords {
    int16_t pending_waveform = -1;   // staged by automation, -1 for none
    std::string pending_device_name; // staged by automation
    Data settings;                   // the current set-up
    Data staged_settings;            // imports land here before the panel accepts them
    GData output;                    // the OutputBuffer
    int current_channel = 0;         // channel shown in the channel settings
    int16_t mode = 0;                // 0 Basic, 1 Advanced
    int32_t running = 0;             // 1 while the output runs
    int32_t automation_open = 0;     // an automation client holds the document
    int16_t request_code = 0;        // 3 start, 4 stop, 7 adopt staged, 9 change device
    int32_t request_result = 0;      // answer of the panel to request_code

    // While an automation request is handled no message box is shown; the
    // result code goes to request_result instead.
    bool automation_exchange() const { return automation_open != 0 && request_code != 0; }
};

} // namespace orvane
