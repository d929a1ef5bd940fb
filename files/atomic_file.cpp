#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace orvane {
namespace {

constexpr size_t kFlushSize = size_t{1} << 16;

std::atomic<unsigned> g_temp_counter{0};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Open(const std::string& path)
{
    Discard();
    failed_ = false;
    buffer_.clear();
    if (path.empty())
        return false;
    target_ = path;
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return false;
    if (exists && !S_ISREG(st.st_mode)) {
        direct_ = true;
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd_ >= 0;
    }
    direct_ = false;
    struct stat lst;
    if (exists && ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    const std::string stem =
        FolderOf(target_) + "/." + NameOf(target_) + ".tmp" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem + std::to_string(g_temp_counter++);
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST)
            return false;
    }
    if (fd_ < 0)
        return false;
    if (exists)
        (void)::fchmod(fd_, st.st_mode & 07777);
    return true;
}

void AtomicFile::Write(std::string_view data)
{
    if (fd_ < 0 || failed_)
        return;
    buffer_.append(data);
    if (buffer_.size() >= kFlushSize)
        Flush();
}

bool AtomicFile::Flush()
{
    const char* p = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0 && !failed_) {
        const ssize_t n = ::write(fd_, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            failed_ = true;
        }
    }
    buffer_.clear();
    return !failed_;
}

bool AtomicFile::Commit()
{
    if (fd_ < 0)
        return false;
    bool ok = !failed_ && Flush();
    // Sync before the rename: after a crash the name then shows either the
    // old content or the complete new one.
    if (ok && !direct_ && ::fsync(fd_) != 0)
        ok = false;
    if (::close(fd_) != 0)
        ok = false;
    fd_ = -1;
    if (ok && !direct_ && ::rename(temp_.c_str(), target_.c_str()) != 0)
        ok = false;
    if (ok)
        temp_.clear();
    Discard();
    return ok;
}

void AtomicFile::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
    direct_ = false;
}

} // namespace orvane
