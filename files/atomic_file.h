// Replaces a file only once its new content is complete: the content goes to
// an unnamed temporary file in the target's folder, which is linked into
// place on Commit. Where the file system has no unnamed files, a hidden
// temporary file beside the target takes its place, and the ones a killed
// writer left behind are removed. A failed or abandoned write leaves the old
// file as it was.
#pragma once

#include <string>
#include <string_view>

#include "files/path_rules.h"

namespace orvane {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile(); // discards an uncommitted temporary file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the file cannot be created (missing or read-only folder, a
    // directory at the path, ...) or is read-only: a file nobody may write
    // was made so on purpose and is not replaced. An existing regular file
    // keeps its permissions; a symbolic link keeps pointing at the replaced
    // file. A device or pipe at the path (or behind a link there) is refused
    // without being opened, or, when `special` allows it, written in place,
    // as it cannot be replaced.
    bool Open(const std::string& path, Special special = Special::kRefuse);
    // Writes in place to a descriptor the caller keeps open (standard output).
    bool OpenDescriptor(int fd);
    // Buffered; a failure is remembered and reported by Commit.
    void Write(std::string_view data);
    // Writes out, syncs and puts the file in place. False on any failure,
    // the target then unchanged.
    bool Commit();
    // Drops the new content; the target stays as it was.
    void Discard();
    // Why Open or Commit failed, in the system's words; empty otherwise.
    const std::string& failure() const { return failure_; }

  private:
    bool Flush();
    bool Fail(int error);
    bool OpenNamedTemp();
    bool LinkIntoPlace();

    std::string target_;
    std::string temp_;     // the named temporary file, when there is one
    bool unnamed_ = false; // fd_ is an unnamed file of the target's folder
    bool exists_ = false;  // a file was at the target when it was opened
    std::string buffer_;
    int fd_ = -1;
    bool direct_ = false;
    bool failed_ = false;
    std::string failure_;
};

} // namespace orvane
