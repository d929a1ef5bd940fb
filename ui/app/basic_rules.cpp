/*
 * Reduces a set-up to one plain channel and converts the frequency field between units and between
 * a value and its reciprocal. The Force functions change the settings in place; ForceBasicShape
 * then reports whether the resulting clock fits its window, with the changes kept either way. The
 * converters change nothing and return a Clamped with the text to show and its value.
 */
#include "ui/app/basic_rules.h"

#include <cmath>

#include "edit/refresh.h"

namespace orvane {

void ForceOneChannel(Data& settings)
{
    // The loop keeps one entry even if `channels` claims more than the list holds.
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

bool ForceBasicShape(Data& settings)
{
    settings.oscillation_type = kNoBurst;
    settings.start_trigger = 0;
    settings.flag_data_num = 0;
    if (settings.channel_list.empty())
        AddChannels(1, -1, settings);
    ChannelSetting& c = settings.channel_list.front();
    c.phase = 0.0f;
    c.freqrate = 0;
    c.duty = 50.0f;
    c.sweep = 0;
    c.sweep_time = 1;
    settings.data_num = AutomaticDataNum(settings.frequency_hz);
    // Microseconds per point, so data_num must be settled first: 100 points at 1000 Hz give 10.
    settings.sampling_clock = 1000000.0f / (static_cast<float>(settings.data_num) * settings.frequency_hz);
    return ClockInWindow(settings, settings.sampling_clock);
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
    // 2500 of type 0 going to unit 1 becomes 2.5; for other types unit 1 is the smaller one, so
    // 2.5 becomes 2500.
    const double scaled = to_larger ? frequency / 1000.0 : frequency * 1000.0;
    r.text = FormatValue(to_larger ? 4 : 1, scaled);
    r.value = ParseNumber(r.text);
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
