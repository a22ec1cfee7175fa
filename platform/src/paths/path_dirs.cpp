// The Windows directory (configuration files) and the runtime directory
// (sockets, locks, shared names). Both are created on demand; the runtime
// directory is private to the user.
#include "platform/path.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string{};
}

std::string HomeDir() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string("/tmp");
}

// mkdir -p with 'mode' for each directory it creates.
bool MakeDirs(const std::string& dir, mode_t mode) {
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        std::string part = dir.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Creates a directory once per process and path, so repeated look-ups of
// the Windows directory cost no system call.
void EnsureDir(const std::string& dir, mode_t mode) {
    static std::mutex lock;
    static std::set<std::string> made;
    std::lock_guard<std::mutex> guard(lock);
    if (made.count(dir)) return;
    if (MakeDirs(dir, mode)) made.insert(dir);
}

// The shared /tmp fallback must be ours and private, or someone else could
// read or plant our sockets.
bool IsPrivateDir(const std::string& dir) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string WindowsDir() {
    std::string dir = Env("QEL_WINDIR");
    if (dir.empty()) {
        std::string config = Env("XDG_CONFIG_HOME");
        dir = (config.empty() ? HomeDir() + "/.config" : config) + "/qel";
    }
    EnsureDir(dir, 0700);
    return dir;
}

std::string RuntimeDir() {
    std::string dir = Env("QEL_RUNDIR");
    if (!dir.empty()) {
        EnsureDir(dir, 0700);
        return dir;
    }
    std::string xdg = Env("XDG_RUNTIME_DIR");
    if (!xdg.empty()) {
        dir = xdg + "/qel";
        EnsureDir(dir, 0700);
        return dir;
    }
    dir = "/tmp/qel-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (!IsPrivateDir(dir)) {
        errno = EACCES;
        return {};
    }
    return dir;
}

std::string WindowsDirFile(std::string_view name) { return ResolveForCreate(JoinPath(WindowsDir(), name)); }

}  // namespace plat
