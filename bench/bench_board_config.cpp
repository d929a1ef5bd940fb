// The simulated board's configuration parser on a file of as many devices
// as the board can list (32767 sections): every name is checked against the
// ones before it, which must not cost the square of their number.
#include <benchmark/benchmark.h>

#include <string>

#include "dacdrv/config.h"

namespace {

void BM_ParseManySections(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 32767; ++i)
        text += "[DAC" + std::to_string(i) + "]\nchannels = 8\n";
    for (auto _ : state) {
        const dacdrv::ParsedConfig parsed = dacdrv::ParseConfig(text);
        if (!parsed.ok || parsed.devices.size() != 32767)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parsed.devices.data());
    }
    state.SetItemsProcessed(state.iterations() * 32767);
}
BENCHMARK(BM_ParseManySections)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
