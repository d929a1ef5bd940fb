#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "capi/internal.h"

namespace orvane::capi {

std::string LockDirectory()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && value[0] == '/')
            return value;
    }
    return "/tmp";
}

bool LockFile::Open(const std::string& dir, const char* name)
{
    Close();
    std::string path = dir + "/" + name;
    // O_CLOEXEC: a program this process starts must not keep the lock alive.
    // O_NOFOLLOW: in a shared temp directory the name may be a planted link.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd_ >= 0;
}

void LockFile::Lock()
{
    while (::flock(fd_, LOCK_EX) < 0 && errno == EINTR) {
    }
}

bool LockFile::TryLock()
{
    int r;
    do {
        r = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

void LockFile::Unlock()
{
    ::flock(fd_, LOCK_UN);
}

void LockFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace orvane::capi
