#include "files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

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

// Named temporary files are ".NAME.tmpPID-N" beside the target.
std::string TempStem(const std::string& target)
{
    return FolderOf(target) + "/." + NameOf(target) + ".tmp";
}

// The writer's process id of a temporary file of `name`, or 0 when the entry
// is none of ours.
pid_t TempOwner(const std::string& name, const char* entry)
{
    const std::string prefix = "." + name + ".tmp";
    if (std::string_view(entry).substr(0, prefix.size()) != prefix)
        return 0;
    const char* p = entry + prefix.size();
    long long pid = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9' && pid <= INT_MAX; ++p)
        pid = pid * 10 + (*p - '0');
    if (p == digits || *p != '-' || pid <= 0 || pid > INT_MAX)
        return 0;
    const char* counter = ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p != counter && *p == '\0' ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files of `target` whose writer is gone (killed
// before it could clean up); those of live processes are theirs.
void RemoveStaleTemps(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const pid_t owner = TempOwner(name, e->d_name);
        if (owner == 0 || owner == ::getpid())
            continue;
        if (::kill(owner, 0) != 0 && errno == ESRCH)
            (void)::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

// A file nobody may write, or one this user may not, is read-only by choice.
bool ReadOnly(const std::string& path, const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

} // namespace

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Fail(int error)
{
    failure_ = std::generic_category().message(error);
    return false;
}

bool AtomicFile::Open(const std::string& path, Special special)
{
    Discard();
    failed_ = false;
    failure_.clear();
    buffer_.clear();
    if (path.empty())
        return Fail(ENOENT);
    target_ = path;
    struct stat st;
    exists_ = ::stat(path.c_str(), &st) == 0;
    if (exists_ && S_ISDIR(st.st_mode))
        return Fail(EISDIR);
    // Refused before any open: the open of a FIFO for writing waits for a
    // reader, maybe forever.
    if (exists_ && !S_ISREG(st.st_mode) && special == Special::kRefuse) {
        failure_ = "not a regular file";
        return false;
    }
    if (exists_ && !S_ISREG(st.st_mode)) {
        direct_ = true;
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd_ >= 0 || Fail(errno);
    }
    if (exists_ && ReadOnly(path, st))
        return Fail(EACCES);
    struct stat lst;
    if (exists_ && ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    RemoveStaleTemps(target_);
    // An unnamed file shows nothing in the folder until it is complete, also
    // when the writer is killed on the way.
    fd_ = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    if (!unnamed_ && !OpenNamedTemp())
        return false;
    if (exists_)
        (void)::fchmod(fd_, st.st_mode & 07777);
    return true;
}

bool AtomicFile::OpenNamedTemp()
{
    const std::string stem = TempStem(target_) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem + std::to_string(g_temp_counter++);
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

bool AtomicFile::OpenDescriptor(int fd)
{
    Discard();
    failed_ = false;
    failure_.clear();
    buffer_.clear();
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0)
        return Fail(errno);
    direct_ = true;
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
            Fail(n < 0 ? errno : ENOSPC);
        }
    }
    buffer_.clear();
    return !failed_;
}

bool AtomicFile::LinkIntoPlace()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    auto link_as = [&](const std::string& name) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        const int error = errno;
        // Without /proc: the direct way, which needs a privilege.
        if (::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        return error;
    };
    // Nothing to replace: the complete file appears under its name at once.
    if (!exists_) {
        const int error = link_as(target_);
        if (error == 0)
            return true;
        if (error != EEXIST)
            return Fail(error);
    }
    // A link cannot replace a file: link under a temporary name, rename over.
    const std::string stem = TempStem(target_) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; temp_.empty(); ++attempt) {
        std::string candidate = stem + std::to_string(g_temp_counter++);
        const int error = link_as(candidate);
        if (error == 0)
            temp_ = std::move(candidate);
        else if (error != EEXIST || attempt >= 100)
            return Fail(error);
    }
    return ::rename(temp_.c_str(), target_.c_str()) == 0 || Fail(errno);
}

bool AtomicFile::Commit()
{
    if (fd_ < 0)
        return false;
    bool ok = !failed_ && Flush();
    // Sync before the file takes the name: after a crash the name then shows
    // either the old content or the complete new one.
    if (ok && !direct_ && ::fsync(fd_) != 0)
        ok = Fail(errno);
    if (ok && unnamed_)
        ok = LinkIntoPlace(); // needs the descriptor; the content is synced
    if (::close(fd_) != 0 && ok && !unnamed_)
        ok = Fail(errno);
    fd_ = -1;
    if (ok && !direct_ && !unnamed_ && ::rename(temp_.c_str(), target_.c_str()) != 0)
        ok = Fail(errno);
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
    unnamed_ = false;
}

} // namespace orvane
