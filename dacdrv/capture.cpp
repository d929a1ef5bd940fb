#include "dacdrv/capture.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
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

} // namespace

bool WriteCapture(const std::string& dir, const std::string& device, const CaptureRecord& r,
                  std::string& error)
{
    const std::string path = dir + "/" + device + ".capture";
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // mkostemp makes the file private; a capture is as readable as any file the user writes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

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
            ok = WriteAll(fd, out);
            out.clear();
        }
    }
    ok = ok && WriteAll(fd, out);
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(failure);
        ::unlink(temp.c_str());
    }
    return ok;
}

} // namespace dacdrv
