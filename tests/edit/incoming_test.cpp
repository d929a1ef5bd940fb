// What an incoming set-up (a settings file, an automation import or device
// change) brings into the document, and what a refused one gives back.
#include "edit/incoming.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The count of channels and the list of records are separate fields, and a caller may hold more
// records than channels. Records are dropped when the count has to come down, as in 8 of 8 on a
// device with 4. A count that already fits leaves spare records alone: 4 channels with 8 records
// keep all 8.
TEST(Incoming, ChannelCountIsCutToTheDevice)
{
    const struct {
        int channels;
        int records;
        int device_maximum;
        int want_channels;
        size_t want_records;
    } cases[] = {
        {8, 8, 4, 4, 4}, {8, 8, 16, 8, 8}, {16, 16, 0, 16, 16}, // 0: the query failed
        {3, 2, 2, 2, 2}, {4, 8, 4, 4, 8},  {16, 16, 32, 16, 16},
    };
    for (const auto& c : cases) {
        GenerationSettings d;
        ResizeChannelList(d, c.records);
        d.channels = static_cast<int16_t>(c.channels);
        ClampIncomingChannels(d, c.device_maximum);
        EXPECT_EQ(d.channels, c.want_channels) << c.channels << " on " << c.device_maximum;
        EXPECT_EQ(d.channel_list.size(), c.want_records) << c.channels << " on " << c.device_maximum;
    }
}

// Each field of the incoming set-up that a mode must not take is compared with a fresh
// GenerationSettings, so the check does not depend on the defaults, only on the incoming value
// differing from them.
TEST(Incoming, FieldsEachModeTakes)
{
    GenerationSettings incoming;
    incoming.devname = "TYPE";
    incoming.devname_name = "DAC001";
    incoming.flag_data_num = 1;
    incoming.data_num = 123;
    incoming.frequency = 2.0f;
    incoming.frequency_type = 1;
    incoming.frequency_unit = 1;
    incoming.frequency_hz = 500.0f;
    incoming.oscillation_type = kAutoBurst;
    incoming.oscillation_wave_num = 3;
    incoming.oscillation_stop_wave_num = 4;
    incoming.oscillation_stop_time = 0.5f;
    incoming.channels = 5;
    incoming.clock_type = 1;
    incoming.repeat_times = 9;
    incoming.start_trigger = 2;
    incoming.stop_trigger = 1;
    incoming.resolution = 12; // the device's, never the file's
    incoming.max_samples = 100.0f;

    GenerationSettings basic;
    // Basic mode takes the device names, data count, frequency and oscillation fields, but leaves
    // the channel count and repeat times alone, since it works with one channel.
    TakeSetupFields(incoming, basic);
    EXPECT_EQ(basic.devname_name, "DAC001");
    EXPECT_EQ(basic.data_num, 123);
    EXPECT_EQ(basic.frequency_hz, 500.0f);
    EXPECT_EQ(basic.oscillation_stop_time, 0.5f);
    EXPECT_EQ(basic.channels, GenerationSettings().channels);
    EXPECT_EQ(basic.repeat_times, GenerationSettings().repeat_times);
    EXPECT_EQ(basic.resolution, GenerationSettings().resolution);

    GenerationSettings advanced;
    // Advanced mode also takes the channel count, clock, repeat times and triggers. Resolution and
    // sample capacity still stay with the target.
    TakeAdvancedFields(incoming, advanced);
    EXPECT_EQ(advanced.oscillation_wave_num, 3);
    EXPECT_EQ(advanced.channels, 5);
    EXPECT_EQ(advanced.clock_type, 1);
    EXPECT_EQ(advanced.repeat_times, 9);
    EXPECT_EQ(advanced.start_trigger, 2);
    EXPECT_EQ(advanced.stop_trigger, 1);
    EXPECT_EQ(advanced.resolution, GenerationSettings().resolution);
    EXPECT_EQ(advanced.max_samples, GenerationSettings().max_samples);
}

TEST(Incoming, ARefusedSetUpKeepsTheOpenedDevice)
{
    // The device opened while trying the set-up stays open, so its names and limits must move into
    // the settings that are kept. User choices such as the frequency must not.
    GenerationSettings opened;
    opened.devname = "AO-1616-SIM";
    opened.devname_name = "DAC001";
    opened.resolution = 12;
    opened.min_sampling_clock = 20.0f;
    opened.max_samples = 1023.0f;
    opened.channel_list[0].range = 50;
    opened.frequency_hz = 7.0f; // not a device field

    GenerationSettings kept;
    kept.frequency_hz = 3.0f;
    TakeOpenedDeviceFields(opened, kept);
    EXPECT_EQ(kept.devname, "AO-1616-SIM");
    EXPECT_EQ(kept.devname_name, "DAC001");
    EXPECT_EQ(kept.resolution, 12);
    EXPECT_EQ(kept.min_sampling_clock, 20.0f);
    EXPECT_EQ(kept.max_samples, 1023.0f);
    // The range belongs to the device although it is stored in the first channel record.
    EXPECT_EQ(kept.channel_list[0].range, 50);
    EXPECT_EQ(kept.frequency_hz, 3.0f);

    GenerationSettings no_records;
    no_records.channel_list.clear();
    // The missing record skips only the range; the other device fields are still copied.
    TakeOpenedDeviceFields(opened, no_records); // no record to take the range into
    EXPECT_EQ(no_records.resolution, 12);
}

} // namespace
} // namespace orvane
