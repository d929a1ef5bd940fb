// What a file name must be before Orvane uses it, and which files besides
// regular ones it may read or write. Shared by the readers, the writers and
// every front end that takes a path (methods, panels).
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane {

// Files named inside other files, by the environment or by an automation
// client must be regular files: opening a FIFO blocks, and a device need
// never end. Only what the user names directly may be a pipe or a device.
enum class Special { kRefuse, kAllow };

// The longest path the system opens (PATH_MAX less its NUL).
inline constexpr size_t kMaxPathBytes = 4095;

// False for a path no file of Orvane's may have: longer than kMaxPathBytes,
// or holding a control character (a byte below 0x20, or 0x7F). A line break
// in a path would end its line in a settings file, and a NUL would cut the
// path to some other file's name.
constexpr bool UsablePath(std::string_view path)
{
    if (path.size() > kMaxPathBytes)
        return false;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

} // namespace orvane
