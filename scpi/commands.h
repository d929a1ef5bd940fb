// The command table: every header the instrument knows, its parameters and
// its handlers, and how a header finds its entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scpi/parser.h"
#include "scpi/session.h"

namespace orvane::scpi {

// What one handler works with: the link's state, the instrument, the
// parameters, and the answer it gives.
class Exec {
  public:
    Exec(Instrument& inst, LinkState& link, const std::vector<Param>& params, int suffix, size_t pending)
        : inst(inst), be(*inst.backend), link(link), params(params), suffix(suffix),
          channel(static_cast<int16_t>(suffix - 1)), pending(pending)
    {
    }

    Instrument& inst;
    Backend& be;
    LinkState& link;
    const std::vector<Param>& params;
    int suffix;      // the header's numeric suffix (1 when none)
    int16_t channel; // SOURce<n>: n - 1
    size_t pending;  // answer bytes waiting for the client before this one
    std::string answer;

    // Queue a standard error; `info` goes after a ';' in its text.
    void Error(int number, const std::string& info = {});
    // True for 0; otherwise queue the result code (Orvane's, or its SCPI
    // number when it has one) and answer false. `why`, when not empty,
    // stands for the code's own text.
    bool Ok(int32_t code, const std::string& why = {});
};

// Queue `number` on `link` as Exec::Error does (the texts of positive
// numbers come from `be`).
void QueueError(LinkState& link, Backend& be, int number, const std::string& info = {});

// Status byte of `link` with `pending` answer bytes waiting; reads the
// operation condition first.
uint8_t StatusByteOf(LinkState& link, Backend& be, size_t pending);

using Handler = void (*)(Exec&);

struct Command {
    // Long form in mixed case, upper case the short form; [] optional
    // nodes; '#' a numeric suffix. "*IDN" for common commands.
    const char* header;
    // The parameters, as the README's table shows them.
    const char* params;
    uint8_t flags;
    uint8_t suffix_max;   // largest numeric suffix (16 for SOURce<n>)
    uint16_t set_min = 0; // parameters of the command form
    uint16_t set_max = 0;
    uint16_t query_max = 0; // parameters of the query form
    Handler set = nullptr;
    Handler query = nullptr;
};

namespace cmd {
// Refused while another link holds the instrument's lock.
inline constexpr uint8_t kChanges = 0x01;
// Touches only the link's own state: runs without the instrument's mutex.
inline constexpr uint8_t kLinkOnly = 0x02;
} // namespace cmd

std::span<const Command> Commands();

struct Found {
    const Command* command = nullptr;
    int suffix = 1;
    int error = 0; // -113 undefined header
    const char* info = "";
};

// The entry of `header`, whose mnemonics (the current path's first, for a
// relative header) are `mnemonics`.
Found FindCommand(const Header& header, const std::vector<std::string>& mnemonics);

} // namespace orvane::scpi
