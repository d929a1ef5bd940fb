// The data CSV paths: writing the all-channels file of a full 262144-sample
// buffer (16 channels of 16384 frames) and importing a 262144-row data CSV.
// bench/yardstick_csv.py times numpy.savetxt / numpy.loadtxt on the same data
// and, given this program, sets both side by side.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "files/data_csv.h"
#include "model/settings.h"

namespace {

using namespace orvane;

constexpr int kChannels = 16;
constexpr int kFrames = kBufferSamples / kChannels;

// Files go to memory where possible: the figures are the formatting and
// parsing, not the disk.
const std::string& Folder()
{
    // Never freed: the exit handler that removes it runs after static destructors.
    static const std::string* const folder = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "orvane-bench-csv.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return new std::string(pattern);
    }();
    static const bool cleanup = std::atexit([] {
                                    std::error_code ec;
                                    std::filesystem::remove_all(*folder, ec);
                                }) == 0;
    (void)cleanup;
    return *folder;
}

// Channel c of frame j: a sine of c + 1 periods over the buffer, 10 V peak,
// as the yardstick computes it.
void FullBuffer(GenerationSettings& s, OutputBuffer& g)
{
    s.channels = kChannels;
    ResizeChannelList(s, kChannels);
    s.data_num = kFrames;
    g.wave_count = 1.0f;
    g.samples.resize(static_cast<size_t>(kFrames) * kChannels);
    for (int j = 0; j < kFrames; ++j)
        for (int c = 0; c < kChannels; ++c)
            g.samples[static_cast<size_t>(j * kChannels + c)] =
                static_cast<float>(10.0 * std::sin(2.0 * M_PI * (c + 1) * j / kFrames));
}

void BM_WriteAllChannelsCsv(benchmark::State& state)
{
    auto s = std::make_unique<GenerationSettings>();
    auto g = std::make_unique<OutputBuffer>();
    FullBuffer(*s, *g);
    const std::string path = Folder() + "/all.csv";
    for (auto _ : state) {
        if (WriteAllChannelsCsv(path, *s, *g) != 0)
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kBufferSamples);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_WriteAllChannelsCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-column data CSV of 262144 rows, as the writer makes it.
std::string ImportFile()
{
    auto s = std::make_unique<GenerationSettings>();
    auto g = std::make_unique<OutputBuffer>();
    s->data_num = kBufferSamples;
    g->samples.resize(kBufferSamples);
    for (int i = 0; i < kBufferSamples; ++i)
        g->samples[static_cast<size_t>(i)] =
            static_cast<float>(10.0 * std::sin(2.0 * M_PI * 7.0 * i / kBufferSamples));
    const std::string path = Folder() + "/import.csv";
    if (WriteChannelCsv(path, *s, *g, 0) != 0)
        std::abort();
    return path;
}

void BM_ReadArbitraryData(benchmark::State& state)
{
    const std::string path = ImportFile();
    auto table = std::make_unique<PeriodTable>();
    for (auto _ : state) {
        if (!ReadArbitraryData(path, *table, 0))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(table->data());
    }
    state.SetItemsProcessed(state.iterations() * kBufferSamples);
}
BENCHMARK(BM_ReadArbitraryData)->Unit(benchmark::kMillisecond)->UseRealTime();

// A short column of 1000 rows, stretched over the table: the import of a
// hand-made waveform, where the resampling is most of the work.
void BM_ReadShortArbitraryData(benchmark::State& state)
{
    std::string text = "Generator Waveform\r\nVersion,Channels,Number\r\n144,1,1000\r\nData\r\n";
    for (int i = 0; i < 1000; ++i)
        text += std::to_string(std::sin(i * 0.00628) * 10.0) + ",\r\n";
    auto table = std::make_unique<PeriodTable>();
    for (auto _ : state) {
        if (!ReadArbitraryText(text, *table, 0))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(table->data());
    }
    state.SetItemsProcessed(state.iterations() * kTableLength);
}
BENCHMARK(BM_ReadShortArbitraryData)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
