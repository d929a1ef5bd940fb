// The simulated board's state, shared by its three parts: the devices and
// open handles (handles.cpp), the playback thread (playback.cpp) and the
// Dac* entry points (entry_points.cpp). Nothing here leaves the library.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dacdrv/codes.h"
#include "dacdrv/config.h"
#include "device/dacdrv.h"

namespace dacdrv {

using SteadyClock = std::chrono::steady_clock;

constexpr double kLongestClockUs = 1e6; // one second
constexpr float kPowerOnClockUs = 1000.0f;

// Event mask bits and the message each one lets through.
constexpr struct {
    int32_t bit;
    uint32_t message;
} kEventBits[] = {
    {0x20000, DAC_MSG_RUNNING},
    {0x00002, DAC_MSG_REPEAT_END},
    {0x40000, DAC_MSG_CLOCK_ERROR},
    {0x00020, DAC_MSG_STOP_TRIGGER},
};
constexpr int32_t kKnownEventBits = 0x60022;

struct Device {
    DeviceConfig config;
    std::array<int64_t, kFunctionCount> successes{}; // per function, for "fail.NAME = CODE after N"
};

// State shared between the calling threads and the playback thread. The
// playback thread takes only this mutex, never the driver's, so the driver
// can join it while holding its own.
struct Playback {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;    // the output is asked to end
    bool busy = false;    // status bit 0
    bool waiting = false; // status bit 1: waiting for the start trigger
    float clock_us = kPowerOnClockUs;
    std::thread thread;
};

struct Handle {
    std::shared_ptr<Device> device;
    int16_t channels = 1;
    int16_t transfer_mode = 0;
    int16_t memory_type = 0;
    int16_t range = 0;
    int16_t clock_type = 0;
    int16_t start_trigger = 0;
    int16_t stop_trigger = 0;
    float clock_us = kPowerOnClockUs;
    int32_t repeat_times = 0;
    std::vector<float> data; // frames × data_channels, frame-major
    int32_t frames = 0;
    int16_t data_channels = 0;
    std::vector<bool> enabled;
    DacEventWindow window{};
    int32_t mask = 0;
    Playback play;
};

struct Driver {
    std::mutex mutex;
    bool unloaded = false;
    bool loaded = false;
    std::string source; // DACDRV_CONFIG as last loaded ("" for the built-in devices)
    std::string last_report;
    std::vector<std::shared_ptr<Device>> devices;
    std::map<int16_t, std::shared_ptr<Handle>> handles;
    int16_t next_handle = 1;
};

// Never destroyed: a call that arrives during the program's exit still finds
// the mutex and answers kUnloaded.
Driver& Instance();

// handles.cpp
void PowerOn(Handle& h);
void EnsureLoaded(Driver& d);
// Reads the device descriptions again. Open handles belong to the old
// descriptions: their output is stopped and they are forgotten.
void Load(Driver& d);
std::string ConfigSource();
int16_t NewHandleId(Driver& d);
// The configured failure of `f`, once its successful calls reach the count.
int32_t Injected(const Device& device, Function f);
void Count(Device& device, Function f, int32_t code);

// playback.cpp
// Ends the output of `h`, if any, and waits for its thread.
void StopPlayback(Handle& h);
bool Busy(Handle& h);
// Checks the programmed output, writes the capture and starts the thread.
int32_t StartOutput(Handle& h);

// No exception leaves the library: whatever throws becomes a resource failure.
template <class Body> int32_t Guarded(Body&& body)
{
    try {
        return body();
    } catch (...) {
        return kSystem;
    }
}

// A call on an open handle: the driver's lock, the handle check, the injected
// failure, the analog output check, then `body(handle)`.
template <class Body> int32_t OnHandle(int16_t id, Function f, bool analog, Body&& body)
{
    return Guarded([&]() -> int32_t {
        Driver& d = Instance();
        std::lock_guard lock(d.mutex);
        if (d.unloaded)
            return kUnloaded;
        EnsureLoaded(d);
        const auto it = d.handles.find(id);
        if (it == d.handles.end())
            return kBadHandle;
        const std::shared_ptr<Handle> handle = it->second;
        const std::shared_ptr<Device> device = handle->device;
        if (const int32_t code = Injected(*device, f))
            return code;
        if (analog && device->config.analog_output == 0)
            return kNoAnalogOutput;
        const int32_t code = body(d, *handle);
        Count(*device, f, code);
        return code;
    });
}

// A setting that the board only takes while it does not output.
template <class Body> int32_t OnIdleHandle(int16_t id, Function f, Body&& body)
{
    return OnHandle(id, f, true, [&](Driver&, Handle& h) -> int32_t { return Busy(h) ? kBusy : body(h); });
}

// A call that names a device instead of a handle.
template <class Find, class Body> int32_t OnDevice(Function f, Find&& find, Body&& body)
{
    return Guarded([&]() -> int32_t {
        Driver& d = Instance();
        std::lock_guard lock(d.mutex);
        if (d.unloaded)
            return kUnloaded;
        EnsureLoaded(d);
        int32_t code = kOk;
        const std::shared_ptr<Device> device = find(d, code);
        if (device == nullptr)
            return code;
        if ((code = Injected(*device, f)) != kOk)
            return code;
        code = body(d, device);
        Count(*device, f, code);
        return code;
    });
}

} // namespace dacdrv
