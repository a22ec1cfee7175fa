#include "ini_store.h"

#include "path_cache.h"
#include "path_lock.h"
#include "platform/path.h"

#include <cerrno>

namespace plat::ini {

namespace {

std::shared_ptr<const Document> ParseFile(std::string_view data) {
    return std::make_shared<const Document>(Document::Parse(data));
}

StampedCache<Document>& Cache() {
    static StampedCache<Document> cache;
    return cache;
}

}  // namespace

std::shared_ptr<const Document> Load(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return Cache().Get(path, ParseFile);
}

bool Modify(const std::string& path, const std::function<bool(Document&)>& edit, Sync sync) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    DirLock lock(DirName(path));
    if (!lock.Held()) return false;
    std::shared_ptr<const Document> current = Load(path);
    if (!current && errno != ENOENT) return false;
    Document doc = current ? *current : Document{};
    if (!edit(doc)) return true;
    return WriteFileAtomic(path, doc.Serialize(), sync);
}

}  // namespace plat::ini
