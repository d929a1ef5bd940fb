/*
 * Checks the value types that hold a generation set-up and the free functions that reshape them.
 * Most tests build a GenerationSettings, which starts with one channel record, alter it through
 * AddChannels, ResizeChannelList or CoerceToBasic, and read the records back. The list is resized
 * within 0 to 16 records, and CoerceToBasic reports whether it had to change something. The
 * remaining tests cover the lookups by range code, pen index and burst type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/settings.h"

using namespace orvane;

TEST(Settings, DefaultsDescribeOneSineChannel)
{
    // The defaults must agree with each other: one channel is counted and one record exists to
    // describe it.
    GenerationSettings d;
    EXPECT_EQ(d.channels, 1);
    ASSERT_EQ(d.channel_list.size(), 1u);
    const ChannelSetting& c = d.channel_list[0];
    EXPECT_EQ(c.waveform, kSine);
    EXPECT_FLOAT_EQ(c.amplitude, 10.0f);
    EXPECT_EQ(c.range, 0);
    EXPECT_EQ(c.channel, 0);
    EXPECT_FLOAT_EQ(d.frequency, 1.0f);
    EXPECT_EQ(d.data_num, 1000);
    EXPECT_FLOAT_EQ(d.sampling_clock, 1000.0f);
    EXPECT_EQ(d.clock_type, 0);
    EXPECT_EQ(d.start_trigger, 0);
    EXPECT_EQ(d.stop_trigger, 0);
    EXPECT_EQ(d.oscillation_type, 0);
    EXPECT_FLOAT_EQ(d.max_samples, 262144.0f);
    EXPECT_TRUE(c.path().empty());
}

TEST(Settings, CopiesAreWholeValues)
{
    GenerationSettings a;
    auto data = std::make_shared<PeriodTable>();
    (*data)[123] = 4.5f;
    a.channel_list[0].arbitrary = data;
    a.channel_list[0].set_path("/tmp/x.csv");
    a.devname = "AO-1616";
    GenerationSettings b = a;
    // Imported data is shared by the copies, never changed in place: an
    // import replaces it.
    EXPECT_EQ(b.channel_list[0].arbitrary.get(), data.get());
    // Swaps the pointer held by a and leaves the table itself alone, so b still owns the first
    // table and reads 4.5 from it.
    a.channel_list[0].arbitrary = std::make_shared<const PeriodTable>();
    a.channel_list[0].set_path("");
    a.devname.clear();
    EXPECT_FLOAT_EQ((*b.channel_list[0].arbitrary)[123], 4.5f);
    EXPECT_EQ(b.channel_list[0].path(), "/tmp/x.csv");
    EXPECT_EQ(b.devname, "AO-1616");
}

TEST(Settings, ASetUpIsAFewKilobytes)
{
    // Transactions snapshot and restore a whole set-up by copying it.
    GenerationSettings d;
    ResizeChannelList(d, kMaxChannels);
    EXPECT_LT(sizeof(ChannelSetting), 1024u);
    // The records live on the heap, outside sizeof, so they are added by capacity, which also
    // counts any spare slots.
    EXPECT_LT(sizeof(GenerationSettings) + d.channel_list.capacity() * sizeof(ChannelSetting), 16u * 1024u);
}

TEST(Settings, PathMustFitInItsArray)
{
    ChannelSetting c;
    // 511 characters is the longest path accepted. One more is refused with false, and the path
    // stored before stays.
    EXPECT_TRUE(c.set_path(std::string(511, 'a')));
    EXPECT_EQ(c.path().size(), 511u);
    EXPECT_FALSE(c.set_path(std::string(512, 'b')));
    EXPECT_EQ(c.path(), std::string(511, 'a')); // unchanged
}

TEST(Settings, AddChannelsContinuesNumberingWithRangeOfChannelZero)
{
    GenerationSettings d;
    d.channel_list[0].range = 100;
    // The result is the number of records added: the default record plus 3 gives 4, and the new
    // ones take channels 1 to 3.
    EXPECT_EQ(AddChannels(3, 0, d), 3);
    ASSERT_EQ(d.channel_list.size(), 4u);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(d.channel_list[k].channel, k);
        EXPECT_EQ(d.channel_list[k].range, 100);
        EXPECT_EQ(d.channel_list[k].waveform, kSine);
    }
}

TEST(Settings, ChannelListNeverExceedsSixteenRecords)
{
    GenerationSettings d;
    // One record exists already, so only 15 of the 100 asked for fit. A resize clamps at both
    // ends: 32767 gives 16 records and -5 gives none.
    EXPECT_EQ(AddChannels(100, 0, d), 15);
    EXPECT_EQ(d.channel_list.size(), 16u);
    ResizeChannelList(d, 32767);
    EXPECT_EQ(d.channel_list.size(), 16u);
    ResizeChannelList(d, -5);
    EXPECT_TRUE(d.channel_list.empty());
}

TEST(Settings, ShrinkKeepsFirstRecords)
{
    GenerationSettings d;
    AddChannels(3, 0, d);
    d.channel_list[1].amplitude = 3.0f;
    ResizeChannelList(d, 2);
    ASSERT_EQ(d.channel_list.size(), 2u);
    EXPECT_FLOAT_EQ(d.channel_list[1].amplitude, 3.0f);
}

TEST(Settings, CoerceToBasic)
{
    GenerationSettings d;
    // 0 means the set-up was already basic and nothing had to change; 27000 means something was
    // altered.
    EXPECT_EQ(CoerceToBasic(d), 0);

    // Even a duty 0.01 away from 50 is put back and reported.
    d.channel_list[0].duty = 49.99f;
    EXPECT_EQ(CoerceToBasic(d), 27000);
    EXPECT_FLOAT_EQ(d.channel_list[0].duty, 50.0f);

    GenerationSettings three;
    AddChannels(2, 0, three);
    // The channel count and the length of the list are separate: coercion cuts the count to 1 but
    // keeps all three records, so the amplitude set on the third survives.
    three.channels = 3;
    three.channel_list[2].amplitude = 7.0f;
    three.oscillation_type = 1;
    three.start_trigger = 1;
    three.channel_list[0].phase = 90.0f;
    three.channel_list[0].sweep = 1;
    three.channel_list[0].sweep_time = 4;
    three.channel_list[0].freqrate = 3;
    EXPECT_EQ(CoerceToBasic(three), 27000);
    EXPECT_EQ(three.channels, 1);
    EXPECT_EQ(three.channel_list.size(), 3u); // records stay
    EXPECT_FLOAT_EQ(three.channel_list[2].amplitude, 7.0f);
    EXPECT_EQ(three.oscillation_type, 0);
    EXPECT_EQ(three.start_trigger, 0);
    const ChannelSetting& c = three.channel_list[0];
    EXPECT_EQ(c.phase, 0.0f);
    EXPECT_EQ(c.sweep, 0);
    EXPECT_EQ(c.sweep_time, 1);
    EXPECT_EQ(c.freqrate, 0);

    // With no record to coerce, one is created, which counts as a change.
    GenerationSettings empty;
    empty.channel_list.clear();
    EXPECT_EQ(CoerceToBasic(empty), 27000);
    EXPECT_EQ(empty.channel_list.size(), 1u);
}

TEST(Settings, RangeTable)
{
    struct Case {
        int code;
        bool known;
        double min, max;
    };
    const Case cases[] = {
        {0, true, -10, 10}, {7, true, -0.3125, 0.3125}, {14, true, -0.01, 0.01}, {15, false, 0, 0},
        {49, false, 0, 0},  {50, true, 0, 10},          {52, true, 0, 4.095},    {62, true, 0, 0.01},
        {63, false, 0, 0},  {100, true, 0, 20},         {101, true, 4, 20},      {150, true, 1, 5},
        {-1, false, 0, 0},  {102, false, 0, 0},
    };
    for (const Case& c : cases) {
        RangeSpan r = LookupRange(c.code);
        EXPECT_EQ(r.known, c.known) << c.code;
        EXPECT_DOUBLE_EQ(r.minimum, c.min) << c.code;
        EXPECT_DOUBLE_EQ(r.maximum, c.max) << c.code;
    }
    // The total fits unbroken runs of 0 to 14, 50 to 62, 100 to 101, and 150 alone: 15 + 13 + 2 +
    // 1 = 31. An unlisted code yields known false and a span of zeros.
    EXPECT_EQ(RangeCodes().size(), 31u);
}

TEST(Settings, PenTableWrapsEverySixteenChannels)
{
    EXPECT_EQ(PenTable::pen(0).color, 0xFF7F50u);
    EXPECT_EQ(PenTable::pen(15).color, 0xFF1493u);
    EXPECT_EQ(PenTable::pen(16).color, PenTable::pen(0).color);
    for (const PenEntry& p : PenTable::pens()) {
        EXPECT_EQ(p.width, 2);
        EXPECT_EQ(p.style, 0);
    }
}

TEST(Settings, BurstTypeChoosesStartTrigger)
{
    EXPECT_EQ(StartTriggerForBurst(0), 0);
    EXPECT_EQ(StartTriggerForBurst(1), 0);
    EXPECT_EQ(StartTriggerForBurst(2), 1);
    // Types 0 and 1 share trigger 0, after which the trigger is the type less one.
    EXPECT_EQ(StartTriggerForBurst(3), 2);
}
