// The socket pair between the workbench and its debugger server: whole
// messages (SOCK_SEQPACKET), at most kMaxCallBytes each, one descriptor
// carried beside a message where the protocol says so.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace dbgwire {

// Both ends close on exec; room for the largest message either way.
bool MakeChannel(int ends[2]);
// Whether fd is one end of such a pair.
bool IsChannel(int fd);

// False when the peer is gone or the message does not fit.
bool SendMessage(int sock, std::span<const std::uint8_t> bytes, int passFd = -1);

enum class Received { Message, Closed, TimedOut, Failed };
// Waits up to timeoutMs (-1: no limit) for one message. A descriptor that
// came with it goes to *fd when fd is given (else it is closed); it closes
// on exec. A message longer than kMaxCallBytes is Failed.
Received ReceiveMessage(int sock, std::vector<std::uint8_t>& out, int timeoutMs, int* fd = nullptr);

}  // namespace dbgwire
