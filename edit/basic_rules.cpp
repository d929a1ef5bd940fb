#include "edit/basic_rules.h"

#include <cmath>

#include "synthesis/timing.h"

namespace orvane {

void ForceOneChannel(GenerationSettings& settings)
{
    if (settings.channels > 1) {
        for (int i = 1; i < settings.channels && settings.channel_list.size() > 1; ++i)
            settings.channel_list.pop_back();
    } else if (settings.channel_list.empty()) {
        AddChannels(1, -1, settings);
    }
    if (settings.channel_list.empty())
        AddChannels(1, -1, settings);
    settings.channels = 1;
}

bool BasicSwitchDiscards(const GenerationSettings& settings)
{
    return settings.channels > 1 || settings.oscillation_type != kNoBurst || settings.start_trigger != 0 ||
           settings.flag_data_num != 0 ||
           (!settings.channel_list.empty() && !HasBasicChannelShape(settings.channel_list.front()));
}

BasicFrequency CheckBasicFrequency(const GenerationSettings& settings, float frequency_hz,
                                   int32_t period_count)
{
    BasicFrequency r;
    r.data_num = AutoDataNum(frequency_hz);
    if (!FitsCapacity(settings, r.data_num, WaveCount(settings, frequency_hz))) {
        r.verdict = BasicFrequency::kOverCapacity;
        return r;
    }
    r.clock = SamplingClock(period_count, r.data_num, frequency_hz);
    r.verdict = ClockInWindow(settings, r.clock) ? BasicFrequency::kAccepted : BasicFrequency::kClockOutside;
    return r;
}

BasicWaveform SelectBasicWaveform(GenerationSettings& settings, int waveform, bool data_taken)
{
    BasicWaveform r;
    if (waveform < kSine || waveform > kArbitrary || settings.channel_list.empty())
        return r;
    ChannelSetting& c = settings.channel_list.front();
    if (waveform == kArbitrary) {
        // A new file takes effect also when the channel already was arbitrary;
        // without one an arbitrary channel is rebuilt from the data it has.
        r.rebuild = data_taken || c.waveform == kArbitrary;
        if (data_taken)
            c.waveform = kArbitrary;
    } else if (waveform != c.waveform) {
        c.waveform = static_cast<int16_t>(waveform);
        r.rebuild = true;
    }
    r.waveform = c.waveform;
    return r;
}

Clamped ConvertFrequencyUnit(float frequency, int frequency_type, int old_unit, int new_unit)
{
    Clamped r;
    if (old_unit == new_unit) {
        r.text = FormatValue(FrequencyFormatCode(frequency_type, new_unit), frequency);
        r.value = ParseNumber(r.text);
        r.inside = true;
        return r;
    }
    // Towards the larger unit (kHz, sec) the number gets smaller.
    const bool to_larger = (frequency_type == 0) == (new_unit == 1);
    const double scaled = to_larger ? frequency / 1000.0 : frequency * 1000.0;
    r.text = FormatValue(to_larger ? 4 : 1, scaled);
    // The same frequency in the new unit, not its rounded text: a period of
    // 1/70 sec shown as 14.3 msec still comes back as 70.0 Hz.
    r.value = static_cast<float>(scaled);
    r.inside = true;
    return r;
}

Clamped ConvertFrequencyType(float frequency, int new_type, int unit)
{
    const float reciprocal = 1.0f / frequency;
    Clamped shown = ClampFrequency(FrequencyFormatCode(new_type, unit), reciprocal);
    // A zero frequency (only from a foreign file) has no reciprocal: keep what is shown.
    if (std::isfinite(reciprocal))
        shown.value = reciprocal;
    return shown;
}

} // namespace orvane
