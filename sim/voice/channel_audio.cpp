// Plays, records and what the channel hears: paced transfer of bytes,
// silence, and the time conditions of the running function.
#include <algorithm>
#include <cstdlib>

#include "board/board.h"
#include "voice/channel.h"

namespace simboard {
namespace {

// A sample below this magnitude is silence (about -35 dBm0).
constexpr int kSilenceLevel = 600;
// The channel reports silence after this much of it, and sound at once.
constexpr int64_t kSilenceOnSamples = kBusRate / 5;
constexpr int64_t kRecordBeepMs = 200;
constexpr int kSamplesPerMs = kBusRate / 1000;
// A play's file is read this far ahead of its ticks, outside the board lock:
// far enough that a feeder held up on a loaded host seldom lets a play run
// dry. The application's read routines are read only a few ticks ahead, so
// that a routine streaming in real time is not outrun.
constexpr int kFileAheadMs = 1000;
constexpr int kRoutineAheadMs = 5 * kTickMs;

// Bytes that one tick of a function in 'format' moves, keeping the remainder.
size_t TickBytes(const AudioFormat& format, long* acc) {
  *acc += static_cast<long>(format.ByteRate()) * kTickMs;
  size_t n = static_cast<size_t>(*acc / 1000);
  *acc %= 1000;
  return n;
}

long MaxBytes(const Terminations& t, const AudioFormat& f) {
  return t.maxTimeMs < 0 ? -1 : static_cast<long>(t.maxTimeMs * f.ByteRate() / 1000);
}

bool FormatOf(const DX_XPB* xpb, unsigned mode, AudioFormat* format, bool* wave) {
  *wave = xpb && xpb->wFileFormat == FILE_FORMAT_WAVE;
  if (!xpb) return *format = FormatOfMode(mode), true;
  if (xpb->wFileFormat != FILE_FORMAT_VOX && xpb->wFileFormat != FILE_FORMAT_WAVE) return false;
  // A Wave play takes its format from the file; the XPB's may be left open.
  return FormatOfXpb(*xpb, format) || (*wave && xpb->wDataFormat == 0);
}

}  // namespace

int VoiceChannel::Play(long h, const DX_IOTT* iott, const DV_TPT* tpt, const DX_XPB* xpb, unsigned mode, DX_UIO uio) {
  Operation op;
  if (!Prepare(h, OpKind::Play, tpt, mode, &op)) return -1;
  bool wave;
  if (!FormatOf(xpb, mode, &op.format, &wave)) return Fail(h, EDX_XPBPARM);
  std::vector<TransferEntry> entries;
  if (!ReadTransferTable(iott, wave, &entries)) return Fail(h, EDX_BADIOTT);
  auto reader = std::make_unique<TransferReader>(std::move(entries), uio);
  std::string why;
  if (!reader->Start(&op.format, &why)) return Fail(h, EDX_BADIOTT, "Invalid transfer table: " + why);
  const auto bytesIn = [&](int ms) { return static_cast<size_t>(op.format.ByteRate()) * ms / 1000; };
  op.feed = std::make_shared<PlayFeed>(std::move(reader), PlayFeed::Ahead{bytesIn(kFileAheadMs), bytesIn(kRoutineAheadMs)},
                                       std::make_unique<Decoder>(op.format));
  op.maxBytes = MaxBytes(op.term, op.format);
  board_.AddFeed(op.feed);
  return Launch(std::move(op));
}

int VoiceChannel::Record(long h, const DX_IOTT* iott, const DV_TPT* tpt, const DX_XPB* xpb, unsigned mode,
                         const SC_TSINFO* slots, DX_UIO uio) {
  Operation op;
  if (!Prepare(h, OpKind::Record, tpt, mode, &op)) return -1;
  bool wave;
  if (!FormatOf(xpb, mode, &op.format, &wave) || (xpb && !FormatOfXpb(*xpb, &op.format)))
    return Fail(h, EDX_XPBPARM);
  if (slots) {
    if (slots->sc_numts != 2 || !slots->sc_tsarrayp) return Fail(h, EDX_BADPARM, "Two time slots are recorded");
    for (uint32_t i = 0; i < 2; ++i) {
      if (!board_.bus().Owner(slots->sc_tsarrayp[i])) return Fail(h, EDX_BADPARM, "No transmitter on a recorded slot");
      op.slots.push_back(slots->sc_tsarrayp[i]);
    }
  }
  std::vector<TransferEntry> entries;
  if (!ReadTransferTable(iott, wave, &entries)) return Fail(h, EDX_BADIOTT);
  op.writer = std::make_unique<TransferWriter>(std::move(entries), uio);
  if (!op.writer->Start(op.format)) {
    if (!op.writer->FileFailure().empty()) return FailFile(h, *op.writer);
    return Fail(h, EDX_BADIOTT, "Invalid transfer table: cannot write the first entry");
  }
  op.encoder = std::make_unique<Encoder>(op.format);
  op.maxBytes = MaxBytes(op.term, op.format);
  if (mode & RM_TONE) op.beepMs = kRecordBeepMs;
  return Launch(std::move(op));
}

void VoiceChannel::ProducePlay(Frame& out) {
  if (op_.paused) return;
  size_t n = TickBytes(op_.format, &op_.byteAcc);
  if (op_.maxBytes >= 0) n = std::min(n, static_cast<size_t>(op_.maxBytes - op_.bytes));
  out.raw.resize(n);
  bool ended = false, failed = false;
  decoded_.clear();
  size_t got = n ? op_.feed->Read(out.raw.data(), n, decoded_, &ended, &failed) : 0;
  out.raw.resize(got);
  op_.bytes += static_cast<long>(got);
  if (got) {
    out.active = true;
    out.format = op_.format;
    Resample(decoded_, op_.format.rate, kBusRate, kFrameSamples, out.pcm);
  }
  if (failed) op_.pending |= TM_ERROR;
  else if (ended) op_.pending |= TM_EOD;
  if (op_.maxBytes >= 0 && op_.bytes >= op_.maxBytes) op_.pending |= TM_MAXTIME;
}

void VoiceChannel::CloseFeed(Operation& op) {
  if (!op.feed) return;
  op.feed->Close();
  board_.DropFeed(op.feed.get());
}

void VoiceChannel::ConsumeRecord(const Frame& in) {
  if (op_.beepMs > 0) {
    op_.beepMs -= kTickMs;
    return;
  }
  size_t n = TickBytes(op_.format, &op_.byteAcc);
  // What arrives: the slot listened to, or the sum of the two recorded slots.
  const Frame* source = &in;
  Frame mixed;
  if (!op_.slots.empty()) {
    for (int s : op_.slots) {
      const Frame& f = board_.bus().Heard(s);
      if (f.active) MixInto(mixed.pcm, f.pcm), mixed.active = true;
    }
    source = &mixed;
  }
  std::string data;
  if (source->active && source->format == op_.format && op_.slots.empty()) {
    data = source->raw;
  } else {
    std::vector<int16_t> pcm = source->active ? source->pcm : std::vector<int16_t>(kFrameSamples, 0);
    size_t samples = op_.format.bits ? n * 8 / op_.format.bits : n;
    // A byte that does not make a whole sample waits for the next tick.
    size_t used = op_.format.bits ? samples * op_.format.bits / 8 : n;
    op_.byteAcc += static_cast<long>(n - used) * 1000;
    std::vector<int16_t> resampled;
    Resample(pcm, kBusRate, op_.format.rate, samples, resampled);
    op_.encoder->Encode(resampled.data(), resampled.size(), data);
  }
  // Silence ends the recording at the sample where it reached its length.
  size_t keep = data.size();
  const std::vector<int16_t>* heard = source->active ? &source->pcm : nullptr;
  for (size_t i = 0; i < kFrameSamples; ++i) {
    bool silent = !heard || i >= heard->size() || std::abs((*heard)[i]) < kSilenceLevel;
    op_.silentSamples = silent ? op_.silentSamples + 1 : 0;
    op_.loudSamples = silent ? 0 : op_.loudSamples + 1;
    long reason = 0;
    if (op_.term.maxSilenceMs >= 0 && op_.silentSamples >= op_.term.maxSilenceMs * kSamplesPerMs) reason = TM_MAXSIL;
    if (op_.term.maxNoSilenceMs >= 0 && op_.loudSamples >= op_.term.maxNoSilenceMs * kSamplesPerMs) reason |= TM_MAXNOSIL;
    if (reason) {
      keep = data.size() * (i + 1) / kFrameSamples;
      op_.pending |= reason;
      break;
    }
  }
  if (op_.maxBytes >= 0 && static_cast<long>(keep) >= op_.maxBytes - op_.bytes) {
    keep = static_cast<size_t>(op_.maxBytes - op_.bytes);
    op_.pending |= TM_MAXTIME;
  }
  bool full = false, failed = false;
  size_t put = keep ? op_.writer->Write(data.data(), keep, &full, &failed) : 0;
  op_.bytes += static_cast<long>(put);
  if (failed) op_.pending |= TM_ERROR;
  else if (full) op_.pending |= TM_EOD;
}

void VoiceChannel::Detect(const Frame& in) {
  // Silence as the channel's status reports it (DE_SILON, DE_SILOF).
  size_t loud = 0;
  if (in.active)
    loud = static_cast<size_t>(std::count_if(in.pcm.begin(), in.pcm.end(), [](int16_t s) { return std::abs(s) >= kSilenceLevel; }));
  if (loud) {
    silentRun_ = 0;
    if (silent_) silent_ = false, PostStatus(DE_SILOF, 0);
  } else if (!silent_ && (silentRun_ += kFrameSamples) >= kSilenceOnSamples) {
    silent_ = true;
    PostStatus(DE_SILON, 0);
  }
  if (op_.kind != OpKind::None && op_.kind != OpKind::Record) {
    op_.silentSamples = loud ? 0 : op_.silentSamples + kFrameSamples;
    op_.loudSamples = loud ? op_.loudSamples + kFrameSamples : 0;
  }
  for (char d : in.digits)
    if (digitTypes_ & D_DTMF) OnDigit(d, DG_DTMF);
  if (!(in.tone == heardTone_)) OnTone(in.tone);
}

long VoiceChannel::TimeConditions() {
  const Terminations& t = op_.term;
  long reason = 0;
  bool timed = op_.kind != OpKind::Play && op_.kind != OpKind::Record;
  if (timed && t.maxTimeMs >= 0 && op_.elapsedMs >= t.maxTimeMs) reason |= TM_MAXTIME;
  if (t.interDigitMs >= 0) {
    int64_t since = op_.lastDigitMs >= 0 ? op_.elapsedMs - op_.lastDigitMs : t.interDigitFromStart ? op_.elapsedMs : -1;
    if (since >= t.interDigitMs) reason |= TM_IDDTIME;
  }
  if (op_.kind != OpKind::Record) {
    if (t.maxSilenceMs >= 0 && op_.silentSamples >= t.maxSilenceMs * kSamplesPerMs) reason |= TM_MAXSIL;
    if (t.maxNoSilenceMs >= 0 && op_.loudSamples >= t.maxNoSilenceMs * kSamplesPerMs) reason |= TM_MAXNOSIL;
  }
  if (op_.loopDropAt >= 0 && board_.Now() - op_.loopDropAt >= t.loopDropMs) reason |= TM_LCOFF;
  return reason;
}

}  // namespace simboard
