// Files that scripts name: found as the engine's builtins find them, and a
// field's text appended to one whole or not at all.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace dbp {

// The file on disk a script's name means: '\' separates, and each component
// that does not exist as spelled matches case-insensitively; a last
// component that matches nothing is kept as given (a file to create).
std::string ScriptFilePath(const std::u16string& name);

// How long an append waits for a lock that another holder has on the file.
constexpr std::chrono::milliseconds kAppendLockWait{10000};

// Appends 'bytes' at the end of the file (created when missing; a FIFO,
// device or folder is refused with EACCES), forced to disk, under a lock of
// the whole file: appenders in any process take turns, each waiting up to
// 'wait' for the others (and for a region a script locked), so no record is
// lost or interleaved. False with errno set when the lock did not come in
// time (EAGAIN) or any of it could not be written; the file is then cut back
// to what it held before. 'waiting' (for tests) is called once when the
// append starts to wait.
bool AppendWhole(const std::string& path, std::string_view bytes, std::chrono::milliseconds wait = kAppendLockWait,
                 const std::function<void()>& waiting = {});

}  // namespace dbp
