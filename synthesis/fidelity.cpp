/*
 * Measures how well each channel's waveform survives sampling and its output range, then puts the
 * findings into words. FidelityNotices drives the work: for each channel it asks PointsPerPeriod
 * for an estimate from the settings and the table plan alone, then scans the built samples for
 * their extremes. The settings and output passed in must therefore belong together. FidelityText
 * and FidelitySummary only word the notices they are given and compute nothing anew. No state is
 * kept between calls.
 */
#include "synthesis/fidelity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/texts.h"
#include "synthesis/table_work.h"
#include "synthesis/timing.h"

namespace orvane {
namespace {

std::string Number(const char* format, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// "%1" ... "%9" of `pattern` replaced by `args`.
std::string Fill(const std::string& pattern, const std::vector<std::string>& args)
{
    std::string out;
    // One pass over the pattern, so a "%1" inside an argument is not expanded again. Only one
    // digit is read: "%12" is the first argument followed by "2".
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        // A placeholder with no matching argument ends up here too and stays visible as written.
        out += pattern[i];
    }
    return out;
}

std::string ChannelName(int channel)
{
    return "CH " + std::to_string(channel);
}

// Periods of the waveform in one table, at the fastest point of a frequency
// sweep; 0 for a table without a period.
double PeriodsPerTable(const detail::TablePlan& plan)
{
    using detail::TableKind;
    switch (plan.kind) {
    case TableKind::kSine:
    case TableKind::kTriangle:
    case TableKind::kRamp:
    case TableKind::kSquare:
    case TableKind::kArbitrary:
        return 1.0;
    // A sweep from 100 to 400 with h = 2 counts as 400 / 2 = 200 periods. Taking the larger
    // magnitude covers falling sweeps as well.
    case TableKind::kFreqSweep:
        // The table is read at h per second of its own time: the frequency
        // it reaches over h.
        return plan.h > 0.0 ? std::max(std::fabs(plan.s), std::fabs(plan.e)) / plan.h : 0.0;
    // These kinds run their carrier through sweep_time turns while the table is read once, so that
    // is already the count.
    case TableKind::kAmpSweep:
    case TableKind::kOffsetSweep:
    case TableKind::kDutySweep:
        return std::fabs(plan.sweep_time);
    default:
        return 0.0;
    }
}

} // namespace

double PointsPerPeriod(const GenerationSettings& settings, int channel, int32_t period_count)
{
    if (channel < 0 || channel >= static_cast<int>(settings.channel_list.size()) || settings.data_num < 1)
        return 0.0;
    const ChannelSetting& ch = settings.channel_list[static_cast<size_t>(channel)];
    const int64_t period = std::max<int32_t>(period_count, 1);
    // freqrate counts from zero: a stored 0 means a factor of one. The product is formed in double
    // so that large rates do not overflow an integer.
    const double reads =
        (static_cast<double>(ch.freqrate) + 1.0) * static_cast<double>(TableRate(ch, period));
    SynthesisContext context;
    context.period_count = static_cast<int32_t>(period);
    context.resolution = settings.resolution;
    context.frequency_hz = settings.frequency_hz;
    const double periods = PeriodsPerTable(detail::PlanTable(context, ch));
    // The negated comparisons also turn away NaN, which a plain "<= 0" would let through.
    if (!(reads > 0.0) || !(periods > 0.0) || !std::isfinite(periods))
        return 0.0;
    // With 1000 samples, 50 reads and 10 periods per table this gives 2, below the limit of 4.
    return static_cast<double>(settings.data_num) / reads / periods;
}

std::vector<FidelityNotice> FidelityNotices(const GenerationSettings& settings, const OutputBuffer& output)
{
    std::vector<FidelityNotice> notices;
    const int channels =
        std::min<int>(std::max<int>(settings.channels, 0), static_cast<int>(settings.channel_list.size()));
    // Must come before the division by channels below.
    if (!output.built || channels == 0)
        return notices;
    const double product = static_cast<double>(settings.data_num) * static_cast<double>(output.wave_count);
    const double held = static_cast<double>(output.Length() / static_cast<size_t>(channels));
    // Rows per channel: the smaller of what the settings ask for and what the output holds.
    const size_t rows = product > 0.0 ? static_cast<size_t>(std::min(product, held)) : 0;

    for (int k = 0; k < channels; ++k) {
        const ChannelSetting& ch = settings.channel_list[static_cast<size_t>(k)];
        const double points = PointsPerPeriod(settings, k, output.period_count);
        if (points > 0.0 && points < kMinPointsPerPeriod) {
            FidelityNotice n;
            n.channel = k;
            n.kind = FidelityKind::kFewPoints;
            n.points_per_period = points;
            notices.push_back(n);
        }

        const RangeSpan span = LookupRange(ch.range);
        // Skips only the range check; a notice about few points has already been added.
        if (!span.known || rows == 0)
            continue;
        // Past the stored extent the channel's samples are zeros.
        const size_t first = static_cast<size_t>(k);
        const size_t size = output.samples.size();
        const size_t step = static_cast<size_t>(channels);
        // Samples are interleaved, and the division rounds up. With 10 samples and 4 channels,
        // channel 1 has (10 - 1 + 3) / 4 = 3 of them, at 1, 5 and 9.
        const size_t stored = std::min(rows, size > first ? (size - first + step - 1) / step : 0);
        // Starting from a real sample rather than 0 keeps a waveform that never crosses zero from
        // seeming to reach it.
        float low = output.Sample(first);
        float high = low;
        for (size_t j = 1; j < stored; ++j) {
            const float v = output.samples[first + j * step];
            low = std::min(low, v);
            high = std::max(high, v);
        }
        if (rows > std::max<size_t>(stored, 1)) {
            low = std::min(low, 0.0f);
            high = std::max(high, 0.0f);
        }
        // Within half a code of the range is the range's own end (a full
        // scale sine reaches it exactly).
        const double half_code =
            (span.maximum - span.minimum) / std::ldexp(1.0, std::clamp<int>(settings.resolution, 1, 31)) / 2;
        // For -10 to 10 at 16 bits the margin is 20 / 65536 / 2, about 0.00015: a peak of 10.0001
        // passes, 10.0002 is reported.
        if (high > span.maximum + half_code || low < span.minimum - half_code) {
            FidelityNotice n;
            n.channel = k;
            n.kind = FidelityKind::kClipped;
            n.low = low;
            n.high = high;
            n.minimum = span.minimum;
            n.maximum = span.maximum;
            n.milliamperes = ch.range >= 100;
            notices.push_back(n);
        }
    }
    return notices;
}

std::string FidelityText(const FidelityNotice& n, int lcid)
{
    if (n.kind == FidelityKind::kFewPoints)
        return Fill(LoadText(text::kFewPointsNotice, lcid),
                    {std::to_string(n.channel), Number("%.3g", n.points_per_period)});
    const std::string unit = LoadText(n.milliamperes ? text::kMilliampere : text::kVolt, lcid);
    return Fill(LoadText(text::kClippedNotice, lcid),
                {std::to_string(n.channel), Number("%.4g", n.low), Number("%.4g", n.high), unit,
                 Number("%.4g", n.minimum), Number("%.4g", n.maximum)});
}

std::vector<std::string> FidelitySummary(const std::vector<FidelityNotice>& notices, int lcid)
{
    std::vector<std::string> sentences;
    // This list fixes the order of the sentences, whatever the order of the notices. A kind that
    // no channel has adds no sentence.
    for (const auto& [kind, id] : {std::pair{FidelityKind::kFewPoints, text::kFewPointsSummary},
                                   std::pair{FidelityKind::kClipped, text::kClippedSummary}}) {
        std::string names;
        for (const FidelityNotice& n : notices)
            if (n.kind == kind)
                names += (names.empty() ? "" : ", ") + ChannelName(n.channel);
        if (!names.empty())
            sentences.push_back(Fill(LoadText(id, lcid), {names}));
    }
    return sentences;
}

} // namespace orvane
