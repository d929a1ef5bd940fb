// The timing solver and the output buffer: listed cases, bursts, the bounds
// of unchecked set-ups, and the parallel build against the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "synthesis/synthesis.h"
#include "tests/synthesis/reference.h"

namespace orvane {
namespace {

class BuildTest : public ::testing::Test {
  protected:
    void TearDown() override
    {
        SetSynthesisVectorised(true);
        SetSynthesisThreads(0);
    }
    // Entry `i` of record `c`'s table as the last build made it.
    float T(int c, int i) const { return out->TableEntry(c, i); }
    GenerationSettings s;
    std::unique_ptr<OutputBuffer> out = std::make_unique<OutputBuffer>();
};

std::shared_ptr<const PeriodTable> Shared(const PeriodTable& t)
{
    return std::make_shared<const PeriodTable>(t);
}

// The build's own tables, by record, as the plain reference reads them.
std::vector<std::vector<float>> OwnTables(const GenerationSettings& d, const OutputBuffer& out)
{
    std::vector<std::vector<float>> own;
    for (size_t c = 0; c < d.channel_list.size(); ++c)
        own.emplace_back(out.tables[c]->begin(), out.tables[c]->end());
    return own;
}

// The whole buffer: the stored extent, then its zeros up to the capacity.
std::vector<float> Held(const OutputBuffer& out)
{
    std::vector<float> all(out.samples);
    all.resize(out.Length(), 0.0f);
    return all;
}

void SetChannels(GenerationSettings& s, int n)
{
    ResizeChannelList(s, n);
    s.channels = static_cast<int16_t>(n);
}

TEST_F(BuildTest, SolveTimingCases)
{
    struct Case {
        float frequency;
        int16_t type, unit;
        int32_t data_num; // expected automatic count
        float clock;      // expected clock, 0 when the solve fails
        float hz;
    };
    const Case cases[] = {
        {1.0f, 0, 0, 1000, 1000.0f, 1.0f},      {800.0f, 0, 0, 25, 50.0f, 800.0f},
        {800.1f, 0, 0, 10, 124.98438f, 800.1f}, {10.0f, 0, 1, 10, 10.0f, 10000.0f}, // 10 kHz
        {10.0f, 1, 0, 1000, 10000.0f, 0.1f},                                        // 10 s period
        {2.5f, 1, 1, 50, 50.0f, 400.0f},        // 2.5 ms: 400 Hz is not above 400
        {10000.1f, 0, 0, 1000, 0.0f, 10000.1f}, // too fast: data_num untouched
        {0.09f, 0, 0, 1000, 0.0f, 0.09f},       {NAN, 0, 0, 1000, 0.0f, NAN},
    };
    for (const Case& c : cases) {
        GenerationSettings d;
        d.frequency = c.frequency;
        d.frequency_type = c.type;
        d.frequency_unit = c.unit;
        const TimingResult r = SolveTiming(d, 1);
        EXPECT_EQ(r.ok, c.clock != 0.0f) << c.frequency;
        if (std::isnan(c.hz))
            EXPECT_TRUE(std::isnan(d.frequency_hz));
        else
            EXPECT_FLOAT_EQ(d.frequency_hz, c.hz) << c.frequency;
        if (r.ok) {
            EXPECT_EQ(d.data_num, c.data_num) << c.frequency;
            EXPECT_FLOAT_EQ(d.sampling_clock, c.clock) << c.frequency;
        } else {
            EXPECT_FLOAT_EQ(d.sampling_clock, 1000.0f);
        }
    }
}

TEST_F(BuildTest, SolveTimingLimits)
{
    // The user's count is kept; the clock follows the period count.
    s.flag_data_num = 1;
    s.data_num = 50;
    ASSERT_TRUE(SolveTiming(s, 6).ok);
    EXPECT_EQ(s.data_num, 50);
    EXPECT_FLOAT_EQ(s.sampling_clock, 120000.0f);
    // Clock above one second, and below the device's minimum.
    EXPECT_FALSE(SolveTiming(s, 60).ok);
    s.min_sampling_clock = 20000.0f;
    s.data_num = 100;
    EXPECT_FALSE(SolveTiming(s, 1).ok);

    // 16 channels, 1000 samples, auto burst 10 + 10 exceed the memory.
    GenerationSettings big;
    SetChannels(big, 16);
    big.oscillation_type = kAutoBurst;
    big.oscillation_wave_num = 10;
    big.oscillation_stop_wave_num = 10;
    TimingResult r = SolveTiming(big, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_FLOAT_EQ(r.wave_count, 20.0f);
    big.oscillation_stop_wave_num = 6; // 16 * 1000 * 16 = 256000 fits
    EXPECT_TRUE(SolveTiming(big, 1).ok);
    big.max_samples = 255999.9f;
    EXPECT_FALSE(SolveTiming(big, 1).ok);

    // Trigger burst: W = f * stop time + waves.
    GenerationSettings trig;
    trig.frequency = 100.0f;
    trig.oscillation_type = kTriggerBurstRising;
    trig.oscillation_stop_time = 0.5f;
    trig.oscillation_wave_num = 3;
    r = SolveTiming(trig, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_FLOAT_EQ(r.wave_count, 53.0f);
}

TEST_F(BuildTest, ChannelCountsTheBufferCannotHoldAreRefusedUntouched)
{
    ASSERT_TRUE(SolveTiming(s, 1).ok);
    ASSERT_TRUE(BuildOutput(s, *out));
    const GenerationSettings before = s;
    const std::vector<float> samples = out->samples;
    const uint32_t noise = NoiseState();
    for (int channels : {0, -3, 2, 17, 300}) {
        s.channels = static_cast<int16_t>(channels); // one record in the list
        s.frequency = 50.0f;
        EXPECT_FALSE(SolveTiming(s, 1).ok) << channels;
        EXPECT_FALSE(BuildOutput(s, *out)) << channels;
        EXPECT_FLOAT_EQ(s.frequency_hz, before.frequency_hz);
        EXPECT_EQ(s.data_num, before.data_num);
        EXPECT_EQ(out->samples, samples);
        EXPECT_EQ(NoiseState(), noise);
    }
    // A base block past the buffer, or no samples at all.
    s = before;
    SetChannels(s, 16);
    s.flag_data_num = 1;
    for (int data_num : {16385, 0, -1}) {
        s.data_num = data_num;
        EXPECT_FALSE(BuildOutput(s, *out)) << data_num;
    }
    s.data_num = 16384; // exactly the buffer
    EXPECT_TRUE(BuildOutput(s, *out));
    EXPECT_TRUE(out->built);
}

TEST_F(BuildTest, DefaultSetUp)
{
    ASSERT_TRUE(SolveTiming(s, 1).ok);
    out->samples.assign(kBufferSamples, 7.0f); // what an earlier build left
    ASSERT_TRUE(BuildOutput(s, *out));
    EXPECT_EQ(out->period_count, 1);
    EXPECT_FLOAT_EQ(out->wave_count, 1.0f);
    EXPECT_FLOAT_EQ(s.sampling_clock, 1000.0f);
    for (int j = 0; j < 1000; ++j)
        ASSERT_EQ(out->samples[j], T(0, 100 * j)) << j;
    const std::vector<float> held = Held(*out);
    EXPECT_TRUE(std::all_of(held.begin() + 1000, held.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(BuildTest, RatesFollowFreqrateAndSweepTimes)
{
    SetChannels(s, 3);
    s.channel_list[0].sweep = 2;
    s.channel_list[0].sweep_time = 3;
    s.channel_list[1].sweep = 3;
    s.channel_list[1].sweep_time = 2;
    s.channel_list[2].freqrate = 1;
    ASSERT_TRUE(BuildOutput(s, *out));
    EXPECT_EQ(out->period_count, 6);
    // Reads per block: 2, 3 and 2 * 6; frame 500 is half a block.
    const int m[] = {2, 3, 12};
    for (int c = 0; c < 3; ++c) {
        for (int j : {0, 1, 250, 500, 999}) {
            const int index = static_cast<int>(static_cast<int64_t>(j * 100.0f * m[c]) % 100000);
            EXPECT_EQ(out->samples[c + 3 * j], T(c, index)) << c << " " << j;
        }
    }
    // Records past `channels` still get tables but no samples; their sweeps
    // do not count.
    SetChannels(s, 4);
    s.channels = 2;
    s.channel_list[2].sweep = 2;
    s.channel_list[2].sweep_time = 5;
    s.channel_list[3].waveform = kConstant;
    s.channel_list[3].offset = 3.0f;
    ASSERT_TRUE(BuildOutput(s, *out));
    EXPECT_EQ(out->period_count, 6);
    EXPECT_EQ(T(3, 99999), 3.0f);
    EXPECT_EQ(out->Sample(2000), 0.0f);
}

TEST_F(BuildTest, AutoBurstStartsWithThePause)
{
    SetChannels(s, 2);
    s.channel_list[1].waveform = kRamp;
    s.channel_list[1].phase = 45.0f;
    s.oscillation_type = kAutoBurst;
    ASSERT_TRUE(SolveTiming(s, 1).ok);
    ASSERT_TRUE(BuildOutput(s, *out));
    EXPECT_FLOAT_EQ(out->wave_count, 4.0f);
    const int block = 2 * 1000;
    GenerationSettings plain = s;
    plain.oscillation_type = kNoBurst;
    auto base = std::make_unique<OutputBuffer>();
    ASSERT_TRUE(BuildOutput(plain, *base));
    for (int i = 0; i < 2 * block; ++i)
        ASSERT_EQ(out->samples[i], base->samples[i % 2]) << i;
    for (int i = 0; i < 2 * block; ++i)
        ASSERT_EQ(out->samples[2 * block + i], base->samples[i % block]) << i;
    const std::vector<float> held = Held(*out);
    EXPECT_TRUE(std::all_of(held.begin() + 4 * block, held.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(BuildTest, TriggerBurstHoldsForTheStopTime)
{
    s.frequency = 100.0f;
    s.oscillation_type = kTriggerBurstFalling;
    s.oscillation_stop_time = 0.5f;
    s.oscillation_wave_num = 3;
    s.channel_list[0].phase = 90.0f;
    ASSERT_TRUE(SolveTiming(s, 1).ok);
    ASSERT_EQ(s.data_num, 100);
    ASSERT_TRUE(BuildOutput(s, *out));
    EXPECT_FLOAT_EQ(out->wave_count, 53.0f);
    const float first = T(0, 0);
    EXPECT_FLOAT_EQ(first, 10.0f);
    EXPECT_TRUE(
        std::all_of(out->samples.begin(), out->samples.begin() + 5000, [&](float v) { return v == first; }));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(out->samples[5000 + i], T(0, (1000 * (i % 100)) % 100000)) << i;
    EXPECT_EQ(out->Sample(5300), 0.0f);

    // A pause that is not whole frames: the hold covers ceil(S) frames and
    // the waves start at trunc(S).
    s.oscillation_stop_time = 0.5055f; // S close to 5055
    ASSERT_TRUE(BuildOutput(s, *out));
    const float S = 100.0f * s.frequency_hz * s.oscillation_stop_time;
    const int start = static_cast<int>(S);
    EXPECT_EQ(out->samples[start], T(0, 0));
    EXPECT_EQ(out->samples[start + 1], T(0, 1000));
}

TEST_F(BuildTest, BurstTooLongKeepsTheBaseBlock)
{
    SetChannels(s, 16);
    s.oscillation_type = kAutoBurst;
    s.oscillation_wave_num = 10;
    s.oscillation_stop_wave_num = 10;
    EXPECT_FALSE(BuildOutput(s, *out));
    EXPECT_FALSE(out->built); // nothing to draw or output as this set-up
    EXPECT_FLOAT_EQ(out->wave_count, 20.0f);
    GenerationSettings plain = s;
    plain.oscillation_type = kNoBurst;
    auto base = std::make_unique<OutputBuffer>();
    ASSERT_TRUE(BuildOutput(plain, *base));
    EXPECT_TRUE(std::equal(base->samples.begin(), base->samples.begin() + 16000, out->samples.begin()));
}

// The buffer stores its used extent: what the build writes and every frame
// the board, the data file and the graph read (data_num x wave_count, a last
// partial one included), never more than the capacity; storage far larger
// than that is given back. A copy made without the samples is refused.
TEST_F(BuildTest, SamplesStoreTheUsedExtent)
{
    const struct {
        const char* name;
        int channels;
        int16_t type;
        int16_t waves, stop;
        float frequency, stop_time;
        bool ok;
        int64_t extent; // 0: only the bounds are checked
    } cases[] = {
        {"default", 1, kNoBurst, 2, 2, 1.0f, 1.0f, true, 1000},
        {"16 channels", 16, kNoBurst, 2, 2, 1.0f, 1.0f, true, 16000},
        {"auto burst", 2, kAutoBurst, 2, 2, 1.0f, 1.0f, true, 8000},
        {"auto burst without waves", 2, kAutoBurst, 0, 3, 1.0f, 1.0f, true, 6000},
        {"trigger burst", 1, kTriggerBurstFalling, 3, 0, 100.0f, 0.5f, true, 5300},
        {"trigger burst, no pause", 3, kTriggerBurstRising, 4, 0, 10.0f, 0.0f, true, 0},
        {"trigger burst, partial frames", 2, kTriggerBurstRising, 3, 0, 100.0f, 0.5055f, true, 0},
        {"trigger burst, partial frames 2", 5, kTriggerBurstFalling, 2, 0, 3.0f, 0.7f, true, 0},
        {"trigger burst, 1/3 s", 1, kTriggerBurstRising, 1, 0, 1.0f, 1.3333f, true, 0},
        {"burst past the buffer", 16, kAutoBurst, 10, 10, 1.0f, 1.0f, false, 16000},
    };
    for (const auto& c : cases) {
        GenerationSettings d;
        SetChannels(d, c.channels);
        d.oscillation_type = c.type;
        d.oscillation_wave_num = c.waves;
        d.oscillation_stop_wave_num = c.stop;
        d.oscillation_stop_time = c.stop_time;
        d.frequency = c.frequency;
        SolveTiming(d, 1);
        // After a larger set-up than any of these.
        out->samples.assign(kBufferSamples, 5.0f);
        ASSERT_EQ(BuildOutput(d, *out), c.ok) << c.name;
        const size_t size = out->samples.size();
        if (c.extent > 0) {
            EXPECT_EQ(size, static_cast<size_t>(c.extent)) << c.name;
        }
        if (c.ok) {
            const double frames =
                std::ceil(static_cast<double>(static_cast<float>(d.data_num) * out->wave_count));
            EXPECT_GE(static_cast<double>(size), frames * c.channels) << c.name;
        }
        EXPECT_LE(size, static_cast<size_t>(kBufferSamples)) << c.name;
        EXPECT_LE(out->samples.capacity(), 2 * size) << c.name;
        EXPECT_EQ(out->Length(), static_cast<size_t>(kBufferSamples));
    }

    OutputBuffer copy = *out;
    copy.samples.clear();
    copy.samples_copied = false;
    EXPECT_FALSE(BuildOutput(s, copy));
    EXPECT_TRUE(copy.samples.empty());
    EXPECT_EQ(copy.Length(), 0u);
}

// A set-up whose samples are not numbers is no output data: refused in
// every layout, on every path (plain, vector, threads), burst or not.
TEST_F(BuildTest, SamplesThatAreNotFiniteFailTheBuild)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        int16_t waveform;
        float ChannelSetting::*field;
        float value;
    } cases[] = {
        {"sine amplitude nan", kSine, &ChannelSetting::amplitude, nan},
        {"sine amplitude inf", kSine, &ChannelSetting::amplitude, inf},
        {"sine phase nan", kSine, &ChannelSetting::phase, nan},
        {"constant offset -inf", kConstant, &ChannelSetting::offset, -inf},
        {"triangle duty nan", kTriangle, &ChannelSetting::duty, nan},
        {"square amplitude inf", kSquare, &ChannelSetting::amplitude, inf},
        {"ramp offset nan", kRamp, &ChannelSetting::offset, nan},
        {"noise amplitude nan", kNoise, &ChannelSetting::amplitude, nan},
    };
    for (const auto& c : cases) {
        for (const int16_t burst : {kNoBurst, kAutoBurst}) {
            for (const int threads : {1, 0}) {
                SetSynthesisThreads(threads);
                GenerationSettings d;
                SetChannels(d, 3);
                d.oscillation_type = burst;
                d.channel_list[1].waveform = c.waveform;
                d.channel_list[1].*c.field = c.value;
                EXPECT_FALSE(BuildOutput(d, *out))
                    << c.name << ", burst " << burst << ", threads " << threads;
                EXPECT_FLOAT_EQ(out->wave_count, 1.0f) << c.name;
            }
        }
    }
    // The check sees every frame: a table that is finite but for the entry
    // the last frame reads.
    GenerationSettings d;
    d.channel_list[0].waveform = kArbitrary;
    ASSERT_TRUE(BuildOutput(d, *out));
    auto data = std::make_unique<PeriodTable>();
    data->fill(1.0f);
    (*data)[999 * 100] = nan;
    d.channel_list[0].arbitrary = Shared(*data);
    EXPECT_FALSE(BuildOutput(d, *out));
    (*data)[999 * 100 + 1] = nan; // a point no frame reads
    (*data)[999 * 100] = 1.0f;
    d.channel_list[0].arbitrary = Shared(*data);
    EXPECT_TRUE(BuildOutput(d, *out));
}

// Unchecked counts from a settings file: every write stays in the buffer and
// every table index in the table (a fresh buffer stores exactly its used
// extent, so the sanitizer build sees any write past it).
TEST_F(BuildTest, UncheckedCountsStayInsideTheBuffer)
{
    struct Case {
        int16_t type, waves, stop;
        float stop_time, frequency;
        int32_t freqrate;
        bool ok;
    };
    const Case cases[] = {
        {kAutoBurst, -50, 300, 1.0f, 1.0f, 0, true}, // pause past the end
        {kAutoBurst, 300, -50, 1.0f, 1.0f, 0, true}, // waves before the start
        {kAutoBurst, 0, 262, 1.0f, 1.0f, 0, true},
        {kTriggerBurstRising, 0, 0, 262.1f, 1.0f, 0, true},     // hold of 262100.x frames
        {kTriggerBurstRising, -5, 0, 262.1441f, 1.0f, 0, true}, // hold of ceil(S) > 262144
        {kTriggerBurstRising, 2, 0, -3.0f, 1.0f, 0, true},      // negative pause
        {kTriggerBurstRising, 2, 0, NAN, 1.0f, 0, false},
        {kNoBurst, 0, 0, 1.0f, 1.0f, -7, true},         // negative reads per block
        {kNoBurst, 0, 0, 1.0f, 1.0f, 2147483647, true}, // freqrate + 1 past 32 bits
        {kNoBurst, 0, 0, 1.0f, 1.0f, -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        GenerationSettings d;
        d.oscillation_type = c.type;
        d.oscillation_wave_num = c.waves;
        d.oscillation_stop_wave_num = c.stop;
        d.oscillation_stop_time = c.stop_time;
        d.frequency_hz = c.frequency;
        d.channel_list[0].freqrate = c.freqrate;
        d.channel_list[0].waveform = kRamp;
        out = std::make_unique<OutputBuffer>();
        EXPECT_EQ(BuildOutput(d, *out), c.ok)
            << c.type << " " << c.waves << " " << c.stop << " " << c.freqrate;
        ASSERT_LE(out->samples.size(), static_cast<size_t>(kBufferSamples));
        ASSERT_EQ(out->Length(), static_cast<size_t>(kBufferSamples));
        if (c.type == kNoBurst) {
            const float q = 999.0f * 100000.0f / 1000.0f;
            const double p = std::trunc(static_cast<double>(q * static_cast<float>(int64_t{c.freqrate} + 1)));
            double index = std::fmod(p, 100000.0);
            if (index < 0)
                index += 100000.0;
            EXPECT_EQ(out->samples[999], T(0, static_cast<int>(index))) << c.freqrate;
        }
    }
    // Sweep times whose least common multiple does not fit in 32 bits.
    GenerationSettings d;
    SetChannels(d, 6);
    const int16_t primes[] = {32749, 32719, 32717, 32713, 32707, 32693};
    for (int c = 0; c < 6; ++c) {
        d.channel_list[c].sweep = 2;
        d.channel_list[c].sweep_time = primes[c];
    }
    EXPECT_FALSE(BuildOutput(d, *out));
    d.channels = 2; // 32749 * 32719 fits
    EXPECT_TRUE(BuildOutput(d, *out));
    EXPECT_EQ(out->period_count, 32749 * 32719);
}

// A set-up with every kind of channel.
GenerationSettings Mixed(int burst)
{
    GenerationSettings d;
    SetChannels(d, 16);
    for (int c = 0; c < 16; ++c) {
        ChannelSetting& ch = d.channel_list[c];
        ch.waveform = static_cast<int16_t>(c % 6);
        ch.freqrate = c % 4;
        ch.phase = 17.0f * c - 100.0f;
        ch.duty = 20.0f + 3.0f * c;
        ch.amplitude = 1.0f + c * 0.5f;
    }
    d.channel_list[0].sweep = 1;
    d.channel_list[0].sweep_time = 4;
    d.channel_list[0].sweep_item1 = 1.0f;
    d.channel_list[0].sweep_item2 = 50.0f;
    d.channel_list[6].sweep = 2;
    d.channel_list[6].sweep_time = 3;
    d.channel_list[4].sweep = 1;
    d.channel_list[4].sweep_time = 5;
    d.channel_list[4].sweep_item1 = 5.0f;
    d.channel_list[4].sweep_item2 = 95.0f;
    d.channel_list[12].sweep = 3;
    d.channel_list[12].sweep_time = 2;
    d.frequency = 30.0f;
    if (burst) {
        d.oscillation_type = kAutoBurst;
        d.oscillation_wave_num = 5;
        d.oscillation_stop_wave_num = 5;
    }
    return d;
}

TEST_F(BuildTest, ParallelVectorBuildAgreesWithThePlainOne)
{
    for (int burst : {0, 1}) {
        GenerationSettings d = Mixed(burst);
        ASSERT_TRUE(SolveTiming(d, 1).ok);
        const uint32_t start = NoiseState();

        // The plain path: reference tables, reference block.
        std::vector<std::vector<float>> ref_tables;
        reference::Noise noise{start};
        for (const ChannelSetting& ch : d.channel_list)
            ref_tables.push_back(reference::Table(ch, d.resolution, d.frequency_hz, noise));

        SetSynthesisThreads(8);
        ASSERT_TRUE(BuildOutput(d, *out));
        EXPECT_EQ(out->period_count, 60);
        EXPECT_EQ(NoiseState(), noise.state);
        for (int c = 0; c < 16; ++c) {
            const ChannelSetting& ch = d.channel_list[c];
            const float scale = 1.0f + std::fabs(ch.amplitude);
            for (int i = 0; i < kTableLength; ++i) {
                const float diff = std::fabs(T(c, i) - ref_tables[c][i]);
                if (ch.waveform == kSine ? diff > 2.0f * scale * 1.2e-7f : diff != 0.0f) {
                    ADD_FAILURE() << "channel " << c << " entry " << i << ": " << T(c, i) << " vs "
                                  << ref_tables[c][i];
                    break;
                }
            }
        }
        // Indices are exact: the block from the build's own tables is the same.
        const std::vector<std::vector<float>> own = OwnTables(d, *out);
        const std::vector<float> block = reference::Block(d, own, out->period_count);
        const int b = d.channels * d.data_num;
        if (!burst) {
            EXPECT_EQ(Held(*out), block);
        } else {
            EXPECT_TRUE(std::equal(block.begin(), block.begin() + b, out->samples.begin() + 5 * b));
        }
    }
}

TEST_F(BuildTest, ThreadCountsAndVectorsGiveTheSameBuffer)
{
    GenerationSettings d = Mixed(1);
    ASSERT_TRUE(SolveTiming(d, 1).ok);
    const auto noise_tables =
        static_cast<uint64_t>(std::count_if(d.channel_list.begin(), d.channel_list.end(),
                                            [](const ChannelSetting& ch) { return ch.waveform == kNoise; }));
    ASSERT_EQ(noise_tables, 2u);
    std::vector<std::vector<float>> buffers;
    std::vector<uint32_t> states;
    struct Mode {
        int threads;
        bool vectors;
    };
    const Mode modes[] = {{1, true}, {3, true}, {16, true}, {1, false}, {5, false}};
    for (const Mode& m : modes) {
        SetSynthesisThreads(m.threads);
        SetSynthesisVectorised(m.vectors);
        GenerationSettings copy = d;
        ASSERT_TRUE(BuildOutput(copy, *out));
        buffers.push_back(out->samples);
        states.push_back(NoiseState());
    }
    // Noise channels differ from build to build; all others agree.
    for (size_t k = 1; k < buffers.size(); ++k) {
        int compared = 0;
        for (int i = 0; i < kBufferSamples; ++i) {
            const int c = i % 16;
            if (i >= 16 * d.data_num * 10 || d.channel_list[c].waveform == kNoise)
                continue;
            ++compared;
            if (std::fabs(buffers[k][i] - buffers[0][i]) > 2.0f * 1.2e-7f * 10.0f) {
                ADD_FAILURE() << "mode " << k << " sample " << i;
                break;
            }
        }
        EXPECT_GT(compared, 0);
        EXPECT_EQ(states[k], NoiseAdvance(states[k - 1], noise_tables * kNoiseDrawsPerTable));
    }
}

// The buffer reads each channel either right after its table is filled or in
// its own pass (many frames, tables in many pieces); both must give the plain
// block, also for records past the channels and tables left as they are.
TEST_F(BuildTest, BlockAgreesWithTheTablesForEveryLayout)
{
    struct Case {
        int records;
        int channels;
        int data_num;
        int threads;
    };
    const Case cases[] = {{16, 16, 1000, 1}, {16, 16, 1000, 2}, {16, 16, 1000, 16}, {4, 3, 30000, 3},
                          {2, 2, 100000, 8}, {5, 1, 262144, 4}, {7, 7, 777, 5},     {16, 4, 60000, 16}};
    for (const Case& k : cases) {
        GenerationSettings d;
        ResizeChannelList(d, k.records);
        d.channels = static_cast<int16_t>(k.channels);
        d.frequency = 0.1f;
        d.flag_data_num = 1;
        d.data_num = k.data_num;
        // What the positions' tables held before: kept by waveform 9, the
        // start of an arbitrary record without data.
        auto before = std::make_unique<PeriodTable>();
        for (int i = 0; i < kTableLength; ++i)
            (*before)[i] = static_cast<float>(i % 977) * 0.01f;
        const auto earlier = Shared(*before);
        out->tables.fill(nullptr);
        for (int c = 0; c < k.records; ++c) {
            ChannelSetting& ch = d.channel_list[c];
            const int16_t forms[] = {kNoise, kSine, kArbitrary, 9, kTriangle};
            ch.waveform = forms[c % 5];
            ch.freqrate = c % 3;
            ch.amplitude = 1.0f + c;
            out->tables[c] = earlier;
        }
        d.channel_list[1].sweep = 1;
        d.channel_list[1].sweep_time = 3;
        ASSERT_TRUE(SolveTiming(d, 1).ok) << k.records << "/" << k.data_num;
        out->samples.assign(kBufferSamples, -1.0f); // what an earlier build left
        SetSynthesisThreads(k.threads);
        ASSERT_TRUE(BuildOutput(d, *out));
        EXPECT_EQ(Held(*out), reference::Block(d, OwnTables(d, *out), out->period_count))
            << k.records << " records, " << k.data_num << " frames, " << k.threads << " threads";
    }
}

// Tables are shared by what defines them: another output of the same set-up
// reads the same tables, and an edit of one channel makes only its table anew.
TEST_F(BuildTest, TablesAreSharedByWhatDefinesThem)
{
    SetChannels(s, 3);
    s.channel_list[1].waveform = kSquare;
    s.channel_list[2].waveform = kNoise;
    ASSERT_TRUE(BuildOutput(s, *out));
    auto other = std::make_unique<OutputBuffer>();
    ASSERT_TRUE(BuildOutput(s, *other));
    EXPECT_EQ(other->tables[0], out->tables[0]);
    EXPECT_EQ(other->tables[1], out->tables[1]);
    EXPECT_NE(other->tables[2], out->tables[2]); // noise is drawn anew

    const auto first = out->tables[0];
    s.channel_list[1].duty = 25.0f;
    ASSERT_TRUE(BuildOutput(s, *out));
    EXPECT_EQ(out->tables[0], first);
    EXPECT_NE(out->tables[1], other->tables[1]);
    EXPECT_EQ(T(1, 30000), s.channel_list[1].offset - s.channel_list[1].amplitude);
    // The other output still reads the square it was built with.
    EXPECT_EQ(other->TableEntry(1, 30000), s.channel_list[1].offset + s.channel_list[1].amplitude);
}

TEST_F(BuildTest, TwoBuildsGiveDifferentNoise)
{
    s.channel_list[0].waveform = kNoise;
    ASSERT_TRUE(BuildOutput(s, *out));
    const std::vector<float> first = out->samples;
    ASSERT_TRUE(BuildOutput(s, *out));
    EXPECT_NE(first, out->samples);
}

} // namespace
} // namespace orvane
