// Handles that read and write: named-pipe ends, anonymous pipes, mailslots,
// the standard streams and plain files, through the Windows-shaped calls.
// Every such handle is a kernel object: CloseHandle ends it and the waits
// see it signalled while it has something to read (or, for a listening
// pipe instance, a client waiting to be connected).
#pragma once
#include "platform/wintypes.h"

constexpr DWORD GENERIC_READ = 0x80000000u, GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1, FILE_SHARE_WRITE = 2, FILE_SHARE_DELETE = 4;
constexpr DWORD CREATE_NEW = 1, CREATE_ALWAYS = 2, OPEN_EXISTING = 3, OPEN_ALWAYS = 4,
                TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD STD_INPUT_HANDLE = DWORD(-10), STD_OUTPUT_HANDLE = DWORD(-11),
                STD_ERROR_HANDLE = DWORD(-12);

// "\\.\pipe\<name>" opens the client end of a named pipe, "\\.\mailslot\<name>"
// (or "\\*\mailslot\<name>") the writing end of a mailslot; any other name is
// a file (resolved case-insensitively). INVALID_HANDLE_VALUE on failure.
HANDLE CreateFile(const char* name, DWORD access, DWORD share, void* security, DWORD disposition,
                  DWORD flags, HANDLE templateFile);
// Blocking reads and writes; 'overlapped' must be nullptr.
BOOL ReadFile(HANDLE h, void* buffer, DWORD size, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE h, const void* buffer, DWORD size, DWORD* written, void* overlapped);
// Waits until the other end of a pipe has read everything written to it.
BOOL FlushFileBuffers(HANDLE h);
// Handles on descriptors 0, 1 and 2; never closed by CloseHandle.
HANDLE GetStdHandle(DWORD which);

// An inheritable pipe or file handle stays open, under the descriptor number
// plat::HandleFd gives, in every program started afterwards (plat::Spawn);
// the child takes it up with plat::AdoptFd. Handles start not inheritable.
constexpr DWORD HANDLE_FLAG_INHERIT = 1;
BOOL SetHandleInformation(HANDLE h, DWORD mask, DWORD flags);

namespace plat {
// The descriptor behind a pipe or file handle (for SpawnOptions), or -1.
int HandleFd(HANDLE h);
// Wraps a descriptor as a handle that owns it; 'isPipe' makes a read at the
// end report ERROR_BROKEN_PIPE as pipe reads do.
HANDLE AdoptFd(int fd, bool isPipe);
}  // namespace plat
