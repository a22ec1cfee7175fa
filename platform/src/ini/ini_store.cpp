#include "ini_store.h"

#include "path_cache.h"
#include "path_lock.h"
#include "platform/fdio.h"
#include "platform/path.h"
#include "platform/text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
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

// A note's file, opened read-write once per note (-1 with the open's error
// when it cannot be).
struct NoteFile {
    explicit NoteFile(const std::string& path) : fd(OpenRegularFile(path, O_RDWR)), err(errno) {}
    ~NoteFile() { Close(); }
    NoteFile(const NoteFile&) = delete;
    NoteFile& operator=(const NoteFile&) = delete;
    bool Close() {
        bool ok = fd < 0 || ::close(fd) == 0;
        fd = -1;
        return ok;
    }
    // Opened although its owner may not write it: only root gets so far.
    bool ReadOnly() const {
        struct stat st;
        return fd >= 0 && ::fstat(fd, &st) == 0 && (st.st_mode & S_IWUSR) == 0;
    }
    int fd;
    int err;
};

// The bytes the last note left in its file. A file that still holds exactly
// them (one short read proves it) needs no whole read: a start writes a note
// per step.
struct LastNote {
    std::mutex use;   // notes of every folder share it
    std::string path, bytes;
};

LastNote& Last() {
    static LastNote last;
    return last;
}

bool Remember(const std::string& path, const std::string& bytes, bool written) {
    LastNote& last = Last();
    last.path = written ? path : std::string();
    last.bytes = written ? bytes : std::string();
    return written;
}

bool ReadNoteFile(const NoteFile& file, const std::string& path, std::string& now) {
    const LastNote& last = Last();
    if (file.fd >= 0 && last.path == path) {
        std::string got(last.bytes.size() + 1, '\0');
        ssize_t n = ::pread(file.fd, got.data(), got.size(), 0);
        if (n == ssize_t(last.bytes.size()) && got.compare(0, last.bytes.size(), last.bytes) == 0) {
            now = last.bytes;
            return true;
        }
    }
    return ReadWholeFile(path, now);
}

// Where 'next' differs from the file's bytes 'now' only in its last line,
// writes that line in place; 'done' tells whether that was the case.
bool RewriteLastLine(NoteFile& file, const std::string& path, const std::string& now, const std::string& next,
                     bool& done) {
    done = false;
    if (next.size() < 2 || now.empty() || now.back() != '\n') return true;
    std::size_t last = next.rfind('\n', next.size() - 2);
    if (last == std::string::npos) return true;
    std::size_t from = last + 1;
    if (now.size() <= from || std::memcmp(now.data(), next.data(), from) != 0 ||
        now.find('\n', from) != now.size() - 1)
        return true;
    done = true;
    if (file.fd < 0) {
        errno = file.err;
        return false;
    }
    const std::size_t size = next.size() - from;
    // A line no shorter than the old one leaves nothing behind it to cut.
    bool ok = ::pwrite(file.fd, next.data() + from, size, off_t(from)) == ssize_t(size) &&
              (next.size() >= now.size() || ::ftruncate(file.fd, off_t(next.size())) == 0);
    int err = errno;
    ok = file.Close() && ok;
    if (!ok) errno = err;
    Cache().Forget(path);
    return ok;
}

// Where the file already ends in the note's own layout (a lone "[section]"
// header named nowhere else, then "key=...") and its bytes are plain ASCII
// with one kind of line end throughout, reading and writing it back through
// a Document gives the same bytes: the note's line is changed without
// parsing the file. Gives the offset of that last line, or npos.
std::size_t NoteLineInPlace(std::string_view now, std::string_view section, std::string_view key) {
    constexpr std::size_t kNo = std::string_view::npos;
    if (now.empty() || now.back() != '\n' || Trim(key) != key || Trim(section) != section) return kNo;
    std::size_t first = now.find('\n');
    const bool crlf = first > 0 && now[first - 1] == '\r';
    for (std::size_t i = 0; i < now.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(now[i]);
        if (c == 0 || c >= 0x80) return kNo;
        if (c == '\r' && (!crlf || i + 1 == now.size() || now[i + 1] != '\n')) return kNo;
        if (c == '\n' && crlf && (i == 0 || now[i - 1] != '\r')) return kNo;
    }
    const std::size_t eol = crlf ? 2 : 1;
    std::size_t last = now.rfind('\n', now.size() - 1 - eol);
    if (last == kNo) return kNo;
    std::size_t lineAt = last + 1;
    std::string_view line = now.substr(lineAt, now.size() - eol - lineAt);
    std::size_t headerAt = last == 0 ? 0 : now.rfind('\n', last - 1);
    headerAt = headerAt == kNo ? 0 : headerAt + 1;
    std::string_view header = now.substr(headerAt, last + 1 - eol - headerAt);
    if (line.substr(0, key.size()) != key || line.size() == key.size() || line[key.size()] != '=' ||
        header.size() != section.size() + 2 || header.front() != '[' || header.back() != ']' ||
        header.substr(1, section.size()) != section)
        return kNo;
    const std::string folded = Lower(section);
    for (std::size_t at = 0; at < headerAt;) {
        std::size_t end = now.find('\n', at);
        std::string_view t = Trim(now.substr(at, end - at - (crlf ? 1 : 0)));
        if (!t.empty() && t.front() == '[') {
            std::size_t close = t.find(']');
            if (Lower(Trim(t.substr(1, close == kNo ? close : close - 1))) == folded) return kNo;
        }
        at = end + 1;
    }
    return lineAt;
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
    std::lock_guard<std::mutex> held(Last().use);
    DirLock lock(DirName(path));
    if (!lock.Held()) return false;
    NoteFile file(path);
    if (file.ReadOnly()) return errno = EACCES, false;
    std::string now;
    bool exists = ReadNoteFile(file, path, now);
    if (!exists && errno != ENOENT) return false;
    if (std::size_t at = exists ? NoteLineInPlace(now, section, key) : std::string::npos; at != std::string::npos) {
        std::string next = now.substr(0, at) + std::string(key) + "=" + std::string(value);
        next += now.size() > 1 && now[now.size() - 2] == '\r' ? "\r\n" : "\n";
        if (next == now) return true;
        bool done = false;
        bool ok = RewriteLastLine(file, path, now, next, done);
        if (done) return Remember(path, next, ok);
    }
    Document doc = exists ? Document::Parse(now) : Document{};
    if (!doc.SetLast(section, key, value)) return true;
    std::string next = doc.Serialize();
    if (exists && doc.GetEncoding() != Encoding::Utf16) {
        bool done = false;
        bool ok = RewriteLastLine(file, path, now, next, done);
        if (done) return Remember(path, next, ok);
    }
    return Remember(path, next, WriteFileAtomic(path, next, Sync::Unforced));
}

}  // namespace plat::ini
