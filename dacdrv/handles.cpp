// The devices of the configuration file and the handles opened on them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dacdrv/handles.h"

namespace dacdrv {
namespace {

// Keeps the devices and the open handles of the one Driver object. Load builds the devices from
// the built-in list or from the file named by DACDRV_CONFIG, and a file that cannot be used leaves
// no devices. PowerOn gives a handle its starting state, NewHandleId finds an id for it, and
// Injected and Count together drive the configured failures. The functions that are given a Driver
// expect the caller to hold its mutex; Unload takes it itself.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

void Report(Driver& d, const std::string& message)
{
    // The list is read again and again; say it once until it changes.
    if (message == d.last_report)
        return;
    d.last_report = message;
    std::fprintf(stderr, "dacdrv: %s\n", message.c_str());
}

bool ReadFile(const std::string& path, std::string& text, std::string& error)
{
    // O_NONBLOCK: a FIFO is refused below instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
            // Checked again while reading, because a file can grow after fstat. Exactly 1,048,576
            // bytes still pass.
            if (text.size() > kMaxConfigBytes) {
                ok = false;
                error = "larger than 1 MiB";
            }
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

Driver& Instance()
{
    static Driver* driver = new Driver;
    return *driver;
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
    // A board whose shortest period is 2500 µs starts at 2500, one with 10 µs at 1000, so the
    // starting clock is never below the board's limit.
    h.clock_us = std::max(kPowerOnClockUs, static_cast<float>(c.min_clock_us));
    h.repeat_times = 0;
    h.data.clear();
    h.data.shrink_to_fit();
    h.frames = 0;
    h.data_channels = 0;
    // ValidChannel tests against the same channel count, so a channel it accepts is a valid index
    // here.
    h.enabled.assign(static_cast<std::size_t>(c.channels), false);
    h.window = DacEventWindow{};
    h.mask = 0;
}

std::string ConfigSource()
{
    const char* value = std::getenv("DACDRV_CONFIG");
    return value != nullptr ? value : "";
}

void Load(Driver& d)
{
    // The threads are joined first; clearing the handles with a joinable std::thread inside would
    // end the program.
    for (auto& [id, h] : d.handles)
        StopPlayback(*h);
    d.handles.clear();
    d.devices.clear();
    // Set before anything can fail, so that a bad file is not read again on every call; a listing
    // from index 0 does try it again.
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
        // A capture named after a longer name could never be written.
        const char* capture = std::getenv("DACDRV_CAPTURE");
        for (const DeviceConfig& c : parsed.devices) {
            if (capture != nullptr && *capture != '\0' && c.name.size() > kMaxCaptureNameLength) {
                Report(d, "DACDRV_CONFIG file " + d.source + ", device " + c.name.substr(0, 16) +
                              "...: with DACDRV_CAPTURE a device name must have at most " +
                              std::to_string(kMaxCaptureNameLength) + " characters; no devices");
                return;
            }
        }
        configs = std::move(parsed.devices);
    }
    // After a good load, the same fault is reported anew if it comes back.
    d.last_report.clear();
    for (DeviceConfig& c : configs) {
        // A new Device starts with its success counts at 0, so a reload also restarts the failures
        // set to come after N calls.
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
    // With after = 2, two calls succeed and the third fails; a failed call is not counted, so the
    // later ones fail too.
    if (failure.set && device.successes[static_cast<int>(f)] >= failure.after)
        return failure.code;
    return kOk;
}

void Count(Device& device, Function f, int32_t code)
{
    if (code == kOk || code == kAlreadySet)
        ++device.successes[static_cast<int>(f)];
}

int16_t NewHandleId(Driver& d)
{
    // Ids run from 1 to 32767 and then start over at 1, passing over those still open. After one
    // full round without a free id the answer is -1.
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
    // Calls that get the mutex after this answer kUnloaded instead of loading the devices again.
    d.unloaded = true;
    for (auto& [id, h] : d.handles)
        StopPlayback(*h);
    d.handles.clear();
    d.devices.clear();
}

} // namespace dacdrv
