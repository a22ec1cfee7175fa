#include "ini_store.h"

#include "path_cache.h"
#include "path_lock.h"
#include "platform/path.h"

#include "platform/fdio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace plat::ini {

namespace {

std::shared_ptr<const Document> ParseFile(std::string_view data) {
    return std::make_shared<const Document>(Document::Parse(data));
}

StampedCache<Document>& Cache() {
    static StampedCache<Document> cache;
    return cache;
}

// Where 'next' differs from the file's bytes 'now' only in its last line,
// writes that line in place; 'done' tells whether that was the case.
bool RewriteLastLine(const std::string& path, const std::string& now, const std::string& next, bool& done) {
    done = false;
    if (next.size() < 2 || now.empty() || now.back() != '\n') return true;
    std::size_t last = next.rfind('\n', next.size() - 2);
    if (last == std::string::npos) return true;
    std::size_t from = last + 1;
    if (now.size() <= from || std::memcmp(now.data(), next.data(), from) != 0 ||
        now.find('\n', from) != now.size() - 1)
        return true;
    done = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::lseek(fd, off_t(from), SEEK_SET) == off_t(from) &&
              WriteFull(fd, next.data() + from, next.size() - from) == long(next.size() - from) &&
              ::ftruncate(fd, off_t(next.size())) == 0;
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) errno = err;
    Cache().Forget(path);
    return ok;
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

bool ModifyNote(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    DirLock lock(DirName(path));
    if (!lock.Held()) return false;
    std::string now;
    bool exists = ReadWholeFile(path, now);
    if (!exists && errno != ENOENT) return false;
    Document doc = exists ? Document::Parse(now) : Document{};
    if (!doc.SetLast(section, key, value)) return true;
    std::string next = doc.Serialize();
    if (exists && doc.GetEncoding() != Encoding::Utf16) {
        bool done = false;
        bool ok = RewriteLastLine(path, now, next, done);
        if (done) return ok;
    }
    return WriteFileAtomic(path, next, Sync::Unforced);
}

}  // namespace plat::ini
