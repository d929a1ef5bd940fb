// Edit-to-repaint: one accepted edit on a 16-channel set-up, as the settings
// panels make it: the document session's transaction (clamp, store, rebuild),
// the document's copy of what changed, and the redraw of the graph and the
// channel names, offscreen (goal: at most 2 ms, on an idle machine too). The
// edit and the redraw are measured beside it, and each edit-to-repaint
// iteration reports its own split (the medians of the edit and the redraw).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <QApplication>

#include "edit/values.h"
#include "model/settings.h"
#include "session/document_session.h"
#include "synthesis/synthesis.h"
#include "ui/doc/orvane_doc.h"
#include "ui/view/channel_name_view.h"
#include "ui/view/orvane_view.h"

namespace {

using namespace orvane;

// 16 channels of every waveform but arbitrary data at 10 Hz (1000 rows),
// two with a frequency sweep.
void SixteenChannels(GenerationSettings& s)
{
    s.frequency = 10.0f;
    ResizeChannelList(s, 16);
    s.channels = 16;
    for (int c = 0; c < 16; ++c) {
        ChannelSetting& ch = s.channel_list[static_cast<size_t>(c)];
        ch.waveform = static_cast<int16_t>(c % 6);
        ch.amplitude = 1.0f + 0.5f * static_cast<float>(c % 8);
        ch.phase = 20.0f * static_cast<float>(c);
    }
    for (int c : {0, 6}) {
        ChannelSetting& ch = s.channel_list[static_cast<size_t>(c)];
        ch.sweep = 1;
        ch.sweep_time = 2;
        ch.sweep_item1 = 10.0f;
        ch.sweep_item2 = 40.0f;
    }
}

struct Window {
    COrvaneDoc doc;
    ChannelNameView names;
    COrvaneView view;

    Window()
    {
        doc.AddView(&names);
        doc.AddView(&view);
        view.SetChannelNameView(&names);
        names.resize(50, 700);
        view.resize(1100, 700);
        names.show();
        view.show();
        QApplication::processEvents();
        GenerationSettings s;
        SixteenChannels(s);
        doc.Session().Initialize();
        if (!doc.Session().Adopt(s, 1, AdoptAs::kOpen).accepted || doc.settings.channels != 16)
            std::abort();
    }
    // The edit: channel 3's amplitude, as typed into the panel.
    bool Edit(int step)
    {
        const float value = 2.0f + static_cast<float>(step % 5);
        return doc.Session().TypeLevel(3, kRoleAmplitude, value, 0).accepted && doc.output.built;
    }
};

double MedianMs(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2] * 1e3;
}

void BM_EditToRepaint(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    SetSynthesisThreads(static_cast<int>(state.range(0)));
    auto w = std::make_unique<Window>();
    int step = 0;
    std::vector<double> edits, redraws, totals;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!w->Edit(++step))
            state.SkipWithError("the build failed");
        const auto edited = Clock::now();
        w->view.RefreshGraph();
        benchmark::DoNotOptimize(w->view.Surface().cacheKey());
        const auto drawn = Clock::now();
        const std::chrono::duration<double> edit = edited - start, redraw = drawn - edited,
                                            total = drawn - start;
        edits.push_back(edit.count());
        redraws.push_back(redraw.count());
        totals.push_back(total.count());
        state.SetIterationTime(total.count());
    }
    state.counters["median_ms"] = MedianMs(totals);
    state.counters["edit_ms"] = MedianMs(edits);
    state.counters["redraw_ms"] = MedianMs(redraws);
    state.counters["threads"] = SynthesisThreads();
    SetSynthesisThreads(0);
}
BENCHMARK(BM_EditToRepaint)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ArgName("threads");

// The same edit without the redraw (the transaction and the document's copy),
// beside the redraw alone: edit to repaint is the two together.
void BM_EditOnly(benchmark::State& state)
{
    SetSynthesisThreads(static_cast<int>(state.range(0)));
    auto w = std::make_unique<Window>();
    int step = 0;
    for (auto _ : state) {
        if (!w->Edit(++step))
            state.SkipWithError("the build failed");
        benchmark::DoNotOptimize(w->doc.output.samples.data());
    }
    SetSynthesisThreads(0);
}
BENCHMARK(BM_EditOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ArgName("threads");

void BM_RedrawOnly(benchmark::State& state)
{
    auto w = std::make_unique<Window>();
    for (auto _ : state) {
        w->view.RefreshGraph();
        benchmark::DoNotOptimize(w->view.Surface().cacheKey());
    }
}
BENCHMARK(BM_RedrawOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
