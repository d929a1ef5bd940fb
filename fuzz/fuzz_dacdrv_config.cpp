// The simulated board's configuration parser on any bytes: no crash, no
// sanitizer report, and whatever it accepts describes devices the driver can
// hand out (names that fit the callers' buffers, a known range).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dacdrv/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dacdrv::ParsedConfig parsed =
        dacdrv::ParseConfig(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.ok) {
        if (parsed.error.empty() || !parsed.devices.empty())
            std::abort();
        return 0;
    }
    for (const dacdrv::DeviceConfig& d : parsed.devices) {
        if (d.name.empty() || d.name.size() > dacdrv::kMaxNameLength || d.type.empty() ||
            d.type.size() > dacdrv::kMaxNameLength || !dacdrv::KnownRange(d.range))
            std::abort();
    }
    return 0;
}
