// The readers take paths: each input goes to a private file first.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvane::fuzz {

class InputFolder {
  public:
    InputFolder()
    {
        // Memory-backed where there is one: the writers sync every file.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "orvane-fuzz.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~InputFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }

    // Writes the input to `name`; false when it could not be stored whole.
    bool Put(const char* name, const uint8_t* data, size_t size) const
    {
        const int fd = ::open(File(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        bool ok = true;
        while (size > 0 && ok) {
            const ssize_t n = ::write(fd, data, size);
            ok = n > 0;
            if (ok) {
                data += n;
                size -= static_cast<size_t>(n);
            }
        }
        return ::close(fd) == 0 && ok;
    }

  private:
    std::string path_;
};

inline const InputFolder& Folder()
{
    static const InputFolder folder;
    return folder;
}

} // namespace orvane::fuzz
