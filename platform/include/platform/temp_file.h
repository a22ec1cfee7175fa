// Temporary files beside the files they replace. Every temporary the system
// makes has one name shape of its own, ".~qel-<pid>-<n>.<name>", is created
// for its owner alone (0600) and stays locked (an open-file-description
// lock) by its writer until it is renamed into place or removed. A killed
// writer's lock goes with it; RemoveStaleTemporaries (path.h) then removes
// what is proven left over: a regular file of the shape, owned by the user
// sweeping, unchanged for kStaleTemporaryAge and not locked. A name alone
// never gets a file deleted.
#pragma once
#include "platform/path.h"

#include <chrono>
#include <string>
#include <string_view>

namespace plat {

// How long a temporary must be unchanged before a sweep may take it: a
// writer locks its temporary just after creating it, and a sweep never
// looks at one younger than this.
constexpr std::chrono::minutes kStaleTemporaryAge{5};

class TempFile {
public:
    // Creates and locks a new temporary in the folder of 'target'; Ok() is
    // false (errno set) when it cannot, for example in a folder the user
    // may not write.
    explicit TempFile(const std::string& target);
    // A temporary not put in place is removed.
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

    // Once the content is written: synced when forced, given the target's
    // mode and, where the user may, its owner and group (a new file's mode
    // when there is no target), and the written descriptor closed. The lock
    // stays.
    // False with errno set.
    bool Finish(Sync sync);
    // Renames the temporary over the target. False with errno set; the
    // temporary is then removed.
    bool PutInPlace();

private:
    std::string target_;
    std::string path_;   // empty once put in place or removed
    int fd_ = -1;        // written through until Finish
    int lockFd_ = -1;    // holds the lock until the temporary is gone
};

// A name of the temporaries' shape: the digits where the numbers are and
// nothing else (no blanks, signs, leading zeros or numbers that overflow).
bool IsTemporaryName(std::string_view name);

}  // namespace plat
