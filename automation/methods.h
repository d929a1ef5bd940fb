// The 22 automation methods over one document session, without Qt or a bus:
// arguments in, the session's transaction, its code out. The D-Bus adaptor,
// the tests and the benchmarks all call this one class.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

class DocumentSession;

namespace automation {

// What the methods need of the window that shows the document, if it has one.
class WindowHost {
  public:
    virtual ~WindowHost() = default;
    // Shows the document's window, then the main window by open_mode: 0
    // minimized, 1 normal, 2 maximized.
    virtual void ShowWindow(int16_t open_mode) = 0;
    virtual void HideWindow() = 0;
};

class Methods {
  public:
    // `window` may be null: a document without a window.
    Methods(DocumentSession& session, WindowHost* window) : session_(session), window_(window) {}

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
    DocumentSession& session_;
    WindowHost* window_;
};

} // namespace automation
} // namespace orvane
