// The timing solver and the output buffer: period tables of every record, the
// interleaved base block, zero fill and the burst expansions.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "synthesis/parallel.h"
#include "synthesis/synthesis.h"
#include "synthesis/table_cache.h"
#include "synthesis/table_plan.h"
#include "synthesis/table_work.h"

namespace orvane {
namespace {

std::atomic<int> g_threads{0};

// How the work of a build is shared among threads: tables it fills per
// thread, and, when no helper is awake from the tables, samples of the base
// block per thread.
constexpr int kTablesPerThread = 2;
constexpr int64_t kBlockSamplesPerThread = 65536;

// Channel count the buffer can lay out: 1..16 and no more than the records.
bool ChannelsUsable(const GenerationSettings& s)
{
    const int limit = std::min<int>(kMaxChannels, static_cast<int>(s.channel_list.size()));
    return s.channels >= 1 && s.channels <= limit;
}

// trunc(q * m) mod 100000, never negative. The common case stays in 32 bits;
// far-out products (only from unchecked freqrate values) go through double.
inline int TableIndex(float q, float m)
{
    const float p = q * m;
    if (p >= 0.0f && p < 2147483520.0f)
        return static_cast<int>(p) % kTableLength;
    double r = std::fmod(std::trunc(static_cast<double>(p)), static_cast<double>(kTableLength));
    if (r < 0.0)
        r += kTableLength;
    return static_cast<int>(r);
}

// Pieces a table of this kind is split into for the worker threads.
int PiecesFor(detail::TableKind kind, int per_table)
{
    switch (kind) {
    case detail::TableKind::kArbitrary:
        return 1; // stretched in place, only as a whole
    case detail::TableKind::kNone:
        return 0;
    default:
        return per_table;
    }
}

struct Piece {
    int table;
    int begin;
    int end;
    int seam;  // index into the noise seams, -1 for other kinds
    bool fill; // false: the table stays as it is, only its column is read
};

// What the buffer reads of each channel: frame j takes entry
// TableIndex(j * 100000 / data_num, m) of the channel's table.
struct Columns {
    int channels = 0;
    int frames = 0;
    float data_num = 1.0f;
    std::array<float, kMaxChannels> m{};
    std::array<const float*, kMaxChannels> tables{};
    // Channels whose samples are read right after their table is filled, on
    // the same core while the table is still in its cache, into `column`
    // (frames entries per channel). The others are read by the buffer pass.
    std::array<bool, kMaxChannels> early{};
    float* column = nullptr;
};

// Reads channel c's samples whose table entry lies in [lo, hi) into its column.
void ReadColumn(const Columns& k, int c, int lo, int hi)
{
    const float* t = k.tables[c];
    const float m = k.m[c];
    float* col = k.column + static_cast<int64_t>(c) * k.frames;
    if (lo == 0 && hi == kTableLength) {
        for (int j = 0; j < k.frames; ++j)
            col[j] = t[TableIndex(static_cast<float>(j) * 100000.0f / k.data_num, m)];
        return;
    }
    for (int j = 0; j < k.frames; ++j) {
        const int i = TableIndex(static_cast<float>(j) * 100000.0f / k.data_num, m);
        if (i >= lo && i < hi)
            col[j] = t[i];
    }
}

// False when any of the samples is a NaN or an infinity.
bool AllFinite(const float* begin, const float* end)
{
    uint32_t bad = 0;
    for (const float* p = begin; p < end; ++p) {
        uint32_t bits;
        std::memcpy(&bits, p, sizeof bits);
        bad |= (bits & 0x7F800000u) == 0x7F800000u;
    }
    return bad == 0;
}

bool IsBurst(const GenerationSettings& s)
{
    return s.oscillation_type == kAutoBurst || s.oscillation_type == kTriggerBurstRising ||
           s.oscillation_type == kTriggerBurstFalling;
}

// Where a burst goes in the buffer: frames [0, hold_frames) hold frame 0,
// then `repeat_count` samples from `repeat_at` repeat the base block (none
// when repeat_at is negative); both clipped to the buffer when written.
struct BurstLayout {
    float wave_count = 1.0f;
    bool fits = false;
    int64_t hold_frames = 0;
    int64_t repeat_at = -1;
    int64_t repeat_count = 0;
    int64_t end = 0; // the used extent: what is written and what the output reads
};

// End of the samples Hold writes past frame 0, 0 when none.
int64_t HoldEnd(int channels, int64_t frames)
{
    const int64_t last = std::min<int64_t>(frames, kBufferSamples / channels);
    return last > 1 ? last * channels : 0;
}

// End of the samples Repeat writes, 0 when none.
int64_t RepeatEnd(int64_t at, int64_t n, int64_t count)
{
    if (at < 0 || n <= 0)
        return 0;
    const int64_t end = std::min<int64_t>(at + std::max<int64_t>(count, 0), kBufferSamples);
    return end > at ? end : 0;
}

BurstLayout LayBurst(const GenerationSettings& s, int64_t block)
{
    BurstLayout b;
    const float w = WaveCount(s, s.frequency_hz);
    b.wave_count = w;
    // Also refuses a count that is not a number.
    b.fits = static_cast<float>(block) * w <= static_cast<float>(kBufferSamples);
    const int64_t waves = s.oscillation_wave_num;
    b.repeat_count = waves * block;
    if (s.oscillation_type == kAutoBurst) {
        const int64_t stop = s.oscillation_stop_wave_num;
        b.hold_frames = stop * s.data_num;
        b.repeat_at = stop * block;
    } else {
        const float hold = static_cast<float>(s.data_num) * s.frequency_hz * s.oscillation_stop_time;
        if (!(hold > 0.0f)) {
            // No pause (or none that is a number): the waves start at frame 0.
            b.repeat_at = 0;
        } else {
            // Frames j < hold, that is ceil(hold) of them, bounded by the buffer.
            const double frames =
                std::min(std::ceil(static_cast<double>(hold)), static_cast<double>(kBufferSamples));
            b.hold_frames = static_cast<int64_t>(frames);
            const double start = std::trunc(static_cast<double>(hold)) * s.channels;
            if (start < kBufferSamples)
                b.repeat_at = static_cast<int64_t>(start);
        }
    }
    b.end =
        std::max({block, HoldEnd(s.channels, b.hold_frames), RepeatEnd(b.repeat_at, block, b.repeat_count)});
    // The board, the data file and the graph read data_num x wave_count
    // frames (the file a last partial one too); rounding can make that a
    // frame more than is written, which stays zero.
    const float frames = static_cast<float>(s.data_num) * w;
    if (frames > 0.0f && frames <= static_cast<float>(kBufferSamples))
        b.end = std::max(
            b.end, std::min<int64_t>(static_cast<int64_t>(std::ceil(frames)) * s.channels, kBufferSamples));
    return b;
}

// Clipped copy: dst[i] = src[i mod n] for i in [0, count), written at `at`,
// never past the buffer.
void Repeat(float* samples, int64_t at, const float* src, int64_t n, int64_t count)
{
    if (at < 0 || n <= 0)
        return;
    const int64_t end = std::min<int64_t>(at + std::max<int64_t>(count, 0), kBufferSamples);
    int64_t i = at;
    while (i < end) {
        const int64_t len = std::min<int64_t>(n, end - i);
        std::copy(src, src + len, samples + i);
        i += len;
    }
}

// Frames [0, frames) of every channel hold the channel's frame-0 sample.
void Hold(float* samples, int channels, int64_t frames)
{
    const int64_t last = std::min<int64_t>(frames, kBufferSamples / channels);
    for (int64_t j = 1; j < last; ++j)
        std::copy(samples, samples + channels, samples + j * channels);
}

// Lays the burst out behind the base block, which the samples hold.
bool ExpandBurst(const GenerationSettings& s, OutputBuffer& out, int64_t block, const BurstLayout& layout)
{
    std::vector<float> base;
    try {
        base.assign(out.samples.begin(), out.samples.begin() + block);
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.wave_count = layout.wave_count;
    if (!layout.fits)
        return false;
    // Past the base block the extent starts as zeros, as the buffer past
    // what a burst writes is.
    out.samples.resize(static_cast<size_t>(layout.end));
    float* samples = out.samples.data();
    Hold(samples, s.channels, layout.hold_frames);
    Repeat(samples, layout.repeat_at, base.data(), block, layout.repeat_count);
    return true;
}

} // namespace

TimingResult SolveTiming(GenerationSettings& s, int32_t period_count)
{
    TimingResult result;
    if (!ChannelsUsable(s))
        return result;
    const float f = FrequencyHz(s);
    s.frequency_hz = f;
    // Written as the accepted range so that a value that is not a number fails.
    if (!(f <= 10000.0f && f >= 0.0999f))
        return result;
    if (s.flag_data_num == 0)
        s.data_num = AutoDataNum(f);
    result.wave_count = WaveCount(s, f);
    if (!FitsCapacity(s, s.data_num, result.wave_count))
        return result;
    const float clock = SamplingClock(period_count, s.data_num, f);
    if (!ClockInWindow(s, clock))
        return result;
    s.sampling_clock = clock;
    result.ok = true;
    return result;
}

namespace {

// Whether the set-up can be laid out inside the buffer: checked before
// anything is touched. Answers the base block (channels x data_num samples)
// and the period count.
bool Layable(const GenerationSettings& s, const OutputBuffer& out, int64_t& block, int64_t& period)
{
    if (!ChannelsUsable(s) || s.channel_list.size() > static_cast<size_t>(kMaxChannels))
        return false;
    // A copy made without the samples has no buffer to lay it out in.
    if (out.Length() < static_cast<size_t>(kBufferSamples))
        return false;
    block = static_cast<int64_t>(s.channels) * s.data_num;
    if (s.data_num < 1 || block > kBufferSamples)
        return false;
    period = SweepPeriodCount(s);
    return period < INT32_MAX; // saturated: beyond 32 bits
}

// The work of one build: what every table computes, the pieces the threads
// share, and what the buffer reads of each channel.
struct BuildWork {
    int records = 0;
    int threads = 1;
    std::array<int64_t, kMaxChannels> rate{};
    std::array<detail::TablePlan, kMaxChannels> plans;
    // The table each record reads; `fill` is set for the ones this build
    // fills (not found in the cache), `keep` for those it then caches.
    std::array<std::shared_ptr<const PeriodTable>, kMaxChannels> tables;
    std::array<PeriodTable*, kMaxChannels> fill{};
    std::array<bool, kMaxChannels> keep{};
    std::array<detail::TableKey, kMaxChannels> keys;
    std::array<std::shared_ptr<const PeriodTable>, kMaxChannels> sources;
    std::vector<Piece> pieces;
    std::vector<detail::NoiseSeam> seams;
    std::array<int, kMaxChannels> table_pieces{};
    Columns cols;
};

// A table this build fills: the one the record had, when nobody else holds
// it (a noise table of the previous build), else a new one.
PeriodTable* WritableTable(std::shared_ptr<const PeriodTable>& slot)
{
    if (!slot || slot.use_count() != 1) {
        auto fresh = std::make_shared<PeriodTable>();
        PeriodTable* raw = fresh.get();
        slot = std::move(fresh);
        return raw;
    }
    // Made writable by this code and seen by nobody else.
    return const_cast<PeriodTable*>(slot.get());
}

// Plans every table in list order; each noise table takes the next draws of
// the shared sequence. Tables whose definition is cached are taken from the
// cache; the others are given a table to fill.
void PlanTables(const GenerationSettings& s, int64_t period, const OutputBuffer& out, BuildWork& w)
{
    w.records = static_cast<int>(s.channel_list.size());
    for (int k = 0; k < w.records; ++k) {
        const ChannelSetting& ch = s.channel_list[k];
        w.rate[k] = TableRate(ch, period);
    }
    SynthesisContext context;
    context.period_count = static_cast<int32_t>(period);
    context.resolution = s.resolution;
    context.frequency_hz = s.frequency_hz;
    int noise_tables = 0;
    for (int k = 0; k < w.records; ++k) {
        w.plans[k] = detail::PlanTable(context, s.channel_list[k]);
        noise_tables += w.plans[k].kind == detail::TableKind::kNoise ? 1 : 0;
    }
    uint32_t noise = noise_tables > 0 ? detail::ReserveNoise(kNoiseDrawsPerTable * noise_tables) : 0;
    for (int k = 0; k < w.records; ++k) {
        const ChannelSetting& ch = s.channel_list[k];
        const std::shared_ptr<const PeriodTable>& previous = out.tables[k];
        detail::TablePlan& plan = w.plans[k];
        switch (plan.kind) {
        case detail::TableKind::kNoise:
            plan.noise_state = noise;
            noise = NoiseAdvance(noise, kNoiseDrawsPerTable);
            w.tables[k] = previous;
            w.fill[k] = WritableTable(w.tables[k]);
            continue;
        case detail::TableKind::kNone:
            // No formula: the position keeps the table it had.
            w.tables[k] = previous ? previous : detail::ZeroTable();
            continue;
        case detail::TableKind::kArbitrary:
            w.sources[k] = ch.arbitrary ? ch.arbitrary : previous ? previous : detail::ZeroTable();
            break;
        default:
            break;
        }
        w.keys[k] = detail::KeyOf(plan, w.sources[k].get());
        if (auto cached = detail::FindTable(w.keys[k])) {
            w.tables[k] = std::move(cached);
            continue;
        }
        auto fresh = std::make_shared<PeriodTable>();
        if (plan.kind == detail::TableKind::kArbitrary)
            *fresh = *w.sources[k]; // stretched in place by the fill
        w.fill[k] = fresh.get();
        w.tables[k] = std::move(fresh);
        w.keep[k] = true;
    }
}

// Cuts the tables into the pieces the threads take.
void CutPieces(const GenerationSettings& s, BuildWork& w)
{
    // Only the tables this build fills are work to share, not those taken
    // from the cache. A helper costs a wake-up: on an idle machine its core
    // wakes from sleep, on a busy one it waits for a core, and the build
    // waits for every piece a helper took. Both take longer than a table or
    // two take to fill on one core, so a small build (one edit) stays on it.
    int fills = 0;
    for (int k = 0; k < w.records; ++k)
        fills += w.fill[k] != nullptr ? 1 : 0;
    w.threads = std::min(SynthesisThreads(), std::max(1, fills / kTablesPerThread));
    int per_table = 1;
    if (w.threads > 1) {
        // About four pieces per thread, each a multiple of 8 entries: cores
        // that other work slows down then take fewer of them.
        per_table = std::clamp((4 * w.threads + fills - 1) / fills, 1, 32);
    }
    w.pieces.reserve(static_cast<size_t>(w.records) * per_table + kMaxChannels);
    for (int k = 0; k < w.records; ++k) {
        const int n = w.fill[k] != nullptr ? PiecesFor(w.plans[k].kind, per_table) : 0;
        const int step = (kTableLength / std::max(n, 1) + 7) / 8 * 8;
        for (int b = 0, i = 0; i < n && b < kTableLength; ++i, b += step) {
            const int e = std::min(b + step, kTableLength);
            int seam = -1;
            if (w.plans[k].kind == detail::TableKind::kNoise) {
                seam = static_cast<int>(w.seams.size());
                w.seams.emplace_back();
            }
            w.pieces.push_back(Piece{k, b, i + 1 == n ? kTableLength : e, seam, true});
            ++w.table_pieces[k];
        }
        // A table taken as it is still gives the buffer its column.
        if (w.table_pieces[k] == 0 && k < s.channels)
            w.pieces.push_back(Piece{k, 0, kTableLength, -1, false});
    }
}

// What the buffer reads of each channel, and which channels are read right
// after their table is filled.
void PrepareColumns(const GenerationSettings& s, int64_t block, BuildWork& w)
{
    Columns& cols = w.cols;
    cols.channels = s.channels;
    cols.frames = s.data_num;
    cols.data_num = static_cast<float>(s.data_num);
    bool any_early = false;
    for (int c = 0; c < s.channels; ++c) {
        cols.m[c] = static_cast<float>((static_cast<int64_t>(s.channel_list[c].freqrate) + 1) * w.rate[c]);
        cols.tables[c] = w.tables[c]->data();
        // Each piece of a table scans every frame for the entries it holds:
        // worth it while the scans cost less than filling the table.
        cols.early[c] = static_cast<int64_t>(s.data_num) * std::max(w.table_pieces[c], 1) <= kTableLength;
        any_early = any_early || cols.early[c];
    }
    // Reused from build to build; block <= kBufferSamples entries.
    thread_local std::vector<float> column_store;
    if (any_early) {
        if (column_store.size() < static_cast<size_t>(block))
            column_store.resize(static_cast<size_t>(block));
        cols.column = column_store.data();
    }
}

// Fills the tables piece by piece on the threads, then joins the noise seams
// and reads the noise entries that waited for them.
void FillTables(BuildWork& w)
{
    const Columns& cols = w.cols;
    const int channels = cols.channels;
    detail::ParallelFor(static_cast<int>(w.pieces.size()), w.threads, [&](int i) {
        const Piece& p = w.pieces[i];
        detail::NoiseSeam* seam = p.seam >= 0 ? &w.seams[p.seam] : nullptr;
        if (p.fill)
            detail::FillRange(w.plans[p.table], w.fill[p.table]->data(), p.begin, p.end, seam);
        if (p.table < channels && cols.early[p.table]) {
            // Noise entries still waiting for the range before are read
            // once the seams are joined.
            ReadColumn(cols, p.table, seam != nullptr ? std::max(seam->resolved, p.begin) : p.begin, p.end);
        }
    });
    for (size_t i = 0; i < w.pieces.size();) {
        size_t j = i;
        while (j < w.pieces.size() && w.pieces[j].table == w.pieces[i].table)
            ++j;
        const int k = w.pieces[i].table;
        if (w.pieces[i].seam >= 0) {
            detail::JoinNoiseSeams(w.plans[k], w.fill[k]->data(), &w.seams[w.pieces[i].seam],
                                   static_cast<int>(j - i));
            if (k < channels && cols.early[k]) {
                for (size_t q = i; q < j; ++q) {
                    const detail::NoiseSeam& seam = w.seams[w.pieces[q].seam];
                    if (seam.resolved > seam.begin)
                        ReadColumn(cols, k, seam.begin, seam.resolved);
                }
            }
        }
        i = j;
    }
}

// Interleaves the base block, split by frames, into samples that hold it.
// False when a sample is not finite.
bool Interleave(const BuildWork& w, int64_t block, OutputBuffer& out)
{
    const Columns& cols = w.cols;
    const int channels = cols.channels;
    const int frames = cols.frames;
    // Helpers still awake from the tables serve here too; without them the
    // block alone is worth waking helpers for only when it is large.
    const int threads =
        w.threads > 1
            ? w.threads
            : static_cast<int>(std::clamp<int64_t>(block / kBlockSamplesPerThread, 1, SynthesisThreads()));
    const int frame_pieces =
        threads > 1 ? static_cast<int>(std::clamp<int64_t>(block / 16384, 1, threads * 2)) : 1;
    float* samples = out.samples.data();
    std::atomic<bool> finite{true};
    detail::ParallelFor(frame_pieces, threads, [&](int piece) {
        const int j0 = static_cast<int>(static_cast<int64_t>(frames) * piece / frame_pieces);
        const int j1 = static_cast<int>(static_cast<int64_t>(frames) * (piece + 1) / frame_pieces);
        for (int c = 0; c < channels; ++c) {
            float* at = samples + c;
            if (cols.early[c]) {
                const float* col = cols.column + static_cast<int64_t>(c) * frames;
                for (int j = j0; j < j1; ++j)
                    at[static_cast<int64_t>(j) * channels] = col[j];
                continue;
            }
            const float* t = cols.tables[c];
            const float m = cols.m[c];
            for (int j = j0; j < j1; ++j)
                at[static_cast<int64_t>(j) * channels] =
                    t[TableIndex(static_cast<float>(j) * 100000.0f / cols.data_num, m)];
        }
        // Checked while the frames are in this core's cache; the burst only
        // repeats them.
        if (!AllFinite(samples + static_cast<int64_t>(j0) * channels,
                       samples + static_cast<int64_t>(j1) * channels))
            finite.store(false, std::memory_order_relaxed);
    });
    return finite.load(std::memory_order_relaxed);
}

bool Build(const GenerationSettings& s, OutputBuffer& out)
{
    int64_t block = 0;
    int64_t period = 0;
    if (!Layable(s, out, block, period))
        return false;

    BuildWork work;
    PlanTables(s, period, out, work);
    CutPieces(s, work);
    PrepareColumns(s, block, work);
    FillTables(work);
    for (int k = 0; k < work.records; ++k) {
        if (work.keep[k])
            detail::KeepTable(work.keys[k], work.tables[k], work.sources[k]);
        out.tables[k] = std::move(work.tables[k]);
    }
    // A position without a record has no table: one added later starts from zeros.
    for (int k = work.records; k < kMaxChannels; ++k)
        out.tables[k].reset();
    out.period_count = static_cast<int32_t>(period);

    // The samples store the used extent only: the base block, and the
    // burst's when it fits. The storage is kept from build to build unless
    // it is far larger than that.
    const bool burst = IsBurst(s);
    const BurstLayout layout = burst ? LayBurst(s, block) : BurstLayout{};
    const auto extent = static_cast<size_t>(burst && layout.fits ? layout.end : block);
    FitSampleStorage(out.samples, extent);
    out.samples.reserve(extent);
    out.samples.resize(static_cast<size_t>(block));

    // Samples that are not numbers are no output data: no board, file or
    // graph is given them.
    if (!Interleave(work, block, out)) {
        out.wave_count = 1.0f;
        return false;
    }
    if (burst)
        return ExpandBurst(s, out, block, layout);
    out.wave_count = 1.0f;
    return true;
}

} // namespace

bool BuildOutput(const GenerationSettings& s, OutputBuffer& out)
{
    // The work lists of the threads are the only other allocations; without
    // memory the build fails as it does without the burst's scratch copy.
    bool built = false;
    try {
        built = Build(s, out);
    } catch (const std::bad_alloc&) {
        built = false;
    }
    out.built = built;
    return built;
}

void SetSynthesisThreads(int count)
{
    g_threads.store(count < 0 ? 0 : count, std::memory_order_relaxed);
}

int SynthesisThreads()
{
    const int set = g_threads.load(std::memory_order_relaxed);
    if (set > 0)
        return set;
    static const int automatic = [] {
        if (const char* env = std::getenv("ORVANE_THREADS")) {
            const long n = std::strtol(env, nullptr, 10);
            if (n >= 1)
                return static_cast<int>(std::min<long>(n, 256));
        }
        const unsigned hw = std::thread::hardware_concurrency();
        return hw == 0 ? 1 : static_cast<int>(std::min(hw, 256u));
    }();
    return automatic;
}

} // namespace orvane
