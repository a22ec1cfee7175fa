// Parsed files kept between reads. An entry is valid while the file's
// device, inode, size, modification and change times are unchanged. The
// entry keeps the file it was read from open, so that file's inode number
// cannot be handed to a replacement while the entry exists.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace plat {

struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st);

// An open file with its content and stamp; closes the file when destroyed.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(HeldFile&& o) noexcept : fd_(o.fd_), stamp_(o.stamp_) { o.fd_ = -1; }
    HeldFile& operator=(HeldFile&& o) noexcept;
    // Opens and reads 'path'; false (errno set) when it cannot.
    bool Read(const std::string& path, std::string& data);
    const FileStamp& Stamp() const { return stamp_; }

private:
    int fd_ = -1;
    FileStamp stamp_;
};

template <class T>
class StampedCache {
public:
    using Parser = std::shared_ptr<const T> (*)(std::string_view data);

    // The parsed content of 'path'; nullptr (errno set) when it cannot be read.
    std::shared_ptr<const T> Get(const std::string& path, Parser parse) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = entries_.find(path);
            if (it != entries_.end() && it->second.file.Stamp() == StampOf(st)) return it->second.value;
        }
        Entry entry;
        std::string data;
        if (!entry.file.Read(path, data)) return nullptr;
        entry.value = parse(data);
        std::shared_ptr<const T> value = entry.value;
        std::lock_guard<std::mutex> guard(lock_);
        if (entries_.size() >= kMaxEntries) entries_.clear();
        entries_[path] = std::move(entry);
        return value;
    }

    // For a file changed in place within one tick of the clock, whose stamp
    // may then look unchanged.
    void Forget(const std::string& path) {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.erase(path);
    }

    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.clear();
    }

private:
    static constexpr std::size_t kMaxEntries = 64;
    struct Entry {
        HeldFile file;
        std::shared_ptr<const T> value;
    };
    std::mutex lock_;
    std::map<std::string, Entry> entries_;
};

}  // namespace plat
