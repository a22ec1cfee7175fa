// The mailslot thread: the only reader of the registrar. It waits for a
// message (or the stop) without polling, tells registrations and commands
// apart by size, and logs and drops any other message.
#pragma once
#include "platform/wintypes.h"

#include <cstdint>
#include <string>

struct RoutingContext;

// Creates the registrar; INVALID_HANDLE_VALUE (logged) when it cannot.
HANDLE CreateRegistrar(RoutingContext& ctx, const char* name);
// Reads and handles one waiting message; false (logged) when the
// registrar failed.
bool TakeMessage(RoutingContext& ctx, HANDLE registrar);
// The thread: until the stop or a failure of the registrar. Its exit code.
DWORD MailslotThread(RoutingContext& ctx, const char* registrarName);

// The first at most 20 bytes as lower-case hexadecimal pairs.
std::string HexDump(const std::uint8_t* bytes, std::size_t size);
