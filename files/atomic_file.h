// Replaces a file only once its new content is complete: the content goes to
// a temporary file beside the target, which is renamed over the target on
// Commit. A failed or abandoned write leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile(); // discards an uncommitted temporary file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the file cannot be created (missing or read-only folder, a
    // directory at the path, ...). An existing regular file keeps its
    // permissions; a symbolic link keeps pointing at the replaced file. A
    // device or pipe at the path is written in place, as it cannot be replaced.
    bool Open(const std::string& path);
    // Buffered; a failure is remembered and reported by Commit.
    void Write(std::string_view data);
    // Writes out, syncs and renames over the target. False on any failure,
    // the target then unchanged.
    bool Commit();
    // Drops the new content; the target stays as it was.
    void Discard();

  private:
    bool Flush();

    std::string target_;
    std::string temp_;
    std::string buffer_;
    int fd_ = -1;
    bool direct_ = false;
    bool failed_ = false;
};

} // namespace orvane
