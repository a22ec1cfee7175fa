// The write end of the workbench's KDM pipe. Each message is written whole
// under one lock, so messages never interleave; a pipe whose reader is gone
// closes the channel instead of raising SIGPIPE.
#pragma once
#include <cstdint>
#include <vector>

namespace dbgengine {

// Takes the descriptor over (a previous one is closed).
void OpenChannel(int fd);
void CloseChannel();
bool ChannelOpen();
void SendMessage(const std::vector<std::uint8_t>& message);

}  // namespace dbgengine
