// The 22 automation methods over one document's records, without Qt or a bus:
// every check in the order the interface documents, with its result code. The
// D-Bus adaptor, the tests and the benchmarks all call this one class.
#pragma once

#include <cstdint>
#include <string>

#include "model/document.h"

namespace orvane {

class CDac;

namespace automation {

// What the methods need from the window that shows the document.
class MethodHost {
  public:
    virtual ~MethodHost() = default;
    virtual DocumentRecords& Records() = 0;
    virtual CDac& Device() = 0;
    // A document update with no request: the panels, the waveform buttons and the
    // graph show the records (and the panel of records.mode) before this returns.
    virtual void UpdateViews() = 0;
    // Sets request_code, runs one synchronous document update with every message
    // box suppressed, resets request_code to 0 and answers request_result.
    virtual int32_t RunRequest(Request request) = 0;
    // The initial update of every view (the panels re-initialise themselves).
    virtual void InitialUpdate() = 0;
    // Shows the child window, then the main window by open_mode: 0 minimized,
    // 1 normal, 2 maximized. False (nothing shown) for any other mode.
    virtual bool ShowWindow(int16_t open_mode) = 0;
    virtual void HideWindow() = 0;
    // The document's path; its title becomes the file's name.
    virtual void SetPath(const std::string& path) = 0;
};

class Methods {
  public:
    explicit Methods(MethodHost& host) : host_(host) {}

    int32_t OpenApplication(int16_t open_mode, const std::string& device_name);
    int32_t CloseApplication();
    int32_t StartOperation();
    int32_t StopOperation();
    int32_t GetApplicationStatus(int32_t& status);
    int32_t ExportSettingFile(const std::string& file_path);
    int32_t ImportSettingFile(const std::string& file_path);
    int32_t SaveDataFile(const std::string& file_path, int16_t param1, int16_t param2);
    int32_t SetDeviceName(const std::string& device_name);
    int32_t GetDeviceName(std::string& device_name);
    int32_t SetDeviceSetting(int16_t ao_channels, float frequency, int16_t frequency_type,
                             int16_t frequency_unit);
    int32_t GetDeviceSetting(int16_t& ao_channels, float& frequency, int16_t& frequency_type,
                             int16_t& frequency_unit);
    int32_t SetOscilation(int16_t type, int16_t start, float stop);
    int32_t GetOscilation(int16_t& type, int16_t& start, float& stop);
    int32_t SetChannelSetting(int16_t channel, float amplitude, float offset, int16_t amplitude_type,
                              int16_t amplitude_unit, float duty, float phase);
    int32_t GetChannelSetting(int16_t channel, float& amplitude, float& offset, int16_t& amplitude_type,
                              int16_t& amplitude_unit, float& duty, float& phase);
    int32_t SetWaveType(int16_t channel, int16_t wave_type);
    int32_t GetWaveType(int16_t channel, int16_t& wave_type);
    int32_t SetArbitraryDataFile(int16_t channel, const std::string& file_path);
    int32_t GetArbitraryDataFile(int16_t channel, std::string& file_path);
    int32_t SetAoSweep(int16_t channel, int16_t sweep_type, int16_t sweep_times, float sweep_start,
                       float sweep_stop);
    int32_t GetAoSweep(int16_t channel, int16_t& sweep_type, int16_t& sweep_times, float& sweep_start,
                       float& sweep_stop);

  private:
    MethodHost& host_;
};

} // namespace automation
} // namespace orvane
