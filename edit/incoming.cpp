/*
 * Moves groups of fields from an arriving or newly opened set-up into the document's settings. The
 * channel count is cut to the device first; the copying functions then overwrite plain fields
 * without checking them, and leave the channel records to the caller except for one range value.
 */
#include "edit/incoming.h"

#include "edit/advanced_rules.h"

namespace orvane {

void ClampIncomingChannels(GenerationSettings& incoming, int device_maximum)
{
    const int maximum = ChannelCountEntries(device_maximum);
    if (incoming.channels <= maximum)
        return;
    incoming.channels = static_cast<int16_t>(maximum);
    // The size test keeps resize from growing a list that is shorter than the maximum.
    if (static_cast<int>(incoming.channel_list.size()) > maximum)
        incoming.channel_list.resize(static_cast<size_t>(maximum));
}

void TakeSetupFields(const GenerationSettings& incoming, GenerationSettings& s)
{
    s.devname = incoming.devname;
    s.devname_name = incoming.devname_name;
    s.flag_data_num = incoming.flag_data_num;
    s.data_num = incoming.data_num;
    s.frequency_type = incoming.frequency_type;
    s.frequency = incoming.frequency;
    s.frequency_unit = incoming.frequency_unit;
    // frequency_hz is copied together with value, type and unit; nothing here recomputes it, so
    // `incoming` must hold a matching set.
    s.frequency_hz = incoming.frequency_hz;
    s.oscillation_type = incoming.oscillation_type;
    s.oscillation_wave_num = incoming.oscillation_wave_num;
    s.oscillation_stop_wave_num = incoming.oscillation_stop_wave_num;
    s.oscillation_stop_time = incoming.oscillation_stop_time;
}

void TakeAdvancedFields(const GenerationSettings& incoming, GenerationSettings& s)
{
    TakeSetupFields(incoming, s);
    s.channels = incoming.channels;
    s.clock_type = incoming.clock_type;
    s.repeat_times = incoming.repeat_times;
    s.start_trigger = incoming.start_trigger;
    s.stop_trigger = incoming.stop_trigger;
}

void TakeOpenedDeviceFields(const GenerationSettings& opened, GenerationSettings& s)
{
    s.devname = opened.devname;
    s.devname_name = opened.devname_name;
    s.resolution = opened.resolution;
    s.min_sampling_clock = opened.min_sampling_clock;
    s.max_samples = opened.max_samples;
    // front() on an empty list is undefined, hence both checks. Records after the first keep their
    // own range.
    if (!s.channel_list.empty() && !opened.channel_list.empty())
        s.channel_list.front().range = opened.channel_list.front().range;
}

} // namespace orvane
