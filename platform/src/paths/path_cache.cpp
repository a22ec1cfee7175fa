/*
 * Reads a file into memory and keeps its descriptor open beside the stamp that identifies the
 * content. Read opens the new file, fills the caller's string and only then closes the descriptor
 * held before. A HeldFile owns at most one descriptor, -1 meaning none, and a move hands it over.
 */
#include "path_cache.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fdio.h"

namespace plat {

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_dev,        st.st_ino,         st.st_size,       st.st_mtim.tv_sec,
                     st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

HeldFile::~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
}

HeldFile& HeldFile::operator=(HeldFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        stamp_ = o.stamp_;
        o.fd_ = -1;
    }
    return *this;
}

bool HeldFile::Read(const std::string& path, std::string& data) {
    // A regular file only: a FIFO under a settings file's name would hold
    // up every reader of it.
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    data.clear();
    data.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::pread(fd, data.data() + got, data.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    // A file that shrank after the fstat ends early: 100 bytes expected and 60 read leave 60.
    data.resize(got);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    stamp_ = StampOf(st);
    return true;
}

}  // namespace plat
