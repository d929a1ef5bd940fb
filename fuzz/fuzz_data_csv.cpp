// The arbitrary-data import on any bytes, as a data CSV or a data-logger CSV
// (the first line decides), with the first, a middle or a column beyond every
// row: no crash, no sanitizer report, bounded memory.
#include <cstdint>
#include <memory>
#include <string_view>

#include "files/data_csv.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto table = std::make_unique<PeriodTable>();
    // One read per input keeps the runs fast; the length picks the column.
    static constexpr int kColumns[] = {0, 1, 2, 300};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ReadArbitraryText(text, *table, kColumns[size % 4]);
    return 0;
}
