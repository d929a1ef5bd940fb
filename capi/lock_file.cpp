#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "capi/internal.h"

namespace orvane::capi {
namespace {

// A folder that only this user can enter: owned by the effective user, no
// access for group or others. Anyone else who could write there could plant
// the lock file, or hold it, and lock this user out.
bool IsPrivateFolder(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

int OpenFolder(const char* path, int extra_flags)
{
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

std::string UserLockFolderName()
{
    return "orvane_api-" + std::to_string(geteuid());
}

int OpenLockDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        int fd = OpenFolder(runtime, 0);
        if (fd >= 0 && IsPrivateFolder(fd))
            return fd;
        if (fd >= 0)
            ::close(fd);
    }
    // No private runtime folder: one of this user's own in the shared temp
    // directory, where another user may have put anything under that name.
    const char* tmp = std::getenv("TMPDIR");
    std::string path = tmp && tmp[0] == '/' ? tmp : "/tmp";
    path += "/" + UserLockFolderName();
    bool made = ::mkdir(path.c_str(), 0700) == 0;
    int fd = OpenFolder(path.c_str(), O_NOFOLLOW);
    if (fd < 0)
        return -1;
    // A folder made just now may have lost bits to the umask; it is ours, so it
    // can have them back.
    if (made)
        ::fchmod(fd, 0700);
    if (!IsPrivateFolder(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool LockFile::Open(int dir_fd, const char* name)
{
    Close();
    // O_CLOEXEC: a program this process starts must not keep the lock alive.
    // O_NOFOLLOW: the name may be a planted link.
    do {
        fd_ = ::openat(dir_fd, name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

bool LockFile::TryLock()
{
    int r;
    do {
        r = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

void LockFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace orvane::capi
