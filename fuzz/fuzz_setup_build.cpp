// A set-up from any settings text through the timing and the build, as
// orvane-cli loads one: the file's values meet the maths unchecked. No crash,
// no sanitizer report, and a build that succeeds leaves only finite samples
// inside the buffer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "files/settings_file.h"
#include "synthesis/synthesis.h"

using namespace orvane;

namespace {

bool AllFinite(const float* samples, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (!std::isfinite(samples[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One thread: the figures are per fuzzing worker.
    static const bool single = (SetSynthesisThreads(1), true);
    (void)single;
    static const auto output = std::make_unique<OutputBuffer>();
    // Fresh defaults for each input, assigned into records kept from input to
    // input: the period tables are not allocated anew each time.
    static const GenerationSettings defaults;
    static GenerationSettings s;
    s = defaults;
    int16_t mode = 0;
    if (ReadSettingsText(std::string_view(reinterpret_cast<const char*>(data), size), s, mode) != 0)
        return 0;
    const TimingResult first = SolveTiming(s, 1);
    (void)first;
    if (!BuildOutput(s, *output))
        return 0;
    (void)SolveTiming(s, output->period_count);
    const double frames = std::trunc(static_cast<double>(s.data_num) * output->wave_count);
    const double used = frames * s.channels;
    if (!(used <= kBufferSamples))
        std::abort();
    // A negative pause read from a file gives a negative count, which the
    // board refuses; the frames written are those of the waves.
    const double written = used > 0 ? used : static_cast<double>(s.channels) * s.data_num;
    if (!AllFinite(output->samples.data(), static_cast<int64_t>(written)))
        std::abort();
    return 0;
}
