/*
 * Reads and changes the hive files. Load gives a shared, read-only tree from the cache; Modify
 * copies the cached tree, lets the edit change the copy and replaces the file, so trees already
 * handed out stay as they were. In user scope the classes hive is read as two files merged but
 * changed in the user's file alone. SetClassesScope switches later calls between that and the
 * installation's file.
 */
#include "registry_store.h"

#include "path_cache.h"
#include "path_lock.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/reg_classes.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace plat::reg {

namespace {

std::shared_ptr<const Node> ParseFile(std::string_view data) { return std::make_shared<const Node>(ParseTree(data)); }

StampedCache<Node>& Cache() {
    static StampedCache<Node> cache;
    return cache;
}

std::atomic<ClassesScope> g_classesScope{ClassesScope::User};

bool SystemScope(Hive hive) { return hive == Hive::ClassesRoot && g_classesScope == ClassesScope::System; }

// The user's keys laid over the installation's: the user's values win.
void Overlay(Node& base, const Node& top) {
    for (const Value& v : top.values) base.SetValue(v.name, v.type, v.data);
    for (const Node& child : top.children) {
        // A key in both trees keeps the installation's spelling and is merged level by level. One
        // that the user's tree alone has is copied with its whole subtree.
        if (Node* mine = base.Child(child.name)) Overlay(*mine, child);
        else base.AddChild(child.name) = child;
    }
}

// The merged classes of the last pair of hive contents read.
std::shared_ptr<const Node> MergedClasses(const std::shared_ptr<const Node>& system,
                                          const std::shared_ptr<const Node>& user) {
    static std::mutex lock;
    static std::shared_ptr<const Node> lastSystem, lastUser, merged;
    std::lock_guard<std::mutex> guard(lock);
    // Compares pointers, not contents. Holding on to both inputs ensures that a new tree cannot
    // get an old one's address and pass for it.
    if (system != lastSystem || user != lastUser || !merged) {
        auto root = std::make_shared<Node>(*system);
        Overlay(*root, *user);
        lastSystem = system;
        lastUser = user;
        merged = std::move(root);
    }
    return merged;
}

}  // namespace

std::string HiveFile(Hive hive) {
    switch (hive) {
    case Hive::ClassesRoot:
        return SystemScope(hive) ? SystemClassesFile() : WindowsDir() + "/registry/classes.reg";
    case Hive::LocalMachine: return WindowsDir() + "/registry/machine.reg";
    case Hive::CurrentUser: break;
    }
    return WindowsDir() + "/user.reg";
}

std::shared_ptr<const Node> Load(Hive hive) {
    auto root = Cache().Get(HiveFile(hive), ParseFile);
    if (hive == Hive::ClassesRoot && !SystemScope(hive)) {
        auto system = Cache().Get(SystemClassesFile(), ParseFile);
        if (system) return root ? MergedClasses(system, root) : system;
    }
    return root ? root : std::make_shared<const Node>();
}

LONG Modify(Hive hive, const std::function<LONG(Node& root, bool& changed)>& edit) {
    std::string file = HiveFile(hive);
    std::string dir = DirName(file);
    // The installation's classes are read by every user of it.
    const bool shared = SystemScope(hive);
    if (::mkdir(dir.c_str(), shared ? 0755 : 0700) != 0 && errno != EEXIST) return LONG(ErrnoToWin(errno));
    DirLock lock(dir);
    if (!lock.Held()) return LONG(ErrnoToWin(errno));
    // Read after the lock is taken, so the edit starts from what the last writer left.
    auto current = Cache().Get(file, ParseFile);
    // A file that does not exist starts an empty hive. Another read error must stop here, or the
    // write below would replace keys that could not be read.
    if (!current && errno != ENOENT) return LONG(ErrnoToWin(errno));
    Node root = current ? *current : Node{};
    bool changed = false;
    LONG result = edit(root, changed);
    if (result != LONG(ERROR_SUCCESS) || !changed) return result;
    if (!WriteFileAtomic(file, SerializeTree(root))) return LONG(ErrnoToWin(errno));
    // Lets other users read the file whatever mode the write gave it.
    if (shared) ::chmod(file.c_str(), 0644);
    return result;
}

}  // namespace plat::reg

namespace plat {

std::string SystemClassesFile() {
    // Found from the program's own place: /opt/x/bin/app gives
    // /opt/x/bin/../share/qel/registry/classes.reg.
    static const std::string file = [] {
        std::string exe = ExecutablePath();
        return exe.substr(0, exe.rfind('/')) + "/../share/qel/registry/classes.reg";
    }();
    return file;
}

void SetClassesScope(ClassesScope scope) { reg::g_classesScope = scope; }

}  // namespace plat
