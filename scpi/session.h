// What the links of one instrument share, and what one link keeps of its own
// (its error queue and status registers): the state the command handlers
// work on. Internal to the layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "scpi/backend.h"
#include "scpi/errors.h"
#include "scpi/instruments.h"
#include "scpi/link.h"
#include "scpi/status.h"

namespace orvane::scpi {

struct Instrument {
    std::shared_ptr<Backend> backend;
    size_t index = 0;
    std::string name;
    std::shared_ptr<const Config> config;

    // Held while a command that reaches the instrument runs, so that a
    // command's reads and writes of the set-up are one step for every other
    // link; guards `lock_holder` too.
    std::mutex mutex;
    uint64_t lock_holder = 0; // link id; 0: nobody
    std::string lock_peer;    // the holder's client address, for the refusal's text
};

struct LinkState {
    uint64_t id = 0;
    std::string peer;
    ErrorQueue errors;
    uint8_t esr = esr::kPowerOn;
    uint8_t ese = 0;
    uint8_t sre = 0;
    uint16_t oper_event = 0;
    uint16_t oper_enable = 0;
    uint16_t oper_seen = 0; // the condition last looked at, for the event's rising edges
    uint16_t ques_enable = 0;
    bool big_endian = false;    // FORMat:BORDer NORMal
    bool command_error = false; // a command error in the unit being run
};

// A new link to `inst`; `sessions` counts the open links and is decremented
// when it goes. `max_block_bytes`: the block bound of its uploads.
std::unique_ptr<Link> OpenLink(std::shared_ptr<Instrument> inst,
                               std::shared_ptr<std::atomic<size_t>> sessions, uint64_t id, std::string peer,
                               size_t max_block_bytes);

} // namespace orvane::scpi
