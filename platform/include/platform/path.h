// Paths. '\' is a separator as well as '/'. Names are resolved
// case-preservingly: the exact name first, then a case-insensitive match of
// each component in its directory. Drive letters are not supported.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// "a\b/c" -> "a/b/c"; keeps everything else as given.
std::string NormalizeSeparators(std::string_view p);
// p with '/' separators, made absolute from the current folder and without
// "." or ".." steps; as normalized when the current folder is unknown.
std::string AbsolutePath(std::string_view p);
// True when p starts with a drive letter ("C:").
bool HasDriveLetter(std::string_view p);
// Resolve an existing file or directory. Returns the path on disk, or empty
// when no component matches (exact first, then case-insensitive).
std::string ResolvePath(std::string_view p);
// Like ResolvePath for a file that may not exist yet: resolves the directory
// part and keeps the last component as given when nothing matches it.
std::string ResolveForCreate(std::string_view p);

std::string JoinPath(std::string_view dir, std::string_view name);
std::string DirName(std::string_view p);
std::string BaseName(std::string_view p);
std::string Extension(std::string_view p);   // with the dot, or empty

// $QEL_WINDIR, else ${XDG_CONFIG_HOME:-$HOME/.config}/qel (created on demand).
std::string WindowsDir();
// $QEL_RUNDIR, else $XDG_RUNTIME_DIR/qel, else
// ${XDG_STATE_HOME:-$HOME/.local/state}/qel/run, created 0700.
// Empty when that folder is not a folder of this user's alone (owner and
// mode 0700): nothing runtime is then placed anywhere.
std::string RuntimeDir();
// Why RuntimeDir() last came back empty: a text naming the folder and
// QEL_RUNDIR; empty when it never did.
std::string RuntimeDirProblem();
// "<runtime folder>/<name>", or empty when there is no runtime folder (an
// empty path opens nothing).
std::string RuntimePath(std::string_view name);
// A file in the Windows directory, resolved case-insensitively ("QEL.INI").
std::string WindowsDirFile(std::string_view name);

// Write 'data' to 'path' through a temporary file in the same directory
// (temp_file.h: private until complete, then given the old file's mode and
// group) and rename it over the old one; a link is written through to its
// target. Returns false (errno set) on failure; the old file is then
// untouched. A file with the read-only attribute (HasReadOnlyAttribute) is
// never replaced: EACCES, as the editor refuses to save over it. Synced, the new file and the directory are forced to disk
// before it returns; unsynced, a crash of the process still leaves the old
// or the new file whole, but a crash of the machine may lose the change (for
// notes rewritten often, whose loss costs little).
enum class Sync { Forced, Unforced };
bool WriteFileAtomic(const std::string& path, std::string_view data, Sync sync = Sync::Forced);
// Test hook called with the complete temporary file just before the rename
// (nullptr removes it); lets a test stop a write at its most fragile point.
using AtomicWriteHook = void (*)(const std::string& tempPath);
void SetAtomicWriteHook(AtomicWriteHook hook);
// Deletes the temporaries (temp_file.h) that killed writers left in 'dir':
// regular files of the temporaries' name shape, this user's, unchanged for
// a few minutes and locked by no writer. A program calls it at start for
// the folder it saves in.
void RemoveStaleTemporaries(const std::string& dir);
// The whole content of a regular file; a FIFO, device or folder is refused
// (EACCES) without waiting on it (fdio.h: OpenRegularFile).
bool ReadWholeFile(const std::string& path, std::string& out);

// Renames 'from' to 'to' only when no file of that name exists, in one step
// (a file made there meanwhile is never replaced): false with EEXIST then,
// as a rename onto an existing file fails on Windows.
bool RenameNoReplace(const std::string& from, const std::string& to);

// The Windows read-only attribute of a file: its owner may not write it, or
// this process may not. False when the file cannot be examined.
bool HasReadOnlyAttribute(const std::string& path);

// Files that hold callers' data (recordings, the engine's log) are created
// for the owner and the owner's group only.
constexpr unsigned kCallerDataFileMode = 0640;
// fopen for "wb" or "ab" (binary), creating a missing file with 'mode' less
// the umask; null with errno set. Only a regular file is opened, as
// OpenRegularFile does (fdio.h).
std::FILE* OpenFileCreating(const std::string& path, const char* how, unsigned mode);
// fopen for "rb" or "r+b" of an existing file, opened only as a regular
// file, as OpenRegularFile opens it; null with errno set.
std::FILE* OpenRegularStream(const std::string& path, const char* how);

}  // namespace plat
