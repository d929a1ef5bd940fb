#include "edit/refresh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "synthesis/synthesis.h"

namespace orvane {

bool RefreshOutput(DocumentRecords& doc, int32_t& last_status, const std::function<void()>& refresh_graph)
{
    const bool built = BuildOutput(doc.settings, doc.output);
    last_status = built ? 0 : kStatusNotBuilt;
    if (built && refresh_graph)
        refresh_graph();
    return built;
}

// The solver owns the data-count table and the burst rule; the panels ask it.
int32_t AutomaticDataNum(float frequency_hz)
{
    return AutoDataNum(frequency_hz);
}

float WaveFactor(const Data& settings, float frequency_hz)
{
    return WaveCount(settings, frequency_hz);
}

bool FitsCapacity(const Data& settings, int32_t data_num, float wave_factor)
{
    const float need = static_cast<float>(settings.channels) * static_cast<float>(data_num) * wave_factor;
    return !(need > std::trunc(settings.max_samples));
}

float SamplingClock(int32_t period_count, int32_t data_num, float frequency_hz)
{
    const float numerator = static_cast<float>(static_cast<int64_t>(period_count) * 1000000);
    return numerator / (static_cast<float>(data_num) * frequency_hz);
}

bool ClockInWindow(const Data& settings, float clock)
{
    return !(settings.min_sampling_clock > clock) && !(clock > 1000000.0f) && !std::isnan(clock);
}

int32_t SweepPeriodCount(const Data& settings)
{
    int64_t p = 1;
    const size_t n =
        std::min(settings.channel_list.size(), static_cast<size_t>(std::max<int>(settings.channels, 0)));
    for (size_t k = 0; k < n; ++k) {
        const ChannelSetting& c = settings.channel_list[k];
        if (c.sweep == 0 || c.sweep_time < 1)
            continue;
        p = std::lcm(p, static_cast<int64_t>(c.sweep_time));
        if (p > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(p);
}

} // namespace orvane
