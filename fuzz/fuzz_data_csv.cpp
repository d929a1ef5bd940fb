// ReadArbitraryData on any bytes, as a data CSV or a data-logger CSV (the
// first line decides), with the first, a middle or a column beyond every
// row: no crash, no sanitizer report, bounded memory.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "files/data_csv.h"
#include "fuzz/fuzz_input.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::InputFolder& folder = fuzz::Folder();
    if (!folder.Put("in.csv", data, size))
        return 0;
    static const auto table = std::make_unique<PeriodTable>();
    // One read per input keeps the runs fast; the length picks the column.
    static constexpr int kColumns[] = {0, 1, 2, 300};
    (void)ReadArbitraryData(folder.File("in.csv"), *table, kColumns[size % 4]);
    return 0;
}
