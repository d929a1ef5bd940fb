// The simulated board behind device/dacdrv.h: the devices of the configuration
// file, the checks a board makes, and one playback thread per running output
// that paces the programmed buffer by the programmed clock and posts the
// driver's messages.
#include "device/dacdrv.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dacdrv/capture.h"
#include "dacdrv/codes.h"
#include "dacdrv/config.h"

namespace dacdrv {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kLongestClockUs = 1e6; // one second
constexpr float kPowerOnClockUs = 1000.0f;
constexpr std::size_t kMaxConfigBytes = 1 << 20;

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

constexpr struct {
    int32_t code;
    const char* text;
} kCodeTexts[] = {
#define DACDRV_CODE(name, code, text) {code, text},
#include "dacdrv/codes.def"
#undef DACDRV_CODE
};

struct Device {
    DeviceConfig config;
    std::array<int64_t, kFunctionCount> successes{}; // per function, for "fail.NAME = CODE after N"
};

// What one output needs and keeps for its whole duration.
struct Run {
    int64_t frames = 0;
    int64_t repeat_times = 0; // 0: until stopped
    bool start_trigger = false;
    int64_t trigger_delay_ms = 0;      // 0: the trigger never comes
    int64_t stop_trigger_delay_ms = 0; // 0, or no stop trigger set: never
    int64_t clock_error_after_ms = 0;  // 0: never
    DacEventWindow window{};
    int32_t mask = 0;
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
Driver& Instance()
{
    static Driver* driver = new Driver;
    return *driver;
}

bool Wants(const Run& run, uint32_t message)
{
    if (run.window.post == nullptr)
        return false;
    for (const auto& e : kEventBits) {
        if (e.message == message)
            return (run.mask & e.bit) != 0;
    }
    return false;
}

SteadyClock::duration Micros(double us)
{
    // About eleven days: the thread wakes then and simply computes again.
    us = std::min(us, 1e12);
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double, std::micro>(us));
}

void PlayThread(Playback* p, Run run)
{
    std::unique_lock lock(p->mutex);
    auto end = [&](uint32_t message) {
        p->busy = false;
        p->waiting = false;
        if (message != 0 && Wants(run, message)) {
            lock.unlock();
            run.window.post(run.window.context, message);
        }
    };
    if (run.start_trigger) {
        if (run.trigger_delay_ms > 0)
            p->wake.wait_until(lock, SteadyClock::now() + std::chrono::milliseconds(run.trigger_delay_ms),
                               [&] { return p->stop; });
        else
            p->wake.wait(lock, [&] { return p->stop; });
        if (p->stop)
            return end(0);
        p->waiting = false;
    }
    if (Wants(run, DAC_MSG_RUNNING)) {
        lock.unlock();
        run.window.post(run.window.context, DAC_MSG_RUNNING);
        lock.lock();
    }

    const auto begin = SteadyClock::now();
    const auto never = SteadyClock::time_point::max();
    const auto clock_error_at =
        run.clock_error_after_ms > 0 ? begin + std::chrono::milliseconds(run.clock_error_after_ms) : never;
    const auto stop_trigger_at =
        run.stop_trigger_delay_ms > 0 ? begin + std::chrono::milliseconds(run.stop_trigger_delay_ms) : never;
    const double total_frames = static_cast<double>(run.frames) * static_cast<double>(run.repeat_times);
    double played = 0.0; // frames played so far
    auto segment_start = begin;
    double segment_clock = p->clock_us;
    while (!p->stop) {
        // The clock may have changed since the last look: what was played so
        // far was played at the clock in force then.
        const auto now = SteadyClock::now();
        played += std::chrono::duration<double, std::micro>(now - segment_start).count() / segment_clock;
        segment_start = now;
        segment_clock = p->clock_us;

        struct {
            SteadyClock::time_point at;
            uint32_t message;
        } events[] = {
            {run.repeat_times > 0 ? now + Micros(std::max(0.0, total_frames - played) * segment_clock)
                                  : never,
             DAC_MSG_REPEAT_END},
            {clock_error_at, DAC_MSG_CLOCK_ERROR},
            {stop_trigger_at, DAC_MSG_STOP_TRIGGER},
        };
        const auto* first = std::min_element(std::begin(events), std::end(events),
                                             [](auto& a, auto& b) { return a.at < b.at; });
        if (first->at == never) {
            p->wake.wait(lock);
            continue;
        }
        if (first->at <= now || (first->message == DAC_MSG_REPEAT_END && played >= total_frames))
            return end(first->message);
        p->wake.wait_until(lock, first->at);
    }
    end(0);
}

// Ends the output of `h`, if any, and waits for its thread.
void StopPlayback(Handle& h)
{
    Playback& p = h.play;
    {
        std::lock_guard lock(p.mutex);
        p.stop = true;
    }
    p.wake.notify_all();
    if (p.thread.joinable())
        p.thread.join();
    std::lock_guard lock(p.mutex);
    p.stop = false;
    p.busy = false;
    p.waiting = false;
}

bool Busy(Handle& h)
{
    std::lock_guard lock(h.play.mutex);
    return h.play.busy;
}

// The state of a board just switched on.
void PowerOn(Handle& h)
{
    StopPlayback(h);
    const DeviceConfig& c = h.device->config;
    h.channels = 1;
    h.transfer_mode = 0;
    h.memory_type = 0;
    h.range = static_cast<int16_t>(c.range);
    h.clock_type = 0;
    h.start_trigger = 0;
    h.stop_trigger = 0;
    h.clock_us = std::max(kPowerOnClockUs, static_cast<float>(c.min_clock_us));
    h.repeat_times = 0;
    h.data.clear();
    h.data.shrink_to_fit();
    h.frames = 0;
    h.data_channels = 0;
    h.enabled.assign(static_cast<std::size_t>(c.channels), false);
    h.window = DacEventWindow{};
    h.mask = 0;
}

void Report(Driver& d, const std::string& message)
{
    // The list is read again and again; say it once until it changes.
    if (message == d.last_report)
        return;
    d.last_report = message;
    std::fprintf(stderr, "dacdrv: %s\n", message.c_str());
}

std::string ConfigSource()
{
    const char* value = std::getenv("DACDRV_CONFIG");
    return value != nullptr ? value : "";
}

bool ReadFile(const std::string& path, std::string& text, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        error = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) {
        ok = false;
        error = "not a regular file";
    } else if (static_cast<std::size_t>(st.st_size) > kMaxConfigBytes) {
        ok = false;
        error = "larger than 1 MiB";
    }
    char buffer[8192];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            error = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
            if (text.size() > kMaxConfigBytes) {
                ok = false;
                error = "larger than 1 MiB";
            }
        }
    }
    ::close(fd);
    return ok;
}

// Reads the device descriptions again. Open handles belong to the old
// descriptions: their output is stopped and they are forgotten.
void Load(Driver& d)
{
    for (auto& [id, h] : d.handles)
        StopPlayback(*h);
    d.handles.clear();
    d.devices.clear();
    d.loaded = true;
    d.source = ConfigSource();

    std::vector<DeviceConfig> configs;
    if (d.source.empty()) {
        configs = DefaultDevices();
    } else {
        std::string text;
        std::string error;
        if (!ReadFile(d.source, text, error)) {
            Report(d, "cannot read DACDRV_CONFIG file " + d.source + ": " + error + "; no devices");
            return;
        }
        ParsedConfig parsed = ParseConfig(text);
        if (!parsed.ok) {
            Report(d, "DACDRV_CONFIG file " + d.source + ", " + parsed.error + "; no devices");
            return;
        }
        configs = std::move(parsed.devices);
    }
    d.last_report.clear();
    for (DeviceConfig& c : configs) {
        auto device = std::make_shared<Device>();
        device->config = std::move(c);
        d.devices.push_back(std::move(device));
    }
}

void EnsureLoaded(Driver& d)
{
    if (!d.loaded)
        Load(d);
}

// The configured failure of `f`, once its successful calls reach the count.
int32_t Injected(const Device& device, Function f)
{
    const Failure& failure = device.config.fail[static_cast<int>(f)];
    if (failure.set && device.successes[static_cast<int>(f)] >= failure.after)
        return failure.code;
    return kOk;
}

void Count(Device& device, Function f, int32_t code)
{
    if (code == kOk || code == kAlreadySet)
        ++device.successes[static_cast<int>(f)];
}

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

// An idle setting of one handle field whose allowed values do not depend on
// the device: `value` is taken when `allowed`, else the answer is `refused`.
int32_t SetIdleField(int16_t id, Function f, int16_t Handle::*field, int16_t value, bool allowed,
                     int32_t refused)
{
    return OnIdleHandle(id, f, [&](Handle& h) -> int32_t {
        if (!allowed)
            return refused;
        h.*field = value;
        return kOk;
    });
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

void CopyName(char* to, const std::string& from)
{
    const std::size_t n = std::min(from.size(), kMaxNameLength);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

bool ValidChannel(const Handle& h, int16_t channel)
{
    return channel >= 0 && channel < h.device->config.channels;
}

int32_t SetChannelEnabled(Handle& h, int16_t channel, bool enabled)
{
    if (!ValidChannel(h, channel))
        return kChannelNumber;
    const auto index = static_cast<std::size_t>(channel);
    if (h.enabled[index] == enabled)
        return kAlreadySet;
    h.enabled[index] = enabled;
    return kOk;
}

int32_t StartOutput(Handle& h)
{
    if (Busy(h))
        return kBusy;
    if (h.data.empty())
        return kNoData;
    if (h.data_channels != h.channels)
        return kDataLayout;
    StopPlayback(h); // joins the thread of an output that ended by itself

    if (const char* dir = std::getenv("DACDRV_CAPTURE"); dir != nullptr && *dir != '\0') {
        const CaptureRecord record{h.channels, h.range,        h.clock_type, h.start_trigger, h.stop_trigger,
                                   h.clock_us, h.repeat_times, h.frames,     h.data.data()};
        std::string error;
        // The capture only watches the board: the output runs without it.
        if (!WriteCapture(dir, h.device->config.name, record, error))
            std::fprintf(stderr, "dacdrv: %s\n", error.c_str());
    }

    const DeviceConfig& c = h.device->config;
    Run run;
    run.frames = h.frames;
    run.repeat_times = h.repeat_times;
    run.start_trigger = h.start_trigger != 0;
    run.trigger_delay_ms = c.trigger_delay_ms;
    run.stop_trigger_delay_ms = h.stop_trigger != 0 ? c.stop_trigger_delay_ms : 0;
    run.clock_error_after_ms = c.clock_error_after_ms;
    run.window = h.window;
    run.mask = h.mask;

    Playback& p = h.play;
    std::lock_guard lock(p.mutex);
    p.stop = false;
    p.busy = true;
    p.waiting = run.start_trigger;
    p.clock_us = h.clock_us;
    try {
        p.thread = std::thread(PlayThread, &p, run);
    } catch (...) {
        p.busy = false;
        p.waiting = false;
        return kSystem;
    }
    return kOk;
}

int16_t NewHandleId(Driver& d)
{
    for (int tries = 0; tries < 32767; ++tries) {
        const int16_t id = d.next_handle;
        d.next_handle = static_cast<int16_t>(id == 32767 ? 1 : id + 1);
        if (d.handles.find(id) == d.handles.end())
            return id;
    }
    return -1;
}

__attribute__((destructor)) void Unload()
{
    Driver& d = Instance();
    std::lock_guard lock(d.mutex);
    d.unloaded = true;
    for (auto& [id, h] : d.handles)
        StopPlayback(*h);
    d.handles.clear();
    d.devices.clear();
}

} // namespace
} // namespace dacdrv

using namespace dacdrv;

extern "C" {

int32_t DacQueryDeviceName(int16_t index, char* device_name, char* device_type)
{
    if (device_name == nullptr || device_type == nullptr)
        return kMissingArgument;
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
                        PowerOn(*handle);
                        d.handles.emplace(new_id, std::move(handle));
                        *id = new_id;
                        return kOk;
                    });
}

int32_t DacExit(int16_t id)
{
    return OnHandle(id, Function::DacExit, false, [&](Driver& d, Handle& h) -> int32_t {
        StopPlayback(h);
        d.handles.erase(id);
        return kOk;
    });
}

int32_t DacResetDevice(int16_t id)
{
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
        const int64_t count = static_cast<int64_t>(frames) * h.channels;
        if (count > h.device->config.memory)
            return kMemoryExceeded;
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
        if (!(clock_us >= shortest && clock_us <= kLongestClockUs))
            return kSamplingClock;
        h.clock_us = clock_us;
        {
            std::lock_guard lock(h.play.mutex);
            h.play.clock_us = clock_us;
        }
        h.play.wake.notify_all();
        return kOk;
    });
}

int32_t DacSetAoRepeatTimes(int16_t id, int32_t times)
{
    return OnIdleHandle(id, Function::DacSetAoRepeatTimes, [&](Handle& h) -> int32_t {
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
        if ((mask & ~kKnownEventBits) != 0)
            return kEventMask;
        if (window != nullptr && window->post == nullptr && mask != 0)
            return kMissingArgument;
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
        StopPlayback(h);
        return kOk;
    });
}

int32_t DacGetAoStatus(int16_t id, int32_t* status)
{
    if (status == nullptr)
        return kMissingArgument;
    return OnHandle(id, Function::DacGetAoStatus, true, [&](Driver&, Handle& h) -> int32_t {
        std::lock_guard lock(h.play.mutex);
        *status = (h.play.busy ? 1 : 0) | (h.play.waiting ? 2 : 0);
        return kOk;
    });
}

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
