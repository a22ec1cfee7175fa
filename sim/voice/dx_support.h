// What the voice library's exported functions share: the board locked, the
// channel or board behind a handle, and the wait of a synchronous call.
#pragma once
#include "board/access.h"
#include "voice/channel.h"

namespace simboard {

// The product id the voice boards report.
constexpr long kDxProductId = 0x7A;

struct VoiceCall : Access {
  explicit VoiceCall(long h) : handle(h) {
    device = board.devices().Find(h, DeviceKind::Voice);
    channel = device ? static_cast<VoiceChannel*>(device->object) : nullptr;
    if (!channel) board.devices().SetError(h, EDX_BADDEV);
  }
  // 'result' of a function that started something; a synchronous call
  // (mode without EV_ASYNC) first waits for its end.
  int Finish(int result, unsigned mode) {
    if (result != 0 || (mode & EV_ASYNC)) return result;
    uint64_t serial = channel->Serial();
    board.WaitFor(lock, [&] { return channel->Done(serial); });
    return 0;
  }
  // The routines a play or record calls for IO_UIO entries.
  DX_UIO UserIo() const;

  long handle;
  Device* device = nullptr;
  VoiceChannel* channel = nullptr;
};

// The routines dx_setuio installed for every channel.
DX_UIO& GlobalUserIo();

// Termination and call-analysis results a scenario gives a handle that is
// not an open channel.
struct StatusValues {
  long termMask = 0, cpTerm = 0, cpError = 0;
};
StatusValues& StatusOverride(long h);

}  // namespace simboard
