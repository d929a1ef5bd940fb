// A small stand-in for a board's document: keeps the set-up in plain fields
// and answers the codes of the automation methods for the checks the SCPI
// tests reach. Not a second implementation of the rules: only what the
// tables need.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "scpi/backend.h"

namespace orvane::scpi::test {

// Holds one board's state for the links of a test: device-wide values in single fields,
// per-channel ones in channel_list_, with channels counted from 0. Calls that can fail return an
// int32_t code and hand values back through reference parameters. LinksOnThreads drives two links
// to one instrument from separate threads. The inline getters read without mutex_, so name_ and
// boards_ must stay as constructed.
class FakeBackend final : public Backend {
  public:
    FakeBackend(std::string name, std::vector<std::string> boards);

    std::string BoardName() override { return name_; }
    std::string BoardType() override { return "AO-1616-SIM"; }
    std::vector<std::string> Boards() override { return boards_; }
    // Stays above the default channels_ of 1: StoreAndLoadInTheFolder expects -222 for channel 17
    // but 22000 for channel 2.
    int MaxChannels() override { return 16; }
    // BlockBeyondTheBoardsBuffer goes one float past this: 262144 * 4 + 4 = 1048580 bytes.
    int MaxSamples() override { return 262144; }

    int32_t Start(std::string& why) override;
    int32_t Stop() override;
    int32_t Status(int32_t& status) override;
    int32_t SetDeviceSetting(int16_t channels, float frequency, int16_t type, int16_t unit) override;
    int32_t GetDeviceSetting(int16_t& channels, float& frequency, int16_t& type, int16_t& unit) override;
    int32_t SetBurst(int16_t type, int16_t waves, float stop) override;
    int32_t GetBurst(int16_t& type, int16_t& waves, float& stop) override;
    int32_t SetLevels(int16_t channel, const ChannelLevels& levels) override;
    int32_t GetLevels(int16_t channel, ChannelLevels& levels) override;
    int32_t SetWaveform(int16_t channel, int16_t waveform) override;
    int32_t GetWaveform(int16_t channel, int16_t& waveform) override;
    int32_t SetSweep(int16_t channel, const ChannelSweep& sweep) override;
    int32_t GetSweep(int16_t channel, ChannelSweep& sweep) override;
    int32_t SetMagnification(int16_t channel, int magnification) override;
    int32_t GetMagnification(int16_t channel, int& magnification) override;
    int32_t SetTriggers(const Triggers& triggers) override;
    int32_t GetTriggers(Triggers& triggers) override;
    int32_t SetMode(int16_t mode) override;
    int16_t Mode() override;
    int32_t SetArbitraryPoints(int16_t channel, const std::vector<float>& points) override;
    int32_t GetArbitraryPath(int16_t channel, std::string& path) override;
    int32_t Reset() override;
    int32_t LoadSettings(const std::string& path) override;
    int32_t SaveSettings(const std::string& path) override;
    int32_t SaveData(const std::string& path, bool all_channels, int16_t channel) override;
    std::string ResultText(int32_t code) override;

    // What the tests look at besides the SCPI answers.
    std::vector<float> Points(int16_t channel);

  private:
    struct Channel {
        ChannelLevels levels;
        int16_t waveform = 0;
        ChannelSweep sweep;
        int magnification = 1;
        std::vector<float> points;
    };
    void Defaults();
    // Takes no lock itself, and reads a field that setters may change. With channels_ at 1 only
    // channel 0 passes; negative numbers fail too.
    bool ChannelOk(int16_t channel) const { return channel >= 0 && channel < channels_; }
    // Basic mode's shape; true when it changed something.
    bool Coerce();

    std::mutex mutex_;
    std::string name_;
    std::vector<std::string> boards_;
    bool running_ = false;
    int16_t mode_ = 1;
    int16_t channels_ = 1;
    // Tests expect a fresh or reloaded default set-up to answer FREQ? with 1.
    float frequency_ = 1.0f;
    int16_t frequency_type_ = 0, frequency_unit_ = 0;
    int16_t burst_type_ = 0, burst_waves_ = 2, burst_stop_waves_ = 2;
    float burst_stop_time_ = 1.0f;
    Triggers triggers_;
    // Starts empty although channels_ starts at 1. ChannelOk compares with channels_, not with
    // this size, so the list needs at least channels_ entries before it is indexed.
    std::vector<Channel> channel_list_;
};

} // namespace orvane::scpi::test
