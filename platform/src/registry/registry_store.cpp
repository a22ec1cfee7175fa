#include "registry_store.h"

#include "path_cache.h"
#include "path_lock.h"
#include "platform/error.h"
#include "platform/path.h"

#include <cerrno>
#include <sys/stat.h>

namespace plat::reg {

namespace {

std::shared_ptr<const Node> ParseFile(std::string_view data) { return std::make_shared<const Node>(ParseTree(data)); }

StampedCache<Node>& Cache() {
    static StampedCache<Node> cache;
    return cache;
}

}  // namespace

std::string HiveFile(Hive hive) {
    switch (hive) {
    case Hive::ClassesRoot: return WindowsDir() + "/registry/classes.reg";
    case Hive::LocalMachine: return WindowsDir() + "/registry/machine.reg";
    case Hive::CurrentUser: break;
    }
    return WindowsDir() + "/user.reg";
}

std::shared_ptr<const Node> Load(Hive hive) {
    auto root = Cache().Get(HiveFile(hive), ParseFile);
    return root ? root : std::make_shared<const Node>();
}

LONG Modify(Hive hive, const std::function<LONG(Node& root, bool& changed)>& edit) {
    std::string file = HiveFile(hive);
    std::string dir = DirName(file);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return LONG(ErrnoToWin(errno));
    DirLock lock(dir);
    if (!lock.Held()) return LONG(ErrnoToWin(errno));
    auto current = Cache().Get(file, ParseFile);
    if (!current && errno != ENOENT) return LONG(ErrnoToWin(errno));
    Node root = current ? *current : Node{};
    bool changed = false;
    LONG result = edit(root, changed);
    if (result != LONG(ERROR_SUCCESS) || !changed) return result;
    if (!WriteFileAtomic(file, SerializeTree(root))) return LONG(ErrnoToWin(errno));
    return result;
}

}  // namespace plat::reg
