// The SCPI layer on any bytes, in any split: the framer with its block
// reader, the parser and the command table. No crash, no sanitizer report,
// and the bounds hold: answers waiting stay within their bound and end in
// whole response messages, the error queue within its capacity.
//
// Input: one byte of flags, one byte seeding the split, then the stream.
//   flag 1: the transport gives end marks (VXI-11), 2: every piece ends with
//   one, 4: a device clear halfway, 8: the client reads nothing until the end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scpi/instruments.h"

using namespace orvane::scpi;

namespace {

// A board that takes every value and keeps nothing; small, so that blocks
// reach its bound.
class NullBackend final : public Backend {
  public:
    std::string BoardName() override { return "DAC000"; }
    std::string BoardType() override { return "AO-1616-SIM"; }
    std::vector<std::string> Boards() override { return {"DAC000", "DAC001"}; }
    int MaxChannels() override { return 16; }
    int MaxSamples() override { return 64; }
    int32_t Start(std::string&) override { return 0; }
    int32_t Stop() override { return 0; }
    int32_t Status(int32_t& status) override
    {
        status = 1;
        return 0;
    }
    int32_t SetDeviceSetting(int16_t, float, int16_t, int16_t) override { return 0; }
    int32_t GetDeviceSetting(int16_t& channels, float& frequency, int16_t& type, int16_t& unit) override
    {
        channels = 1;
        frequency = 1.0f;
        type = unit = 0;
        return 0;
    }
    int32_t SetBurst(int16_t, int16_t, float) override { return 0; }
    int32_t GetBurst(int16_t& type, int16_t& waves, float& stop) override
    {
        type = 2;
        waves = 2;
        stop = 1.0f;
        return 0;
    }
    int32_t SetLevels(int16_t, const ChannelLevels&) override { return 0; }
    int32_t GetLevels(int16_t, ChannelLevels& levels) override
    {
        levels = ChannelLevels{};
        return 0;
    }
    int32_t SetWaveform(int16_t, int16_t) override { return 0; }
    int32_t GetWaveform(int16_t, int16_t& waveform) override
    {
        waveform = 0;
        return 0;
    }
    int32_t SetSweep(int16_t, const ChannelSweep&) override { return 0; }
    int32_t GetSweep(int16_t, ChannelSweep& sweep) override
    {
        sweep = ChannelSweep{};
        return 0;
    }
    int32_t SetMagnification(int16_t, int) override { return 0; }
    int32_t GetMagnification(int16_t, int& magnification) override
    {
        magnification = 1;
        return 0;
    }
    int32_t SetTriggers(const Triggers&) override { return 0; }
    int32_t GetTriggers(Triggers& triggers) override
    {
        triggers = Triggers{};
        return 0;
    }
    int32_t SetMode(int16_t mode) override { return mode == 0 ? 27000 : 0; }
    int16_t Mode() override { return 1; }
    int32_t SetArbitraryPoints(int16_t, const std::vector<float>& points) override
    {
        return points.size() < 2 ? 10002 : 0;
    }
    int32_t GetArbitraryPath(int16_t, std::string&) override { return 20012; }
    int32_t Reset() override { return 0; }
    // No folder is configured: the file commands never get here.
    int32_t LoadSettings(const std::string&) override { std::abort(); }
    int32_t SaveSettings(const std::string&) override { std::abort(); }
    int32_t SaveData(const std::string&, bool, int16_t) override { std::abort(); }
    std::string ResultText(int32_t code) override { return "code \"" + std::to_string(code) + "\""; }
};

constexpr size_t kOutputBound = 4096;

Instruments& Set()
{
    static std::unique_ptr<Instruments> set = [] {
        Config config;
        config.max_output_bytes = kOutputBound;
        config.firmware = "0";
        return MakeInstruments({std::make_shared<NullBackend>()}, config);
    }();
    return *set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    uint32_t seed = data[1] | 1u;
    std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);

    std::unique_ptr<Link> link = Set().Open(0, "fuzz");
    if (!link)
        std::abort(); // one link at a time: never beyond the session bound
    if (flags & 1)
        link->UseEndMarks();

    std::string answers;
    bool dropped = false, cleared = false;
    size_t fed = 0;
    while (!stream.empty()) {
        seed = seed * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(stream.size(), 1 + (seed >> 16) % 64);
        if (!link->Feed(stream.substr(0, piece), (flags & 2) != 0)) {
            dropped = true;
            break;
        }
        stream.remove_prefix(piece);
        fed += piece;
        if (link->Pending() > kOutputBound)
            std::abort();
        if ((flags & 4) && !cleared && fed >= (size - 2) / 2) {
            // Answers half taken are gone with the rest.
            link->Clear();
            cleared = true;
            answers.clear();
            if (link->Pending() != 0)
                std::abort();
        }
        if (!(flags & 8)) {
            bool end = false;
            answers += link->Take(1 + (seed >> 8) % 256, &end);
        }
    }
    if (dropped)
        return 0;
    answers += link->Take(SIZE_MAX);
    if (!answers.empty() && answers.back() != '\n')
        std::abort();

    // Whatever came before, a clear leaves a link that answers.
    link->Clear();
    if (!link->Feed("\nSYST:ERR:COUN?\n", true))
        std::abort();
    const std::string count = link->Take(SIZE_MAX);
    const int n = std::atoi(count.c_str());
    if (count.empty() || count.back() != '\n' || n < 0 || n > 32)
        std::abort();
    return 0;
}
