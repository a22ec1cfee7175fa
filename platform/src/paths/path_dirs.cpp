// The Windows directory (configuration files) and the runtime directory
// (sockets, locks, shared names). Both are created on demand; the runtime
// directory is private to the user.
#include "platform/path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// The runtime folder holds our sockets and named objects: it must be a
// real folder of ours that nobody else can enter, or someone else could
// read, plant or squat them. Empty when it is, else why not.
std::string PrivacyProblem(const std::string& dir) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return "cannot be created: " + std::string(std::strerror(errno));
    char why[160];
    // A link of someone else's could be pointed elsewhere after the check.
    if (S_ISLNK(st.st_mode) && st.st_uid != ::geteuid()) return "is a link of another user";
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "is not a folder";
    if (st.st_uid != ::geteuid()) {
        std::snprintf(why, sizeof why, "belongs to user %u, not to user %u", unsigned(st.st_uid),
                      unsigned(::geteuid()));
        return why;
    }
    if ((st.st_mode & 077) != 0) {
        std::snprintf(why, sizeof why, "is open to others (mode %04o, not 0700)", unsigned(st.st_mode & 07777));
        return why;
    }
    return {};
}

struct RunDirCheck {
    std::mutex lock;
    std::set<std::string> good;
    std::string problem;
};

RunDirCheck& RunDirs() {
    static auto* c = new RunDirCheck;   // used until the process ends
    return *c;
}

// 'dir' once it is made and found private; else empty, with the problem
// kept and told once on stderr.
std::string CheckedRunDir(const std::string& dir) {
    RunDirCheck& c = RunDirs();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.good.count(dir)) return dir;
    MakeDirs(dir, 0700);
    std::string why = PrivacyProblem(dir);
    if (why.empty()) {
        c.good.insert(dir);
        return dir;
    }
    std::string text = "The runtime folder " + dir + " " + why +
                       "; nothing is placed in it. Set QEL_RUNDIR to a folder of this user's alone (mode 0700).";
    if (text != c.problem) std::fprintf(stderr, "QEL: %s\n", text.c_str());
    c.problem = text;
    return {};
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
    if (dir.empty()) {
        std::string xdg = Env("XDG_RUNTIME_DIR");
        // Not a shared folder such as /tmp, where another user could make
        // the folder first: one under the user's own home.
        std::string state = Env("XDG_STATE_HOME");
        if (state.empty()) state = HomeDir() + "/.local/state";
        dir = xdg.empty() ? state + "/qel/run" : xdg + "/qel";
    }
    return CheckedRunDir(dir);
}

std::string RuntimeDirProblem() {
    RunDirCheck& c = RunDirs();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.problem;
}

std::string RuntimePath(std::string_view name) {
    std::string dir = RuntimeDir();
    return dir.empty() ? dir : JoinPath(dir, name);
}

std::string WindowsDirFile(std::string_view name) { return ResolveForCreate(JoinPath(WindowsDir(), name)); }

}  // namespace plat
