// The SCPI instruments a server offers, one per board, each over the Backend
// that binds it to the board's document. What the server's settings choose
// is in Config.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "scpi/backend.h"
#include "scpi/link.h"

namespace orvane::scpi {

struct Config {
    // The folder MMEMory commands load from and store to; "" refuses them.
    std::string files_folder;
    // Links open at once, over every instrument; Open answers null beyond.
    size_t max_sessions = 64;
    // Answers a link keeps for a client that does not read them; an answer
    // that would go beyond is discarded with -430 (Query DEADLOCKED).
    size_t max_output_bytes = 256 * 1024;
    // *IDN? fields 1 and 4; "" gives the maker's name and the project
    // version.
    std::string manufacturer;
    std::string firmware;
};

// One instrument per backend, in the driver's list order. The backends live
// as long as the instruments and every link opened from them.
std::unique_ptr<Instruments> MakeInstruments(std::vector<std::shared_ptr<Backend>> backends, Config config);

} // namespace orvane::scpi
