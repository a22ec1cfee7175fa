// Mailslots: "\\.\mailslot\<name>" is an AF_UNIX datagram socket at
// <rundir>/mailslot/<name> (mode 0600). The reader keeps each message whole,
// empty ones too; messages from another user (but root) or longer than the
// maximum size are dropped. The reader holds at most
// kMailslotQueued messages; the rest wait in the socket, whose own limit then
// holds the writers back. Writers open the name with CreateFile (or
// plat::OpenMailslot) and send with WriteFile.
#pragma once
#include "platform/fileio.h"
#include "platform/wintypes.h"

constexpr DWORD MAILSLOT_WAIT_FOREVER = 0xFFFFFFFFu;
constexpr DWORD MAILSLOT_NO_MESSAGE = 0xFFFFFFFFu;
constexpr DWORD kMailslotQueued = 64;

// maxMessageSize 0: any size. readTimeout: ms ReadFile waits for a message
// (0: none, MAILSLOT_WAIT_FOREVER); a read that times out fails with
// ERROR_SEM_TIMEOUT. A name in use gives ERROR_ALREADY_EXISTS.
HANDLE CreateMailslot(const char* name, DWORD maxMessageSize, DWORD readTimeout, void* security);
// Size of the next message (MAILSLOT_NO_MESSAGE when none) and how many wait.
BOOL GetMailslotInfo(HANDLE slot, DWORD* maxMessageSize, DWORD* nextSize, DWORD* messageCount,
                     DWORD* readTimeout);
BOOL SetMailslotInfo(HANDLE slot, DWORD readTimeout);

namespace plat {
// A writer of a mailslot and of nothing else: a name that is not a
// mailslot's fails with ERROR_INVALID_NAME, and one whose socket is missing
// or not a datagram socket with ERROR_FILE_NOT_FOUND, both without waiting.
HANDLE OpenMailslot(const char* name);
}  // namespace plat
