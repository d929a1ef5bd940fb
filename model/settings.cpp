/*
 * Keeps a set-up's records within their limits and turns range codes into voltage or current
 * spans. Channel lists grow through AddChannels and shrink from the end, in the caller's settings
 * and without locking. Neither step updates the separate channel count, which the caller must keep
 * in line. Reduction to Basic first tests the set-up and rewrites it only on a mismatch.
 * LookupRange supplies the span that DacCodeValue uses to round a value to a converter step.
 */
#include "model/settings.h"

#include <cmath>

#include <algorithm>
#include <cstring>

#include "model/result_codes.h"

namespace orvane {

std::string_view ChannelSetting::path() const
{
    // The array size bounds the search, so a path filling the array with no terminator is still
    // read safely within it. The view points into this record.
    return std::string_view(data_filepath.data(), strnlen(data_filepath.data(), data_filepath.size()));
}

bool ChannelSetting::set_path(std::string_view p)
{
    // An equal length is refused too, as one byte must remain for the terminator. The old path
    // survives a refusal.
    if (p.size() >= data_filepath.size())
        return false;
    // Clearing everything removes the tail of a longer old path. It also happens before the copy,
    // so p must not view this same array.
    data_filepath.fill('\0');
    // An empty view may carry no pointer at all, which memcpy must not see.
    if (!p.empty())
        std::memcpy(data_filepath.data(), p.data(), p.size());
    return true;
}

GenerationSettings::GenerationSettings() : channel_list(1) {}

float OutputBuffer::TableEntry(int record, int index) const
{
    if (record < 0 || record >= kMaxChannels || index < 0 || index >= kTableLength)
        return 0.0f;
    const auto& t = tables[static_cast<size_t>(record)];
    return t ? (*t)[static_cast<size_t>(index)] : 0.0f;
}

size_t OutputBuffer::Length() const
{
    // With samples_copied set, the result can exceed samples.size(), so it is no bound for
    // indexing samples.
    return samples_copied ? std::max(samples.size(), static_cast<size_t>(kBufferSamples)) : samples.size();
}

void FitSampleStorage(std::vector<float>& samples, size_t needed)
{
    // Swapping with an empty vector gives the memory back, which clear() need not do, but the
    // contents go too. For needed = 1000, a capacity of 2001 is kept and 2002 is released.
    if (samples.capacity() / 2 > needed)
        std::vector<float>().swap(samples);
}

int AddChannels(int count, int number_after, GenerationSettings& settings)
{
    const int16_t range = settings.channel_list.empty() ? 0 : settings.channel_list.front().range;
    // The test keeps a negative count from turning into a huge size_t.
    if (count > 0)
        settings.channel_list.reserve(std::min<size_t>(
            settings.channel_list.size() + static_cast<size_t>(count), static_cast<size_t>(kMaxChannels)));
    int added = 0;
    for (; added < count && settings.channel_list.size() < static_cast<size_t>(kMaxChannels); ++added) {
        ChannelSetting& c = settings.channel_list.emplace_back();
        // Growing from two channels to four through ResizeChannelList passes number_after = 1, so
        // the new channels are numbered 2 and 3.
        c.channel = static_cast<int16_t>(number_after + 1 + added);
        c.range = range;
    }
    return added;
}

void ResizeChannelList(GenerationSettings& settings, int channels)
{
    const int want = std::clamp(channels, 0, kMaxChannels);
    const int have = static_cast<int>(settings.channel_list.size());
    if (want > have)
        AddChannels(want - have, have - 1, settings);
    while (static_cast<int>(settings.channel_list.size()) > want)
        settings.channel_list.pop_back();
}

bool HasBasicChannelShape(const ChannelSetting& c)
{
    // Exact float comparison works because ForceBasicChannelShape writes these same values; the
    // two functions must change together.
    return c.freqrate == 0 && c.duty == 50.0f && c.phase == 0.0f && c.sweep == 0 && c.sweep_time == 1;
}

void ForceBasicChannelShape(ChannelSetting& c)
{
    c.phase = 0.0f;
    c.freqrate = 0;
    c.duty = 50.0f;
    c.sweep = 0;
    c.sweep_time = 1;
}

int CoerceToBasic(GenerationSettings& s)
{
    const bool basic = s.channels == 1 && s.oscillation_type == 0 && s.start_trigger == 0 &&
                       !s.channel_list.empty() && HasBasicChannelShape(s.channel_list[0]);
    if (basic)
        return result::kOk;
    // Only the count drops: records after the first stay in channel_list.
    s.channels = 1;
    s.oscillation_type = 0;
    s.start_trigger = 0;
    if (s.channel_list.empty())
        s.channel_list.emplace_back();
    ForceBasicChannelShape(s.channel_list[0]);
    return result::kBasicNotice;
}

namespace {
struct RangeRow {
    int code;
    double minimum;
    double maximum;
};
// The one range table.
constexpr RangeRow kRanges[] = {
    {0, -10, 10},       {1, -5, 5},        {2, -2.5, 2.5},       {3, -1.25, 1.25},      {4, -1, 1},
    {5, -0.625, 0.625}, {6, -0.5, 0.5},    {7, -0.3125, 0.3125}, {8, -0.25, 0.25},      {9, -0.125, 0.125},
    {10, -0.1, 0.1},    {11, -0.05, 0.05}, {12, -0.025, 0.025},  {13, -0.0125, 0.0125}, {14, -0.01, 0.01},
    {50, 0, 10},        {51, 0, 5},        {52, 0, 4.095},       {53, 0, 2.5},          {54, 0, 1.25},
    {55, 0, 1},         {56, 0, 0.5},      {57, 0, 0.25},        {58, 0, 0.1},          {59, 0, 0.05},
    {60, 0, 0.025},     {61, 0, 0.0125},   {62, 0, 0.01},        {100, 0, 20},          {101, 4, 20},
    {150, 1, 5},
};
} // namespace

RangeSpan LookupRange(int code)
{
    // RangeSpan takes the maximum before the minimum, the reverse of RangeRow.
    for (const RangeRow& r : kRanges)
        if (r.code == code)
            return {true, r.maximum, r.minimum};
    return {};
}

double DacCodeValue(double value, const RangeSpan& span, int resolution)
{
    const int bits = std::clamp(resolution, 1, 31);
    const double codes = std::ldexp(1.0, bits);
    const double lsb = (span.maximum - span.minimum) / codes;
    // The negated test also catches a NaN step.
    if (!(lsb > 0.0) || !std::isfinite(value))
        return value;
    // Rounds to the nearest code. At 16 bits over -10 to 10, an input of 10 gives 65536, is held
    // to 65535 and comes back as about 9.9997, one step below the maximum.
    const double code = std::clamp(std::floor((value - span.minimum) / lsb + 0.5), 0.0, codes - 1.0);
    return span.minimum + code * lsb;
}

const std::vector<int>& RangeCodes()
{
    static const std::vector<int> codes = [] {
        std::vector<int> v;
        for (const RangeRow& r : kRanges)
            v.push_back(r.code);
        return v;
    }();
    return codes;
}

const std::array<PenEntry, 16>& PenTable::pens()
{
    static constexpr std::array<PenEntry, 16> kPens = {{
        {0xFF7F50, 2, 0},
        {0x0000CD, 2, 0},
        {0x006400, 2, 0},
        {0xB8860B, 2, 0},
        {0x9ACD32, 2, 0},
        {0x808080, 2, 0},
        {0x808000, 2, 0},
        {0x00BFFF, 2, 0},
        {0x8B008B, 2, 0},
        {0xC71585, 2, 0},
        {0x5F9EA0, 2, 0},
        {0x9370DB, 2, 0},
        {0xBDB76B, 2, 0},
        {0xBA55D3, 2, 0},
        {0x008B8B, 2, 0},
        {0xFF1493, 2, 0},
    }};
    return kPens;
}

int16_t StartTriggerForBurst(int oscillation_type)
{
    return oscillation_type == 2 ? 1 : oscillation_type == 3 ? 2 : 0;
}

bool BurstStopOf(const GenerationSettings& s, float& stop)
{
    // The first two types yield a wave number, the triggered ones a time; an unknown type leaves
    // stop untouched.
    switch (s.oscillation_type) {
    case kNoBurst:
    case kAutoBurst:
        stop = static_cast<float>(s.oscillation_stop_wave_num);
        return true;
    case kTriggerBurstRising:
    case kTriggerBurstFalling:
        stop = s.oscillation_stop_time;
        return true;
    default:
        return false;
    }
}

} // namespace orvane
