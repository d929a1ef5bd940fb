// The parts of orvane_api that need no bus: the code mapping, the texts, the
// text cuts, paths and the machine-wide lock files. The shared library and the
// unit tests use them; none of it is exported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::capi {

// The library's answer for a server result code.
int MapServerCode(int32_t server_code);

// True when the message locale (LC_ALL, else LC_MESSAGES, else LANG) is Japanese.
bool JapaneseMessages();
// The text GenGetErrorString hands out for a code, in English or Japanese.
const char* ErrorText(int code, bool japanese);

// Copies text into buffer[capacity] with its terminator; a longer text is cut at
// a UTF-8 character boundary. capacity must be at least 1.
void CopyCut(const std::string& text, char* buffer, size_t capacity);
// The length of the longest prefix of text[0, length) of at most max_bytes bytes
// that ends on a UTF-8 character boundary.
size_t Utf8Prefix(const char* text, size_t length, size_t max_bytes);

// A relative path taken from this process's working directory; absolute and
// empty paths unchanged. False when the working directory cannot be read.
bool AbsolutePath(const char* path, std::string& absolute);

// The folder of the lock files: $XDG_RUNTIME_DIR, else the temp directory.
std::string LockDirectory();

// An advisory flock on a file; the kernel drops it when the holder exits or dies.
class LockFile {
  public:
    LockFile() = default;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile() { Close(); }

    // Opens (creates, mode 0600) the file name in dir. False when it cannot.
    bool Open(const std::string& dir, const char* name);
    bool IsOpen() const { return fd_ >= 0; }
    // Waits for the lock.
    void Lock();
    // Takes the lock when no other open file holds it.
    bool TryLock();
    void Unlock();
    // Closing drops a lock held through this file.
    void Close();

  private:
    int fd_ = -1;
};

} // namespace orvane::capi
