// Continuous speech processing on a voice channel: its echo-canceller
// parameters and the stream of what the channel hears, handed to the
// caller's callback in blocks of the transfer buffer size while a play may
// run on the same channel (full duplex).
#include <algorithm>

#include "board/board.h"
#include "voice/channel.h"

namespace simboard {
namespace {

constexpr unsigned long kTransferBufferSize = 0x30000005;  // ECCH_XFERBUFFERSIZE
constexpr long kDefaultTransferBytes = 16384;
constexpr long kLargestTransferBytes = 0x8000;

}  // namespace

int VoiceChannel::SetCspParameter(long h, unsigned long id, long value) {
  if (!cspCapable_) return Fail(h, EDX_NOSUPPORT, "The channel has no continuous speech processing");
  if (id == kTransferBufferSize && (value <= 0 || value > kLargestTransferBytes))
    return Fail(h, EDX_BADPARM, "Transfer buffer size out of range");
  cspParameters_[id] = value;
  board_.devices().SetError(h, EDX_NOERROR);
  return 0;
}

int VoiceChannel::CspParameter(long h, unsigned long id, long* value) const {
  if (!cspCapable_) return board_.devices().SetError(h, EDX_NOSUPPORT, "The channel has no continuous speech processing"), -1;
  auto it = cspParameters_.find(id);
  *value = it != cspParameters_.end() ? it->second : id == kTransferBufferSize ? kDefaultTransferBytes : 0;
  return 0;
}

int VoiceChannel::StartStream(long h, const DV_TPT* tpt, const DX_XPB* xpb, EC_STREAM_CB callback, unsigned mode) {
  if (!cspCapable_) return Fail(h, EDX_NOSUPPORT, "The channel has no continuous speech processing");
  if (stream_.running) return Fail(h, EDX_BUSY);
  if (!callback || !xpb) return Fail(h, EDX_BADPARM);
  if (!(mode & EV_ASYNC)) return Fail(h, EDX_BADPARM, "Streaming runs only asynchronously");
  Stream s;
  if (xpb->wFileFormat != FILE_FORMAT_VOX || !FormatOfXpb(*xpb, &s.format)) return Fail(h, EDX_XPBPARM);
  Terminations term;
  if (tpt && !ReadTerminations(tpt, &term)) return Fail(h, EDX_BADTPT);
  s.maxBytes = term.maxTimeMs < 0 ? -1 : static_cast<long>(term.maxTimeMs * s.format.ByteRate() / 1000);
  s.running = true;
  s.handle = h;
  s.callback = callback;
  s.encoder = std::make_unique<Encoder>(s.format);
  stream_ = std::move(s);
  board_.devices().SetError(h, EDX_NOERROR);
  board_.bus().Engage(this);
  return 0;
}

// Type 1 stops sending, 2 receiving (the stream), 3 both; the channel sends
// nothing of its own, so only the stream has something to stop.
int VoiceChannel::StopStream(long h, unsigned long type, unsigned) {
  if (!cspCapable_) return Fail(h, EDX_NOSUPPORT, "The channel has no continuous speech processing");
  if (type < 1 || type > 3) return Fail(h, EDX_BADPARM);
  if (type & 2) stream_ = Stream{};
  board_.devices().SetError(h, EDX_NOERROR);
  board_.Notify();
  return 0;
}

void VoiceChannel::ConsumeStream(const Frame& in) {
  long acc = stream_.byteAcc + static_cast<long>(stream_.format.ByteRate()) * kTickMs;
  size_t n = static_cast<size_t>(acc / 1000);
  stream_.byteAcc = acc % 1000;
  const size_t samples = stream_.format.bits ? n * 8 / stream_.format.bits : n;
  std::vector<int16_t> pcm = in.active ? in.pcm : std::vector<int16_t>(kFrameSamples, 0);
  std::vector<int16_t> resampled;
  Resample(pcm, kBusRate, stream_.format.rate, samples, resampled);
  stream_.encoder->Encode(resampled.data(), resampled.size(), stream_.pending);
  long block = kDefaultTransferBytes;
  CspParameter(stream_.handle, kTransferBufferSize, &block);
  bool ended = false;
  if (stream_.maxBytes >= 0 && stream_.bytes + static_cast<long>(stream_.pending.size()) >= stream_.maxBytes) {
    stream_.pending.resize(static_cast<size_t>(stream_.maxBytes - stream_.bytes));
    ended = true;
  }
  // The callback may stop the stream (or start another): check after each block.
  while (stream_.running && (static_cast<long>(stream_.pending.size()) >= block || (ended && !stream_.pending.empty()))) {
    const size_t take = std::min(stream_.pending.size(), static_cast<size_t>(block));
    std::string out = stream_.pending.substr(0, take);
    stream_.pending.erase(0, take);
    stream_.bytes += static_cast<long>(take);
    const long h = stream_.handle;
    if (stream_.callback(static_cast<int>(h), out.data(), static_cast<unsigned>(out.size())) < 0) break;
  }
  if (ended && stream_.running) stream_ = Stream{};
}

}  // namespace simboard
