// Result codes of the simulated driver (the board's own, not Orvane's).
#pragma once

#include <cstdint>

namespace dacdrv {

enum Code : int32_t {
#define DACDRV_CODE(name, code, text) name = code,
#include "dacdrv/codes.def"
#undef DACDRV_CODE
};

// Every function the configuration can make fail, in declaration order.
enum class Function : int {
#define DACDRV_FUNCTION(name) name,
#include "dacdrv/functions.def"
#undef DACDRV_FUNCTION
    kCount
};
inline constexpr int kFunctionCount = static_cast<int>(Function::kCount);

} // namespace dacdrv
