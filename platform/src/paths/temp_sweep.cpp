// Removes the temporaries that killed writers left, and nothing else: the
// name only picks the candidates; the file itself must prove it is one.
#include "platform/path.h"
#include "platform/temp_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A regular file of this user's alone that nobody changed for the stale age.
// A link is never followed: its own entry is what is looked at.
bool LooksLeftOver(const struct stat& st) {
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
           std::chrono::system_clock::now() - changed >= kStaleTemporaryAge;
}

// No writer holds the lock: a read lock is granted only then.
bool Unlocked(int fd) {
    struct flock whole{};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

void RemoveIfLeftOver(int dir, const char* name) {
    struct stat seen;
    if (::fstatat(dir, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !LooksLeftOver(seen)) return;
    // Opened without following a link or waiting on a device or pipe put
    // there meanwhile; the lock is held until the name is gone.
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened, now;
    if (::fstat(fd, &opened) == 0 && SameFile(opened, seen) && LooksLeftOver(opened) && Unlocked(fd) &&
        ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened))
        ::unlinkat(dir, name, 0);
    ::close(fd);
}

}  // namespace

void RemoveStaleTemporaries(const std::string& dir) {
    const int err = errno;
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!entries) {
        if (fd >= 0) ::close(fd);
        errno = err;
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(entries))
        if (IsTemporaryName(e->d_name)) candidates.emplace_back(e->d_name);
    for (const std::string& name : candidates) RemoveIfLeftOver(fd, name.c_str());
    ::closedir(entries);
    errno = err;
}

}  // namespace plat
