#include "path_lock.h"

#include "platform/path.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

namespace {

// Once per folder and process: the temporaries of writers killed in an
// earlier run would otherwise stay in the Windows directory for good.
void SweepOnce(const std::string& dir) {
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!swept.insert(dir).second) return;
    }
    int err = errno;
    RemoveStaleTemporaries(dir);
    errno = err;
}

}  // namespace

DirLock::DirLock(const std::string& dir) {
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        errno = err;
        return;
    }
    SweepOnce(dir);
}

DirLock::~DirLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat
