// BuildOutput of four set-ups, on every core and on one. bench/yardstick.py
// computes the same set-ups with NumPy; bench/run.sh sets them side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/settings.h"
#include "synthesis/synthesis.h"

namespace {

using namespace orvane;

void Channels(GenerationSettings& s, int n)
{
    ResizeChannelList(s, n);
    s.channels = static_cast<int16_t>(n);
}

// (a) the default set-up: one 10 V sine at 1 Hz, 1000 samples.
GenerationSettings DefaultSetUp()
{
    return GenerationSettings();
}

// (b) 16 frequency-swept sines at 10 Hz (1000 samples), sweep times 1 to 4.
GenerationSettings SweptSines()
{
    GenerationSettings s;
    s.frequency = 10.0f;
    Channels(s, 16);
    for (int c = 0; c < 16; ++c) {
        ChannelSetting& ch = s.channel_list[c];
        ch.amplitude = 5.0f;
        ch.phase = 10.0f * c;
        ch.sweep = 1;
        ch.sweep_time = static_cast<int16_t>(1 + c % 4);
        ch.sweep_item1 = 10.0f + c;
        ch.sweep_item2 = 100.0f + 10.0f * c;
    }
    return s;
}

// (c) 16 noise channels at 10 Hz.
GenerationSettings NoiseChannels()
{
    GenerationSettings s;
    s.frequency = 10.0f;
    Channels(s, 16);
    for (ChannelSetting& ch : s.channel_list) {
        ch.waveform = kNoise;
        ch.amplitude = 2.0f;
    }
    return s;
}

// (d) 16 mixed channels (sine to noise in turn) at 10 Hz with an auto burst
// of 4 waves and 4 waves of pause.
GenerationSettings MixedBurst()
{
    GenerationSettings s;
    s.frequency = 10.0f;
    Channels(s, 16);
    for (int c = 0; c < 16; ++c) {
        ChannelSetting& ch = s.channel_list[c];
        ch.waveform = static_cast<int16_t>(c % 6);
        ch.amplitude = 1.0f + 0.5f * c;
        ch.offset = 0.25f * (c % 3);
        ch.phase = 20.0f * c;
        ch.duty = 25.0f + 3.0f * c;
        ch.freqrate = c % 3;
    }
    s.oscillation_type = kAutoBurst;
    s.oscillation_wave_num = 4;
    s.oscillation_stop_wave_num = 4;
    return s;
}

void RunBuild(benchmark::State& state, GenerationSettings (*make)(), int threads)
{
    auto s = std::make_unique<GenerationSettings>(make());
    auto out = std::make_unique<OutputBuffer>();
    SetSynthesisThreads(threads);
    if (!SolveTiming(*s, 1).ok || !BuildOutput(*s, *out)) {
        state.SkipWithError("set-up refused");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildOutput(*s, *out));
        benchmark::ClobberMemory();
    }
    // Bytes written: every table, and the samples the buffer stores.
    const int64_t bytes = static_cast<int64_t>(s->channel_list.size()) * kTableLength * 4 +
                          static_cast<int64_t>(out->samples.size()) * 4;
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["threads"] = SynthesisThreads();
    SetSynthesisThreads(0);
}

const struct {
    const char* name;
    GenerationSettings (*make)();
} kSetUps[] = {
    {"a_default", DefaultSetUp},
    {"b_swept_sines", SweptSines},
    {"c_noise", NoiseChannels},
    {"d_mixed_burst", MixedBurst},
};

const bool registered = [] {
    for (const auto& set_up : kSetUps) {
        for (int threads : {0, 1}) {
            const std::string name =
                std::string("BuildOutput/") + set_up.name + (threads == 0 ? "/cores" : "/one_core");
            benchmark::RegisterBenchmark(name.c_str(), RunBuild, set_up.make, threads)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
