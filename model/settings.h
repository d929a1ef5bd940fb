// Generation set-up of one document: device-level fields, channel records and
// the few model operations on them. A set-up is a plain value of a few
// kilobytes: the period tables belong to the output buffer that was built
// from it, and imported arbitrary data is shared, immutable, between copies.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr int kTableLength = 100000;   // points of one PeriodTable
inline constexpr int kBufferSamples = 262144; // capacity of the OutputBuffer
inline constexpr int kMaxChannels = 16;       // records the synthesis can hold
inline constexpr int kPathCapacity = 512;     // bytes of data_filepath, NUL included

using PeriodTable = std::array<float, kTableLength>;

struct ChannelSetting {
    int16_t channel = 0;
    int16_t range = 0;
    int16_t waveform = 0;
    float amplitude = 10.0f;
    int16_t amplitude_type = 0;
    int16_t amplitude_unit = 0;
    float offset = 0.0f;
    float duty = 50.0f;
    float phase = 0.0f;
    int32_t freqrate = 0;
    int16_t sweep = 0;
    int16_t sweep_time = 1;
    float sweep_item1 = 1.0f;
    float sweep_item2 = 1.0f;
    int16_t sweep_unit = 0;
    std::array<char, kPathCapacity> data_filepath{};
    // The samples of an arbitrary waveform as imported (one table's worth,
    // before the build stretches them); null while none was loaded. Never
    // changed in place: a new import replaces the pointer.
    std::shared_ptr<const PeriodTable> arbitrary;

    std::string_view path() const;
    // False (and nothing changed) when the path does not fit in 511 bytes.
    bool set_path(std::string_view p);
};

// The device type and name a set-up stores when no device could be chosen.
inline constexpr char kNoDeviceName[] = "-1";

// GenerationSettings: a set-up, what a settings file holds (the device,
// timing, bursts, triggers and the channel records). Copying copies every
// record; imported data is shared.
class GenerationSettings {
  public:
    GenerationSettings();
    GenerationSettings(const GenerationSettings&) = default;
    GenerationSettings& operator=(const GenerationSettings&) = default;
    GenerationSettings(GenerationSettings&&) = default;
    GenerationSettings& operator=(GenerationSettings&&) = default;
    virtual ~GenerationSettings() = default;

    std::vector<ChannelSetting> channel_list;
    std::string devname;
    std::string devname_name;
    int16_t channels = 1;
    int16_t clock_type = 0;
    float sampling_clock = 1000.0f;
    float min_sampling_clock = 10.0f;
    float max_samples = static_cast<float>(kBufferSamples);
    int32_t repeat_times = 0;
    int16_t start_trigger = 0;
    int16_t stop_trigger = 0;
    int32_t data_num = 1000;
    uint8_t flag_data_num = 0;
    float frequency = 1.0f;
    int16_t frequency_type = 0;
    int16_t frequency_unit = 0;
    float frequency_hz = 1.0f;
    int16_t resolution = 16;
    int16_t oscillation_type = 0;
    int16_t oscillation_wave_num = 2;
    int16_t oscillation_stop_wave_num = 2;
    float oscillation_stop_time = 1.0f;
};

// OutputBuffer: frame-major interleaved samples of a fixed capacity, and the
// period table of every record position as the last build made it (shared
// with the process's table cache and with copies of the buffer).
struct OutputBuffer {
    float wave_count = 1.0f;
    int32_t period_count = 1;
    // False after a build that failed: the samples are not those of the
    // set-up (a base block without its burst, or an older set-up's), and
    // nothing should draw or output them as if they were.
    bool built = true;
    // The buffer holds kBufferSamples samples (the capacity every set-up
    // must fit), but only its used extent is stored: what the last build
    // wrote, and at least every sample the output of its set-up reads. The
    // samples past it are zeros. Read them through Sample() and Length()
    // whenever the settings may ask for more than the extent.
    std::vector<float> samples;
    // False in a copy made without the samples: it holds none, not even the
    // zeros past the extent, and no build lays a set-up into it.
    bool samples_copied = true;
    std::array<std::shared_ptr<const PeriodTable>, kMaxChannels> tables;

    // Entry `index` of record `record`'s table; 0 before any build made it.
    float TableEntry(int record, int index) const;
    // Samples the buffer holds, the zeros past the extent included:
    // kBufferSamples, or none in a copy made without them.
    size_t Length() const;
    // Sample `i`: 0 past the stored extent.
    float Sample(size_t i) const { return i < samples.size() ? samples[i] : 0.0f; }
};

// Drops the storage of `samples` when it is far larger than the `needed`
// samples it is about to take (a buffer costs what its set-up uses); the
// samples are lost.
void FitSampleStorage(std::vector<float>& samples, size_t needed);

// Appends `count` channel records with the channel defaults, numbered from
// `number_after` + 1, with the current range of channel 0. Never grows the
// list beyond kMaxChannels records; answers the number actually added.
int AddChannels(int count, int number_after, GenerationSettings& settings);

// Brings the list to `channels` records: grows with AddChannels, shrinks from
// the end. `channels` is bounded to 0..kMaxChannels first.
void ResizeChannelList(GenerationSettings& settings, int channels);

// The channel shape of Basic mode: phase 0, no frequency magnification,
// duty 50, no sweep and sweep_time 1. Every Basic-mode rule forces channel 0
// into it with ForceBasicChannelShape.
bool HasBasicChannelShape(const ChannelSetting& channel);
void ForceBasicChannelShape(ChannelSetting& channel);

// Forces the Basic-mode shape (one channel, no burst, software start, channel
// 0 in the Basic channel shape): result::kOk when nothing changed, else
// result::kBasicNotice (27000).
int CoerceToBasic(GenerationSettings& settings);

// Range lookup: span of a range code. False (and 0, 0) for an unknown code.
struct RangeSpan {
    bool known = false;
    double maximum = 0.0;
    double minimum = 0.0;
};
RangeSpan LookupRange(int code);
// The value the board really outputs for `value` on a range of `span` at
// `resolution` bits: the nearest of its codes (one LSB is the span divided by
// 2^resolution, code 0 the range minimum), held to the codes that exist.
double DacCodeValue(double value, const RangeSpan& span, int resolution);
// Every known range code, in table order (0..14, 50..62, 100, 101, 150).
const std::vector<int>& RangeCodes();

// Channel pen table for drawing; channel k uses entry k % 16.
struct PenEntry {
    uint32_t color; // 0x00BBGGRR
    int16_t width;
    int16_t style; // 0 solid
};
struct PenTable {
    static const std::array<PenEntry, 16>& pens();
    static const PenEntry& pen(int channel) { return pens()[static_cast<unsigned>(channel) % 16u]; }
};

// Enumerations of the model.
enum Waveform : int16_t { kSine = 0, kConstant, kTriangle, kRamp, kSquare, kNoise, kArbitrary };
enum OscillationType : int16_t { kNoBurst = 0, kAutoBurst, kTriggerBurstRising, kTriggerBurstFalling };

// Burst invariant: the burst type decides the start trigger.
int16_t StartTriggerForBurst(int oscillation_type);

// The burst's stop as the clients read it: the stop wave count without a
// burst and for an auto burst, the stop time for a trigger burst. False for
// a burst type that is none of these (`stop` unchanged).
bool BurstStopOf(const GenerationSettings& s, float& stop);

} // namespace orvane
