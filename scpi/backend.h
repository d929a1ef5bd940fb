// What an SCPI instrument needs of the document that holds its board. The
// server binds it to the board's document session; tests bind it to a fake.
// Every call answers the system's result codes (0 success), with the same
// checks, in the same order, as the automation methods of the same name, so
// that a set-up made over SCPI obeys exactly the rules of one made over D-Bus
// or in the window. Channels are 0-based here; SCPI's SOURce<n> is n - 1.
//
// Calls come from the transports' threads; an implementation serialises them
// itself (the session changes a document on one thread at a time).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::scpi {

struct ChannelLevels {
    float amplitude = 0.0f;
    float offset = 0.0f;
    int16_t amplitude_type = 0; // 0 amplitude (peak), 1 Vp-p
    int16_t amplitude_unit = 0; // 0 V (mA on a current range), 1 LSB
    float duty = 50.0f;         // duty ratio (square) or symmetry (triangle), percent
    float phase = 0.0f;         // degrees
};

struct ChannelSweep {
    int16_t type = 0; // by waveform: sine 0..3 (none, frequency, amplitude, offset), square 0..1 (none, duty)
    int16_t times = 1; // sweep length in base periods, 1..10
    float start = 1.0f;
    float stop = 1.0f;
};

// The fields of the device settings dialog.
struct Triggers {
    int16_t clock_type = 0;    // 0 internal, 1 external
    int16_t start_trigger = 0; // 0 software, 1 external rising, 2 external falling
    int16_t stop_trigger = 0;  // 0 after the repeat count, 1 external rising, 2 external falling
    int32_t repeat_times = 0;  // 0: until stopped
};

class Backend {
  public:
    virtual ~Backend() = default;

    // The board this instrument is, as the driver lists it.
    virtual std::string BoardName() = 0; // "DAC000"
    virtual std::string BoardType() = 0; // "AO-1616-SIM"
    // Every board of the driver's device list, names in list order.
    virtual std::vector<std::string> Boards() = 0;
    // Channels the board offers (at most 16); 0 when it cannot be asked.
    virtual int MaxChannels() = 0;
    // Samples one output of the board can hold (the buffer bound of an upload).
    virtual int MaxSamples() = 0;

    // Output of the whole buffer: StartOperation / StopOperation. A board
    // another document plays (a D-Bus client's, a window's, another
    // instrument's) refuses the start with 10006, and `why` says so in the
    // session's language; otherwise `why` stays empty.
    virtual int32_t Start(std::string& why) = 0;
    virtual int32_t Stop() = 0;
    // GetApplicationStatus: bit 0 running, bit 1 waiting for the start trigger.
    virtual int32_t Status(int32_t& status) = 0;

    // SetDeviceSetting / GetDeviceSetting: the channel count in use and the
    // frequency (type 0 frequency, 1 period; unit 0 Hz or sec, 1 kHz or msec).
    virtual int32_t SetDeviceSetting(int16_t channels, float frequency, int16_t frequency_type,
                                     int16_t frequency_unit) = 0;
    virtual int32_t GetDeviceSetting(int16_t& channels, float& frequency, int16_t& frequency_type,
                                     int16_t& frequency_unit) = 0;
    // SetOscilation / GetOscilation: burst type 0 none, 1 auto, 2 trigger
    // rising, 3 trigger falling; waves; stop waves (0, 1) or stop time in s (2, 3).
    virtual int32_t SetBurst(int16_t type, int16_t waves, float stop) = 0;
    virtual int32_t GetBurst(int16_t& type, int16_t& waves, float& stop) = 0;

    // SetChannelSetting / GetChannelSetting.
    virtual int32_t SetLevels(int16_t channel, const ChannelLevels& levels) = 0;
    virtual int32_t GetLevels(int16_t channel, ChannelLevels& levels) = 0;
    // SetWaveType / GetWaveType: 0 sine, 1 constant (DC), 2 triangle, 3 ramp,
    // 4 square, 5 noise, 6 arbitrary.
    virtual int32_t SetWaveform(int16_t channel, int16_t waveform) = 0;
    virtual int32_t GetWaveform(int16_t channel, int16_t& waveform) = 0;
    // SetAoSweep / GetAoSweep.
    virtual int32_t SetSweep(int16_t channel, const ChannelSweep& sweep) = 0;
    virtual int32_t GetSweep(int16_t channel, ChannelSweep& sweep) = 0;
    // Frequency magnification: the channel runs at `magnification` (1..10)
    // times the set-up's frequency. 22000 for a bad channel; 10006 while
    // running; 20009 when the set-up cannot be built.
    virtual int32_t SetMagnification(int16_t channel, int magnification) = 0;
    virtual int32_t GetMagnification(int16_t channel, int& magnification) = 0;

    // The device settings dialog's fields; 10006 while running.
    virtual int32_t SetTriggers(const Triggers& triggers) = 0;
    virtual int32_t GetTriggers(Triggers& triggers) = 0;

    // Basic (0) or Advanced (1) mode; switching to Basic forces its shape
    // (one channel, no burst, no sweep) and answers 27000 when that changed
    // anything. 10006 while running.
    virtual int32_t SetMode(int16_t mode) = 0;
    virtual int16_t Mode() = 0;

    // Arbitrary data of a channel without a file: the points of one period,
    // checked as a data file's are (at least 2 points, at most MaxSamples(),
    // finite, within the channel's range), resampled to the period table as
    // an imported file is. 10002 for unusable points; 22000 for a bad
    // channel; 10006 while running. The channel keeps the data until it is
    // set again; a settings file saved afterwards records it in a data file
    // beside it. The waveform is not changed: SetWaveform(channel, 6) plays it.
    virtual int32_t SetArbitraryPoints(int16_t channel, const std::vector<float>& points) = 0;
    // The path of the channel's data (20012 when it has none).
    virtual int32_t GetArbitraryPath(int16_t channel, std::string& path) = 0;

    // *RST: stops the output and gives the document the default set-up on
    // this board (Advanced mode). 0 or the stop's code.
    virtual int32_t Reset() = 0;

    // Settings and data files, by absolute paths the caller has already
    // confined to the folder it may use: ImportSettingFile, ExportSettingFile
    // (uploaded data is written beside the settings file), SaveDataFile
    // (`all_channels` false: only `channel`).
    virtual int32_t LoadSettings(const std::string& path) = 0;
    virtual int32_t SaveSettings(const std::string& path) = 0;
    virtual int32_t SaveData(const std::string& path, bool all_channels, int16_t channel) = 0;

    // The text of a result code in the session's language (English or
    // Japanese), as the C library's GenGetErrorString gives it.
    virtual std::string ResultText(int32_t code) = 0;
};

} // namespace orvane::scpi
