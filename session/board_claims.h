// Which document plays which board: one process may hold several documents
// on one board (two clients, a window and an instrument), but only one of
// them can have its set-up on the board at a time. A document claims the
// board when its output starts and gives it up when the output ends.
#pragma once

#include <string>

namespace orvane {

class BoardClaims {
  public:
    // True when `owner` now holds `board` (it was free, or already its own).
    static bool Claim(const std::string& board, const void* owner);
    // Gives up `board` when `owner` holds it.
    static void Release(const std::string& board, const void* owner);
    // True when someone other than `owner` holds `board`.
    static bool HeldByOther(const std::string& board, const void* owner);
};

} // namespace orvane
