#include "dacdrv/capture.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dacdrv {

namespace {

// Numbers are written with std::to_chars: the host program's locale (a Qt
// program sets LC_NUMERIC from the environment) must not turn "." into ",".
void AppendInteger(std::string& out, long long value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void AppendLine(std::string& out, const char* key, long long value)
{
    out += key;
    out += '=';
    AppendInteger(out, value);
    out += '\n';
}

// Temporary files are ".capture.tmp<pid>.<suffix>" in the capture folder:
// short, so that the longest device name still leaves a valid file name.
constexpr std::string_view kTempPrefix = ".capture.tmp";

std::string TempPrefix(const std::string& dir)
{
    return dir + "/" + std::string(kTempPrefix);
}

// Removes the temporary files in `dir` whose writer is gone.
void RemoveStale(const std::string& dir)
{
    const std::string_view prefix = kTempPrefix;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view rest = name.substr(prefix.size());
        long pid = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (ec != std::errc() || end == rest.data() || *end != '.' || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            (void)::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Where the record goes while it is written: an unnamed file of the folder,
// which shows nothing until it is linked in place, or, where the file system
// has none, a hidden temporary file beside the capture.
struct Temp {
    int fd = -1;
    bool unnamed = false;
    std::string name; // the named temporary file
};

bool OpenTemp(const std::string& dir, Temp& t)
{
    RemoveStale(dir);
    t.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    t.unnamed = t.fd >= 0;
    if (t.unnamed)
        return true;
    t.name = TempPrefix(dir) + std::to_string(::getpid()) + ".XXXXXX";
    t.fd = ::mkostemp(t.name.data(), O_CLOEXEC);
    if (t.fd < 0)
        return false;
    // mkostemp makes the file private; a capture is as readable as any file the user writes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(t.fd, 0666 & ~mask);
    return true;
}

// Puts the complete record in place of `path` in `dir`; errno tells why not.
bool Place(Temp& t, const std::string& dir, const std::string& path)
{
    if (!t.unnamed)
        return ::rename(t.name.c_str(), path.c_str()) == 0;
    // A link cannot replace a file: link under a temporary name, rename over.
    const std::string self = "/proc/self/fd/" + std::to_string(t.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempPrefix(dir) + std::to_string(::getpid()) + "." + std::to_string(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            t.name = std::move(name);
            return ::rename(t.name.c_str(), path.c_str()) == 0;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

bool WriteCapture(const std::string& dir, const std::string& device, const CaptureRecord& r,
                  std::string& error)
{
    const std::string path = dir + "/" + device + ".capture";
    Temp temp;
    if (!OpenTemp(dir, temp)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }

    std::string out;
    AppendLine(out, "channels", r.channels);
    AppendLine(out, "range", r.range);
    AppendLine(out, "clock_type", r.clock_type);
    AppendLine(out, "start_trigger", r.start_trigger);
    AppendLine(out, "stop_trigger", r.stop_trigger);
    {
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, r.sampling_clock_us);
        out += "sampling_clock_us=";
        out.append(text, result.ptr);
        out += '\n';
    }
    AppendLine(out, "repeat_times", r.repeat_times);
    AppendLine(out, "frames", r.frames);
    out += "data\n";

    bool ok = true;
    const std::size_t flush_at = 1 << 16;
    const float* sample = r.samples;
    for (int32_t frame = 0; ok && frame < r.frames; ++frame) {
        for (int c = 0; c < r.channels; ++c) {
            if (c > 0)
                out += ',';
            char text[64];
            const auto result =
                std::to_chars(text, text + sizeof text, *sample++, std::chars_format::fixed, 6);
            out.append(text, result.ptr);
        }
        out += '\n';
        if (out.size() >= flush_at) {
            ok = WriteAll(temp.fd, out);
            out.clear();
        }
    }
    ok = ok && WriteAll(temp.fd, out);
    int failure = ok ? 0 : errno;
    if (ok && !Place(temp, dir, path)) {
        ok = false;
        failure = errno;
    }
    if (::close(temp.fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(failure);
        if (!temp.name.empty())
            ::unlink(temp.name.c_str());
    }
    return ok;
}

} // namespace dacdrv
