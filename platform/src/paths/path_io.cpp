// Whole-file reads and atomic replacement: the new content goes to a
// temporary file in the same directory, is synced (unless the caller does
// without), and is renamed over the old file, so a crash leaves either the
// old or the new file, never a mix.
#include "platform/path.h"
#include "platform/fdio.h"
#include "platform/temp_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<AtomicWriteHook> g_beforeRename{nullptr};

// A symbolic link is written through to its target, as Windows does.
std::string WriteTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        if (::realpath(path.c_str(), buf)) return buf;
    }
    return path;
}

void SyncDir(const std::string& target) {
    std::string dir = DirName(target);
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A stream over an opened descriptor, which it then owns; null with errno
// set, the descriptor closed, when there is none.
std::FILE* StreamOf(int fd, const char* how) {
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, how);
    if (!f) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteHook hook) { g_beforeRename = hook; }

bool WriteFileAtomic(const std::string& path, std::string_view data, Sync sync) {
    const std::string target = WriteTarget(path);
    // A file the user could not write in place is kept, even where the
    // folder would let a rename replace it (and for root, as the editor's
    // save keeps it).
    if (HasReadOnlyAttribute(target)) return errno = EACCES, false;
    TempFile temp(target);
    if (!temp.Ok()) return false;
    if (WriteFull(temp.Fd(), data.data(), data.size()) != long(data.size()) || !temp.Finish(sync)) return false;
    if (AtomicWriteHook hook = g_beforeRename.load()) hook(temp.Path());
    if (!temp.PutInPlace()) return false;
    if (sync == Sync::Forced) SyncDir(target);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(std::size_t(st.st_size));
    char buf[65536];
    for (;;) {
        long n = ReadFull(fd, buf, sizeof buf);
        if (n < 0) {
            int err = errno;
            ::close(fd);
            out.clear();
            errno = err;
            return false;
        }
        out.append(buf, std::size_t(n));
        if (n < long(sizeof buf)) break;
    }
    ::close(fd);
    return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a link is refused just as surely.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

bool HasReadOnlyAttribute(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::FILE* OpenFileCreating(const std::string& path, const char* how, unsigned mode) {
    const int flags = O_WRONLY | O_CREAT | (how[0] == 'a' ? O_APPEND : O_TRUNC);
    return StreamOf(OpenRegularFile(path, flags, mode), how);
}

std::FILE* OpenRegularStream(const std::string& path, const char* how) {
    return StreamOf(OpenRegularFile(path, std::strchr(how, '+') ? O_RDWR : O_RDONLY), how);
}

}  // namespace plat
