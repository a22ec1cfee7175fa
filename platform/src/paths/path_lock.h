// Advisory write lock over a directory: writers of the files in it (INI
// files, registry files) serialise on it, across threads and processes.
// Readers take no lock; atomic replacement keeps what they see whole.
// The first lock of a folder in a process removes the temporaries that
// killed writers left in it.
#pragma once
#include <string>

namespace plat {

class DirLock {
public:
    explicit DirLock(const std::string& dir);   // blocks until held
    ~DirLock();
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace plat
