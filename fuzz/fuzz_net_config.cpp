// The listen address and allow-list parsers on any text: no crash, no
// sanitizer report; what they accept prints back to a text they accept
// again as the same value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvane::net;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;

    Endpoint endpoint;
    if (ParseEndpoint(text, endpoint, error)) {
        Endpoint again;
        if (endpoint.port == 0 || !ParseEndpoint(endpoint.Text(), again, error) || !(again == endpoint))
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    std::vector<Network> list;
    error.clear();
    if (ParseAllowList(text, list, error)) {
        std::string printed;
        for (const Network& n : list)
            printed += n.Text() + ",";
        std::vector<Network> again;
        if (!ParseAllowList(printed, again, error) || again != list)
            std::abort();
        for (const Network& n : list) {
            if (!n.Contains(n.address))
                std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
