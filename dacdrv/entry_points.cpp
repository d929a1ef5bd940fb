// The Dac* entry points of the simulated board: the checks a board makes on
// each call, over the devices and handles of handles.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dacdrv/handles.h"

namespace dacdrv {
namespace {

// Answers C calls on a simulated board with int32_t codes. Calls that take a handle pass a lambda
// to OnHandle or OnIdleHandle, which hold the driver's mutex, look up the handle, apply a
// configured failure and count the result; DacInit and DacGetDeviceInfo go through OnDevice in the
// same way. DacInit creates the handle that the handle calls need, and DacExit ends it. Settings
// and samples are kept in the Handle until DacStartAo passes it to StartOutput. The playback
// thread shares only h.play with these calls, under a mutex of its own.
constexpr struct {
    int32_t code;
    const char* text;
} kCodeTexts[] = {
#define DACDRV_CODE(name, code, text) {code, text},
#include "dacdrv/codes.def"
#undef DACDRV_CODE
};

// An idle setting of one handle field whose allowed values do not depend on
// the device: `value` is taken when `allowed`, else the answer is `refused`.
int32_t SetIdleField(int16_t id, Function f, int16_t Handle::*field, int16_t value, bool allowed,
                     int32_t refused)
{
    // The handle and busy checks come first, so a bad handle or a running output is reported even
    // when the value would be refused as well.
    return OnIdleHandle(id, f, [&](Handle& h) -> int32_t {
        if (!allowed)
            return refused;
        h.*field = value;
        return kOk;
    });
}

// Cuts a name longer than kMaxNameLength and ends it with a zero byte, so the caller's buffer must
// have room for kMaxNameLength + 1 characters.
void CopyName(char* to, const std::string& from)
{
    const std::size_t n = std::min(from.size(), kMaxNameLength);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Channels count from 0: with 4 configured, 0 to 3 pass, while -1 and 4 are refused.
// SetChannelEnabled relies on this before it indexes h.enabled.
bool ValidChannel(const Handle& h, int16_t channel)
{
    return channel >= 0 && channel < h.device->config.channels;
}

int32_t SetChannelEnabled(Handle& h, int16_t channel, bool enabled)
{
    if (!ValidChannel(h, channel))
        return kChannelNumber;
    const auto index = static_cast<std::size_t>(channel);
    // A repeated setting is answered with kAlreadySet and changes nothing, but Count still takes
    // it as a success.
    if (h.enabled[index] == enabled)
        return kAlreadySet;
    h.enabled[index] = enabled;
    return kOk;
}

} // namespace
} // namespace dacdrv

using namespace dacdrv;

extern "C" {

int32_t DacQueryDeviceName(int16_t index, char* device_name, char* device_type)
{
    if (device_name == nullptr || device_type == nullptr)
        return kMissingArgument;
    // Does the steps of OnDevice by hand, because the choice between Load and EnsureLoaded has to
    // come before the device is looked up.
    return Guarded([&]() -> int32_t {
        Driver& d = Instance();
        std::lock_guard lock(d.mutex);
        if (d.unloaded)
            return kUnloaded;
        // A listing from the start reads the configuration again, so that a
        // changed file is seen; open devices keep theirs unless the file
        // named is another one.
        if (index == 0 && (d.handles.empty() || ConfigSource() != d.source))
            Load(d);
        else
            EnsureLoaded(d);
        // Callers can list the devices by counting up from 0 until this answer; with no devices
        // loaded, index 0 already gives it.
        if (index < 0 || static_cast<std::size_t>(index) >= d.devices.size())
            return kNoSuchIndex;
        Device& device = *d.devices[static_cast<std::size_t>(index)];
        if (const int32_t code = Injected(device, Function::DacQueryDeviceName))
            return code;
        CopyName(device_name, device.config.name);
        CopyName(device_type, device.config.type);
        Count(device, Function::DacQueryDeviceName, kOk);
        return kOk;
    });
}

int32_t DacInit(const char* device_name, int16_t* id)
{
    if (device_name == nullptr || id == nullptr)
        return kMissingArgument;
    // OnDevice returns the code set here when the result is null. The text must match exactly, and
    // the first device of that name wins.
    auto find = [&](Driver& d, int32_t& code) -> std::shared_ptr<Device> {
        for (const auto& device : d.devices) {
            if (device->config.name == device_name)
                return device;
        }
        code = kUnknownDevice;
        return nullptr;
    };
    return OnDevice(Function::DacInit, find,
                    [&](Driver& d, const std::shared_ptr<Device>& device) -> int32_t {
                        const int16_t new_id = NewHandleId(d);
                        if (new_id < 0)
                            return kSystem;
                        auto handle = std::make_shared<Handle>();
                        handle->device = device;
                        // The defaults of Handle do not depend on the device: PowerOn sizes
                        // h.enabled by the channel count and takes the range and the clock limit
                        // from the configuration.
                        PowerOn(*handle);
                        // The caller's id is written only after the handle is in the map, so a
                        // throw up to here reaches Guarded and leaves it as it was.
                        d.handles.emplace(new_id, std::move(handle));
                        *id = new_id;
                        return kOk;
                    });
}

int32_t DacExit(int16_t id)
{
    return OnHandle(id, Function::DacExit, false, [&](Driver& d, Handle& h) -> int32_t {
        // The thread has to be joined before the handle goes, because destroying a joinable
        // std::thread ends the program.
        StopPlayback(h);
        // Both h and its device outlive the erase, since OnHandle holds a shared_ptr to each until
        // the call is counted.
        d.handles.erase(id);
        return kOk;
    });
}

int32_t DacResetDevice(int16_t id)
{
    // Works while the output runs, as PowerOn stops it first. The handle keeps its id, but
    // samples, settings and event window must be programmed again.
    return OnHandle(id, Function::DacResetDevice, false, [](Driver&, Handle& h) -> int32_t {
        PowerOn(h);
        return kOk;
    });
}

int32_t DacResetProcess(int16_t id)
{
    return OnHandle(id, Function::DacResetProcess, false, [](Driver&, Handle& h) -> int32_t {
        PowerOn(h);
        return kOk;
    });
}

int32_t DacGetAoResolution(int16_t id, int16_t* bits)
{
    if (bits == nullptr)
        return kMissingArgument;
    // Skips the analog output check, so that a device without one answers with 0 bits instead of
    // kNoAnalogOutput.
    return OnHandle(id, Function::DacGetAoResolution, false, [&](Driver&, Handle& h) -> int32_t {
        const DeviceConfig& c = h.device->config;
        *bits = c.analog_output != 0 ? static_cast<int16_t>(c.resolution) : int16_t{0};
        return kOk;
    });
}

int32_t DacGetAoRange(int16_t id, int16_t channel, int16_t* range)
{
    if (range == nullptr)
        return kMissingArgument;
    return OnHandle(id, Function::DacGetAoRange, true, [&](Driver&, Handle& h) -> int32_t {
        if (!ValidChannel(h, channel))
            return kChannelNumber;
        *range = h.range;
        return kOk;
    });
}

int32_t DacGetAoMaxChannels(int16_t id, int16_t* count)
{
    if (count == nullptr)
        return kMissingArgument;
    // The configured count is held to what int16_t can carry: 40000 is reported as 32767 instead
    // of turning negative.
    return OnHandle(id, Function::DacGetAoMaxChannels, true, [&](Driver&, Handle& h) -> int32_t {
        *count = static_cast<int16_t>(std::min<int64_t>(h.device->config.channels, INT16_MAX));
        return kOk;
    });
}

int32_t DacGetDeviceInfo(const char* device_type, int16_t item, int32_t* value1, void* value2,
                         int32_t reserved)
{
    (void)value2; // no item of this board has a second value
    (void)reserved;
    if (device_type == nullptr || value1 == nullptr)
        return kMissingArgument;
    // Devices of one type share their description; the first one answers.
    auto find = [&](Driver& d, int32_t& code) -> std::shared_ptr<Device> {
        for (const auto& device : d.devices) {
            if (device->config.type == device_type)
                return device;
        }
        code = kUnknownType;
        return nullptr;
    };
    return OnDevice(Function::DacGetDeviceInfo, find,
                    [&](Driver&, const std::shared_ptr<Device>& device) -> int32_t {
                        const DeviceConfig& c = device->config;
                        switch (item) {
                        case DAC_INFO_MIN_CLOCK:
                            *value1 = static_cast<int32_t>(c.min_clock_us);
                            return kOk;
                        case DAC_INFO_MEMORY:
                            *value1 = static_cast<int32_t>(c.memory);
                            return kOk;
                        case DAC_INFO_MAX_REPEAT:
                            *value1 = static_cast<int32_t>(c.max_repeat);
                            return kOk;
                        default:
                            return kUnknownItem;
                        }
                    });
}

int32_t DacSetAoChannels(int16_t id, int16_t channels)
{
    return OnIdleHandle(id, Function::DacSetAoChannels, [&](Handle& h) -> int32_t {
        // Samples already stored keep their old layout. After data for 2 channels, a change to 4
        // makes StartOutput answer kDataLayout until new data is set or the count goes back to 2.
        if (channels < 1 || channels > h.device->config.channels)
            return kChannelCount;
        h.channels = channels;
        return kOk;
    });
}

int32_t DacSetAoTransferMode(int16_t id, int16_t mode)
{
    // The board transfers through its own memory only.
    return SetIdleField(id, Function::DacSetAoTransferMode, &Handle::transfer_mode, mode, mode == 0,
                        kTransferMode);
}

int32_t DacSetAoMemoryType(int16_t id, int16_t type)
{
    // 0 first-in first-out, 1 ring.
    return SetIdleField(id, Function::DacSetAoMemoryType, &Handle::memory_type, type, type == 0 || type == 1,
                        kMemoryType);
}

int32_t DacSetAoRangeAll(int16_t id, int16_t range)
{
    return SetIdleField(id, Function::DacSetAoRangeAll, &Handle::range, range, KnownRange(range), kRangeCode);
}

int32_t DacSetAoClockType(int16_t id, int16_t type)
{
    // 0 internal, 1 external; the simulated external clock ticks at the programmed period.
    return SetIdleField(id, Function::DacSetAoClockType, &Handle::clock_type, type, type == 0 || type == 1,
                        kClockType);
}

int32_t DacSetAoStartTrigger(int16_t id, int16_t trigger)
{
    // 0 software, 1 external rising edge, 2 external falling edge.
    return SetIdleField(id, Function::DacSetAoStartTrigger, &Handle::start_trigger, trigger,
                        trigger >= 0 && trigger <= 2, kStartTrigger);
}

int32_t DacSetAoStopTrigger(int16_t id, int16_t trigger)
{
    // 0 after the repeat count, 1 external rising edge, 2 external falling edge.
    return SetIdleField(id, Function::DacSetAoStopTrigger, &Handle::stop_trigger, trigger,
                        trigger >= 0 && trigger <= 2, kStopTrigger);
}

int32_t DacResetAoMemory(int16_t id)
{
    return OnIdleHandle(id, Function::DacResetAoMemory, [](Handle& h) -> int32_t {
        h.data.clear();
        h.frames = 0;
        h.data_channels = 0;
        return kOk;
    });
}

int32_t DacSetAoSamplingDataEx(int16_t id, int32_t frames, const float* samples)
{
    return OnIdleHandle(id, Function::DacSetAoSamplingDataEx, [&](Handle& h) -> int32_t {
        if (samples == nullptr)
            return kMissingArgument;
        if (frames <= 0)
            return kFrameCount;
        // Counted in 64 bits: 2,000,000,000 frames of 2 channels are 4,000,000,000 samples, too
        // many for int32_t. The memory limit is compared with samples, not frames or bytes.
        const int64_t count = static_cast<int64_t>(frames) * h.channels;
        if (count > h.device->config.memory)
            return kMemoryExceeded;
        // A DAC has no code for a NaN or an infinity: a driver refuses them.
        for (int64_t i = 0; i < count; ++i)
            if (!std::isfinite(samples[i]))
                return kSampleValue;
        // Reached only when every sample has passed, so a refused call leaves the earlier buffer
        // in place. The samples are copied, and the caller may reuse the array afterwards.
        h.data.assign(samples, samples + count);
        h.frames = frames;
        h.data_channels = h.channels;
        return kOk;
    });
}

int32_t DacSetAoSamplingClock(int16_t id, float clock_us)
{
    // Taken also while the output runs: the playback follows the new period.
    return OnHandle(id, Function::DacSetAoSamplingClock, true, [&](Driver&, Handle& h) -> int32_t {
        const double shortest = static_cast<double>(h.device->config.min_clock_us);
        // Written as a negation so that a NaN, for which both comparisons are false, is refused
        // too.
        if (!(clock_us >= shortest && clock_us <= kLongestClockUs))
            return kSamplingClock;
        h.clock_us = clock_us;
        {
            // h.clock_us serves the next start, h.play.clock_us the thread now running, which
            // reads it under this mutex and not the driver's.
            std::lock_guard lock(h.play.mutex);
            h.play.clock_us = clock_us;
        }
        // Without the wake the thread would sleep on until the end time worked out from the old
        // period.
        h.play.wake.notify_all();
        return kOk;
    });
}

int32_t DacSetAoRepeatTimes(int16_t id, int32_t times)
{
    return OnIdleHandle(id, Function::DacSetAoRepeatTimes, [&](Handle& h) -> int32_t {
        // A count of 0 is allowed and lets the output run until something else ends it.
        if (times < 0 || times > h.device->config.max_repeat)
            return kRepeatCount;
        h.repeat_times = times;
        return kOk;
    });
}

int32_t DacSetAoEvent(int16_t id, const DacEventWindow* window, int32_t mask)
{
    // No window, or a mask of 0, ends the messages.
    return OnIdleHandle(id, Function::DacSetAoEvent, [&](Handle& h) -> int32_t {
        // One unknown bit refuses the whole mask: 0x20002 asks for DAC_MSG_RUNNING and
        // DAC_MSG_REPEAT_END, while 0x20003 is refused.
        if ((mask & ~kKnownEventBits) != 0)
            return kEventMask;
        if (window != nullptr && window->post == nullptr && mask != 0)
            return kMissingArgument;
        // The struct is copied, so the caller's own may go, but its post and context are used
        // later from the playback thread.
        h.window = window != nullptr ? *window : DacEventWindow{};
        h.mask = mask;
        return kOk;
    });
}

int32_t DacEnableAo(int16_t id, int16_t channel)
{
    return OnHandle(id, Function::DacEnableAo, true,
                    [&](Driver&, Handle& h) { return SetChannelEnabled(h, channel, true); });
}

int32_t DacDisableAo(int16_t id, int16_t channel)
{
    return OnHandle(id, Function::DacDisableAo, true,
                    [&](Driver&, Handle& h) { return SetChannelEnabled(h, channel, false); });
}

int32_t DacResetAoStatus(int16_t id)
{
    // The status bits follow the output; nothing is latched that could be reset.
    return OnIdleHandle(id, Function::DacResetAoStatus, [](Handle&) -> int32_t { return kOk; });
}

int32_t DacStartAo(int16_t id)
{
    return OnHandle(id, Function::DacStartAo, true, [](Driver&, Handle& h) { return StartOutput(h); });
}

int32_t DacStopAo(int16_t id)
{
    // Stopping an output that has already ended is no fault.
    return OnHandle(id, Function::DacStopAo, true, [](Driver&, Handle& h) -> int32_t {
        // Waits for the playback thread to end, so no message of this output is posted after the
        // call returns.
        StopPlayback(h);
        return kOk;
    });
}

int32_t DacGetAoStatus(int16_t id, int32_t* status)
{
    if (status == nullptr)
        return kMissingArgument;
    return OnHandle(id, Function::DacGetAoStatus, true, [&](Driver&, Handle& h) -> int32_t {
        // Idle gives 0, running 1 and waiting for the start trigger 3, because busy is set during
        // that wait as well. One lock covers both flags, so they belong to the same moment.
        std::lock_guard lock(h.play.mutex);
        *status = (h.play.busy ? 1 : 0) | (h.play.waiting ? 2 : 0);
        return kOk;
    });
}

// Takes no lock and needs no device, so it also answers after the driver is unloaded. At most 256
// bytes are written, the ending zero included; an unknown code gets a text with its number and
// still kOk.
int32_t DacGetErrorString(int32_t code, char* text)
{
    if (text == nullptr)
        return kMissingArgument;
    for (const auto& entry : kCodeTexts) {
        if (entry.code == code) {
            std::snprintf(text, 256, "%s", entry.text);
            return kOk;
        }
    }
    std::snprintf(text, 256, "Unknown error code %d", static_cast<int>(code));
    return kOk;
}

} // extern "C"
