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

// True when path holds a control character (a byte below 0x20, or 0x7F).
bool HasControlCharacter(const char* path);

// The name of the per-user lock folder in the temp directory: orvane_api-UID.
std::string UserLockFolderName();

// Opens the folder of the lock files: $XDG_RUNTIME_DIR when it is a private
// folder (this user's, no access for others), else the folder
// UserLockFolderName() in $TMPDIR (when absolute) or /tmp, made 0700 when
// missing and used only when it is a real folder of this user's with no access
// for others. The descriptor (close-on-exec), or -1 when there is no such folder.
int OpenLockDirectory();

// An advisory flock on a file; the kernel drops it when the holder exits or dies.
class LockFile {
  public:
    LockFile() = default;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile() { Close(); }

    // Opens (creates, mode 0600) the file name in the folder dir_fd, never
    // through a link. False when it cannot.
    bool Open(int dir_fd, const char* name);
    bool IsOpen() const { return fd_ >= 0; }
    // Takes the lock when no other open file holds it; never waits.
    bool TryLock();
    // Closing drops a lock held through this file (once no copy of the
    // descriptor is left). Async-signal-safe, so a fork child may call it.
    void Close();

  private:
    int fd_ = -1;
};

} // namespace orvane::capi
