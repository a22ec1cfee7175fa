// Whole-file reads and atomic replacement: the new content goes to a
// temporary file in the same directory, is synced (unless the caller does
// without), and is renamed over the old file, so a crash leaves either the
// old or the new file, never a mix.
#include "platform/path.h"
#include "platform/fdio.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <signal.h>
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

// Opens a new temporary file beside 'target'; mode 0666 less the umask.
int OpenTemp(const std::string& target, std::string& tempPath) {
    std::string dir = DirName(target);
    std::string stem = "." + BaseName(target) + ".tmp";
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = JoinPath(dir, stem + std::to_string(::getpid()) + "." + std::to_string(counter++));
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void SyncDir(const std::string& target) {
    std::string dir = DirName(target);
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool FillTemp(int fd, const std::string& target, std::string_view data, Sync sync) {
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) return false;
    return WriteFull(fd, data.data(), data.size()) == long(data.size()) &&
           (sync == Sync::Unforced || ::fsync(fd) == 0);
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteHook hook) { g_beforeRename = hook; }

bool WriteFileAtomic(const std::string& path, std::string_view data, Sync sync) {
    std::string target = WriteTarget(path);
    std::string temp;
    int fd = OpenTemp(target, temp);
    if (fd < 0) return false;
    bool ok = FillTemp(fd, target, data, sync);
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        if (AtomicWriteHook hook = g_beforeRename.load()) hook(temp);
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    if (sync == Sync::Forced) SyncDir(target);
    return true;
}

namespace {

// ".<name>.tmp<pid>.<n>" of a process that has ended.
bool IsStaleTemporary(const std::string& name) {
    std::size_t at = name.rfind(".tmp");
    if (name.size() < 2 || name[0] != '.' || at == 0 || at == std::string::npos) return false;
    char* end = nullptr;
    long pid = std::strtol(name.c_str() + at + 4, &end, 10);
    if (end == name.c_str() + at + 4 || *end != '.' || pid <= 0) return false;
    char* last = nullptr;
    std::strtoul(end + 1, &last, 10);
    if (last == end + 1 || *last != '\0') return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec))
        if (entry.is_regular_file(ec) && IsStaleTemporary(entry.path().filename().string()))
            ::unlink(entry.path().c_str());
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

bool HasReadOnlyAttribute(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::FILE* OpenFileCreating(const std::string& path, const char* how, unsigned mode) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (how[0] == 'a' ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, mode_t(mode));
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, how);
    if (!f) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

}  // namespace plat
