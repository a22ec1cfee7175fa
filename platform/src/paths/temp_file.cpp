// A save's temporary: private from its creation, locked while its writer
// lives, given the target's mode only when its content is complete.
#include "platform/temp_file.h"
#include "temp_name.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kUmaskUnknown = 022;
constexpr int kNameTries = 100;

// The process's umask without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status) return kUmaskUnknown;
    unsigned mask = kUmaskUnknown;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(status);
    return mode_t(mask);
}

// A write lock over the whole file, held by the open file description: a
// sweep in any process, namespace or host sharing the folder sees it.
bool LockWhole(int fd) {
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// Where the saver may, the new content gets the owner (when 'withOwner')
// and group of the file it replaces: root saving a user's file leaves it the
// user's. A saver who may not give it that owner gives it the group alone,
// and where the saver may not give that either it keeps the saver's own.
void TakeTargetsOwner(int fd, const struct stat& old, bool withOwner) {
    struct stat own;
    if (::fstat(fd, &own) != 0) return;
    if (withOwner && own.st_uid != old.st_uid && ::fchown(fd, old.st_uid, old.st_gid) == 0) return;
    if (own.st_gid != old.st_gid) (void)::fchown(fd, uid_t(-1), old.st_gid);
}

// The owner, group and mode the new content gets: the replaced file's, or a
// new file's. The owner comes only from a regular file the rename replaces
// itself, never from what a link in its place points to (that lends its
// mode and group, as it always did).
bool TakeTargetsMode(int fd, const std::string& target) {
    struct stat old;
    const bool entry = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (!entry && ::stat(target.c_str(), &old) != 0) return ::fchmod(fd, kNewFileMode & ~CurrentUmask()) == 0;
    // The mode after the owner: a change of owner clears the set-id bits.
    TakeTargetsOwner(fd, old, entry);
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

TempFile::TempFile(const std::string& target) : target_(target) {
    static std::atomic<std::uint32_t> sequence{0};   // wraps within the names' 32 bits
    const std::string dir = DirName(target), base = BaseName(target);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        path_ = JoinPath(dir, TemporaryName(base, static_cast<unsigned long>(::getpid()), sequence++));
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        path_.clear();
        return;
    }
    // Without lock support in the file system the save still goes on; a
    // sweep there cannot take the lock either and so removes nothing.
    if (LockWhole(fd_)) lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

TempFile::~TempFile() {
    const int err = errno;
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);
    errno = err;
}

bool TempFile::Finish(Sync sync) {
    if (fd_ < 0) return errno = EBADF, false;
    bool ok = (sync == Sync::Unforced || ::fsync(fd_) == 0) && TakeTargetsMode(fd_, target_);
    int err = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    fd_ = -1;
    errno = err;
    return ok;
}

bool TempFile::PutInPlace() {
    if (path_.empty()) return errno = ENOENT, false;
    const bool ok = ::rename(path_.c_str(), target_.c_str()) == 0;
    const int err = errno;
    if (!ok) ::unlink(path_.c_str());
    path_.clear();
    errno = err;
    return ok;
}

}  // namespace plat
