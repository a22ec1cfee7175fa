// Mailslots: "\\.\mailslot\<name>" is an AF_UNIX datagram socket at
// <rundir>/mailslot/<name> (mode 0600). The reader keeps each message whole;
// messages from another user (but root) or longer than the maximum size are
// dropped. Writers open the name with CreateFile and send with WriteFile.
#pragma once
#include "platform/fileio.h"
#include "platform/wintypes.h"

constexpr DWORD MAILSLOT_WAIT_FOREVER = 0xFFFFFFFFu;
constexpr DWORD MAILSLOT_NO_MESSAGE = 0xFFFFFFFFu;

// maxMessageSize 0: any size. readTimeout: ms ReadFile waits for a message
// (0: none, MAILSLOT_WAIT_FOREVER); a read that times out fails with
// ERROR_SEM_TIMEOUT. A name in use gives ERROR_ALREADY_EXISTS.
HANDLE CreateMailslot(const char* name, DWORD maxMessageSize, DWORD readTimeout, void* security);
// Size of the next message (MAILSLOT_NO_MESSAGE when none) and how many wait.
BOOL GetMailslotInfo(HANDLE slot, DWORD* maxMessageSize, DWORD* nextSize, DWORD* messageCount,
                     DWORD* readTimeout);
BOOL SetMailslotInfo(HANDLE slot, DWORD readTimeout);
