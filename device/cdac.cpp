/*
 * Lists the driver's devices and keeps at most one of them open, with device_id as the state the
 * methods share. The three ways of opening follow one order: exit the current handle, DacInit,
 * reset, then demand a resolution above 0 before the settings change. Result codes pass through
 * Record, so a code that no branch tests stays readable in last_result until the next recorded
 * call.
 */
#include "device/cdac.h"

#include <cstring>
#include <limits>

#include "model/result_codes.h"

namespace orvane {
namespace {

// Ranges a device may keep for channel 0; any other range opens at code 0.
int16_t AdoptedRange(int16_t reported)
{
    return reported == 0 || reported == 100 ? reported : 0;
}

constexpr float kDefaultMinClock = 10.0f; // when the device does not tell
constexpr int32_t kDefaultMemory = kBufferSamples;

} // namespace

CDac::~CDac()
{
    Close();
}

int32_t CDac::Record(int32_t code)
{
    last_result = code;
    if (code != 0) {
        // DacGetErrorString's own code is not recorded, so last_result keeps the failure being
        // described. A later success leaves this text in place.
        error_text.fill('\0');
        DacGetErrorString(code, error_text.data());
        error_text.back() = '\0';
    }
    return code;
}

std::vector<DeviceEntry> CDac::ListDevices()
{
    std::vector<DeviceEntry> devices;
    for (int index = 0; index <= std::numeric_limits<int16_t>::max(); ++index) {
        char name[kDriverTextCapacity] = {};
        char type[kDriverTextCapacity] = {};
        // A failing query is the normal end of the list, so a listing that stops here leaves
        // last_result non-zero.
        if (Record(DacQueryDeviceName(static_cast<int16_t>(index), name, type)) != 0)
            break;
        name[kDriverTextCapacity - 1] = type[kDriverTextCapacity - 1] = '\0';
        devices.push_back({name, type});
    }
    return devices;
}

void CDac::ExitCurrent()
{
    // A handle once exited is forgotten: the driver may hand the same number
    // to another document, which a second DacExit would then close.
    if (device_id < 0)
        return;
    Record(DacExit(device_id));
    device_id = -1;
}

void CDac::Close()
{
    ExitCurrent();
}

bool CDac::HasAnalogOutput(int16_t* bits)
{
    *bits = 0;
    return Record(DacGetAoResolution(device_id, bits)) == 0 && *bits > 0;
}

bool CDac::AdoptRange(GenerationSettings& settings)
{
    int16_t range = 0;
    if (Record(DacGetAoRange(device_id, 0, &range)) != 0)
        return false;
    // With an empty channel list the range is dropped and the call still counts as a success.
    if (!settings.channel_list.empty())
        settings.channel_list[0].range = AdoptedRange(range);
    return true;
}

bool CDac::ReadCapabilities(const std::string& type, GenerationSettings& settings)
{
    int16_t bits = 0;
    if (!HasAnalogOutput(&bits))
        return false;
    settings.resolution = bits;
    if (!AdoptRange(settings))
        return false;

    int32_t value = 0;
    if (Record(DacGetDeviceInfo(type.c_str(), DAC_INFO_MIN_CLOCK, &value, nullptr, 0)) == 0)
        settings.min_sampling_clock = static_cast<float>(value);
    else
        settings.min_sampling_clock = kDefaultMinClock;

    value = 0;
    if (Record(DacGetDeviceInfo(type.c_str(), DAC_INFO_MEMORY, &value, nullptr, 0)) != 0)
        value = kDefaultMemory;
    settings.max_samples = MaxSamplesOfMemory(value);
    return true;
}

bool CDac::OpenByIndex(int position, GenerationSettings& settings)
{
    char name[kDriverTextCapacity] = {};
    char type[kDriverTextCapacity] = {};
    // The range test comes first, so the cast cannot change the position. A bad position or a
    // failed query does not return: the current device is still closed and DacInit gets the
    // placeholder name.
    if (position < 0 || position > std::numeric_limits<int16_t>::max() ||
        Record(DacQueryDeviceName(static_cast<int16_t>(position), name, type)) != 0) {
        std::strcpy(name, kNoDeviceName);
        std::strcpy(type, kNoDeviceName);
    }
    name[kDriverTextCapacity - 1] = type[kDriverTextCapacity - 1] = '\0';

    ExitCurrent();
    int16_t id = -1;
    if (Record(DacInit(name, &id)) != 0)
        return false;
    // Stored before the remaining checks, so a device that fails them stays open until a later
    // ExitCurrent closes it.
    device_id = id;
    Record(DacResetProcess(device_id));
    if (Record(DacResetDevice(device_id)) != 0)
        return false;
    if (!ReadCapabilities(type, settings))
        return false;
    // Reached only after the checks above, so a failed open keeps the old names, although the
    // resolution may already be the new one.
    settings.devname_name = name;
    settings.devname = type;
    return true;
}

int CDac::OpenByName(const std::string& name, GenerationSettings& settings)
{
    ExitCurrent();
    // No device has a name the driver's own text buffers cannot hold, and a
    // NUL would hand the driver another name: such a name never reaches it.
    if (name.size() >= static_cast<size_t>(kDriverTextCapacity) || name.find('\0') != std::string::npos)
        return result::kDeviceOpen;
    int16_t id = -1;
    if (Record(DacInit(name.c_str(), &id)) != 0)
        return result::kDeviceOpen;
    device_id = id;
    if (Record(DacResetDevice(device_id)) != 0)
        return result::kDeviceOpen;
    int16_t bits = 0;
    if (!HasAnalogOutput(&bits))
        return result::kDeviceOpen;
    // The name is only taken over together with the device's range.
    int16_t range = 0;
    if (Record(DacGetAoRange(device_id, 0, &range)) == 0) {
        settings.devname_name = name;
        if (!settings.channel_list.empty())
            settings.channel_list[0].range = AdoptedRange(range);
    }
    // A failed range query still counts as opened; its code remains in last_result.
    return result::kOk;
}

int CDac::OpenFirstUsable(GenerationSettings& settings)
{
    for (int index = 0; index <= std::numeric_limits<int16_t>::max(); ++index) {
        char name[kDriverTextCapacity] = {};
        char type[kDriverTextCapacity] = {};
        if (Record(DacQueryDeviceName(static_cast<int16_t>(index), name, type)) != 0)
            return result::kNoUsableDevice;
        name[kDriverTextCapacity - 1] = '\0';

        ExitCurrent();
        int16_t id = -1;
        if (Record(DacInit(name, &id)) != 0)
            continue;
        device_id = id;
        int16_t bits = 0;
        if (Record(DacResetDevice(device_id)) != 0 || !HasAnalogOutput(&bits))
            continue;

        settings.devname_name = name;
        // The answer is ignored: the device counts as usable even when its range cannot be read,
        // and channel 0 then keeps the range it had.
        AdoptRange(settings);
        return result::kOk;
    }
    return result::kNoUsableDevice;
}

int16_t CDac::MaxChannels()
{
    int16_t count = 0;
    if (Record(DacGetAoMaxChannels(device_id, &count)) != 0)
        return 0;
    return count;
}

int32_t CDac::Status()
{
    int32_t status = 0;
    // The -1 has bit 0 set, as a busy status does, so test for a negative value before masking, as
    // ApplyRunningFrequency does.
    if (Record(DacGetAoStatus(device_id, &status)) != 0)
        return -1;
    return status;
}

float MaxSamplesOfMemory(int32_t memory)
{
    // For example, a memory of 1024 samples gives 1023.
    return static_cast<float>(memory) - 1.0f;
}

int PreselectedDevice(const std::vector<DeviceEntry>& devices, const std::string& devname_name)
{
    int selected = 0;
    // The scan runs on after a match: with names A, B, A, looking up A gives 2. An empty list also
    // gives 0, so check the size before indexing.
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == devname_name)
            selected = static_cast<int>(i);
    return selected;
}

} // namespace orvane
