// The document's device object: one open device of the driver, the result of
// the last driver call, and the listing and opening of devices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/dacdrv.h"
#include "model/settings.h"

namespace orvane {

inline constexpr int kDriverTextCapacity = 256; // bytes of the driver's text buffers

// One device as the driver lists it.
struct DeviceEntry {
    std::string name; // used to open the device ("DAC000")
    std::string type; // the device type name
    // As the device lists show it: name, one space, type name.
    std::string Label() const { return name + " " + type; }
};

class CDac {
  public:
    CDac() = default;
    CDac(const CDac&) = delete;
    CDac& operator=(const CDac&) = delete;
    // Closes a device that is still open.
    ~CDac();

    int16_t device_id = -1;                             // driver handle, -1 while no device is open
    int32_t last_result = 0;                            // code of the most recent driver call
    std::array<char, kDriverTextCapacity> error_text{}; // driver text of the last failure
    DacEventWindow event_window{}; // where the driver posts its messages, as last registered

    // Every driver call goes through here: keeps the code in last_result and,
    // for a failure, the driver's text in error_text. Answers the code.
    int32_t Record(int32_t code);
    std::string ErrorText() const { return error_text.data(); }
    bool IsOpen() const { return device_id >= 0; }

    // The devices the driver knows, in index order (queries until one fails).
    std::vector<DeviceEntry> ListDevices();

    // True when opened. Reads the capabilities into `settings`: resolution,
    // channel 0's range, min_sampling_clock, max_samples, devname_name, devname.
    bool OpenByIndex(int position, GenerationSettings& settings);
    // 0 opened, 20000 not. Stores devname_name and channel 0's range only.
    int OpenByName(const std::string& name, GenerationSettings& settings);
    // 0 opened, 20010 when no device has analog output.
    int OpenFirstUsable(GenerationSettings& settings);
    // DacExit on the open device; afterwards no device is open.
    void Close();

    // Thin wrappers of driver queries the editors use (results recorded).
    // Channel maximum of the open device; 0 when the query fails.
    int16_t MaxChannels();
    // DacGetAoStatus; -1 when the query fails.
    int32_t Status();

  private:
    // DacExit on the current handle, result only recorded.
    void ExitCurrent();
    // Capability reading of OpenByIndex; false when the device is unusable.
    bool ReadCapabilities(const std::string& type, GenerationSettings& settings);
    // Resolution above 0 means the device has analog output.
    bool HasAnalogOutput(int16_t* bits);
    // The driver's range of channel 0 becomes channel 0's range (0 or 100 kept, else 0).
    bool AdoptRange(GenerationSettings& settings);
};

// The samples a set-up may use on a device whose output memory holds
// `memory` samples.
float MaxSamplesOfMemory(int32_t memory);

// Position of the list entry to preselect for `devname_name`: the last entry
// with that name, else 0.
int PreselectedDevice(const std::vector<DeviceEntry>& devices, const std::string& devname_name);

} // namespace orvane
