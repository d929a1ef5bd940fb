// The automation methods as a client sees them: one table of cases (calls,
// the code each answers, what the getters show afterwards), run by every
// runner the same way: directly on the methods, over the bus, through the C
// library. A runner supplies a MethodClient for a fresh document, the folder
// of the case and a way to describe the simulated board; RunCase does the rest
// and answers the mismatches it found (empty when the case holds).
//
// Plain C++ and the standard library only, so that any runner can use it. The
// table is compiled once, in method_cases.cpp (the library
// orvane_method_cases): a runner links it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::testing {

// The 22 methods with the types the interface declares (Arg1 left out: the
// server ignores it on input and answers 0).
class MethodClient {
  public:
    virtual ~MethodClient() = default;
    virtual int32_t OpenApplication(int16_t open_mode, const std::string& device_name) = 0;
    virtual int32_t CloseApplication() = 0;
    virtual int32_t StartOperation() = 0;
    virtual int32_t StopOperation() = 0;
    virtual int32_t GetApplicationStatus(int32_t& status) = 0;
    virtual int32_t ExportSettingFile(const std::string& file_path) = 0;
    virtual int32_t ImportSettingFile(const std::string& file_path) = 0;
    virtual int32_t SaveDataFile(const std::string& file_path, int16_t param1, int16_t param2) = 0;
    virtual int32_t SetDeviceName(const std::string& device_name) = 0;
    virtual int32_t GetDeviceName(std::string& device_name) = 0;
    virtual int32_t SetDeviceSetting(int16_t ao_channels, float frequency, int16_t frequency_type,
                                     int16_t frequency_unit) = 0;
    virtual int32_t GetDeviceSetting(int16_t& ao_channels, float& frequency, int16_t& frequency_type,
                                     int16_t& frequency_unit) = 0;
    virtual int32_t SetOscilation(int16_t type, int16_t start, float stop) = 0;
    virtual int32_t GetOscilation(int16_t& type, int16_t& start, float& stop) = 0;
    virtual int32_t SetChannelSetting(int16_t channel, float amplitude, float offset, int16_t amplitude_type,
                                      int16_t amplitude_unit, float duty, float phase) = 0;
    virtual int32_t GetChannelSetting(int16_t channel, float& amplitude, float& offset,
                                      int16_t& amplitude_type, int16_t& amplitude_unit, float& duty,
                                      float& phase) = 0;
    virtual int32_t SetWaveType(int16_t channel, int16_t wave_type) = 0;
    virtual int32_t GetWaveType(int16_t channel, int16_t& wave_type) = 0;
    virtual int32_t SetArbitraryDataFile(int16_t channel, const std::string& file_path) = 0;
    virtual int32_t GetArbitraryDataFile(int16_t channel, std::string& file_path) = 0;
    virtual int32_t SetAoSweep(int16_t channel, int16_t sweep_type, int16_t sweep_times, float sweep_start,
                               float sweep_stop) = 0;
    virtual int32_t GetAoSweep(int16_t channel, int16_t& sweep_type, int16_t& sweep_times, float& sweep_start,
                               float& sweep_stop) = 0;
};

enum class M {
    kOpen,
    kClose,
    kStart,
    kStop,
    kStatus,
    kExport,
    kImport,
    kSaveData,
    kSetName,
    kGetName,
    kSetDevice,
    kGetDevice,
    kSetOscillation,
    kGetOscillation,
    kSetChannel,
    kGetChannel,
    kSetWave,
    kGetWave,
    kSetDataFile,
    kGetDataFile,
    kSetSweep,
    kGetSweep,
};

// One call. Numeric inputs in the order of the method's inputs; for a getter,
// `in` holds the channel (when it takes one) and `out` the numeric outputs
// expected (not checked when empty). "{dir}" in texts is the case's folder.
struct Call {
    M method;
    std::vector<double> in;
    std::string text;
    int32_t code = 0;
    std::vector<double> out;
    std::string out_text;
    bool unchanged = false; // every getter answers the same after the call
};

// The simulated board as the driver's configuration file describes it.
inline constexpr const char* kTwoDevices = "[DAC000]\n[DAC001]\n";

struct MethodCase {
    const char* name;
    std::string board = kTwoDevices;
    std::vector<std::pair<std::string, std::string>> files; // written into the case's folder first
    std::vector<Call> calls;
};

// A settings file of the given mode and frequency with one sine channel.
std::string SettingsFileText(int mode, const char* frequency, int channels = 1, int oscillation_type = 0);

// `text` with every line "key,old" of `key` reading "key,value".
std::string WithValue(std::string text, const std::string& key, const std::string& value);

// Codes, named as the interface documents them.
namespace code {
inline constexpr int32_t kNotOpened = 50, kBadOpenMode = 10000, kStatusFailed = 10001, kFilePath = 10002,
                         kFileType = 10003, kBusy = 10006, kDeviceOpen = 20000, kChannels = 20002,
                         kFrequency = 20003, kFrequencyType = 20004, kFrequencyUnit = 20005,
                         kOscillationType = 20006, kWaves = 20007, kStop = 20008, kBuild = 20009,
                         kNoDataFile = 20012, kChannel = 22000, kAmplitude = 22001, kOffset = 22002,
                         kAmplitudeType = 22003, kAmplitudeUnit = 22004, kDuty = 22005, kPhase = 22006,
                         kWaveType = 22007, kSweepType = 22008, kSweepTimes = 22009, kSweepStart = 22010,
                         kSweepStop = 22011, kProgram = 24001, kEnable = 24002, kStartFailed = 24003,
                         kStopFailed = 24004, kBasic = 27000;
}

// Every case, in the order the runners name them.
const std::vector<MethodCase>& MethodCases();

// Runs one case on a fresh, unopened document. `before_call` runs before every
// call (a runner without an event loop hands on the driver's messages there).
std::vector<std::string> RunCase(MethodClient& client, const MethodCase& c, const std::string& dir,
                                 const std::function<void()>& before_call = {});

} // namespace orvane::testing
