// The voice channel: starting and ending functions, its events, its hook,
// its attributes and the bus ticks that drive it.
#include "voice/channel.h"

#include <algorithm>

#include "board/board.h"
#include "fax/fax_resource.h"
#include "line/analog_line.h"
#include "srl/event_queue.h"
#include "voice/file_io.h"

namespace simboard {
namespace {

// Completion event of each kind of function.
long CompletionEvent(const Operation& op) {
  switch (op.kind) {
    case OpKind::Play: return TDX_PLAY;
    case OpKind::Record: return TDX_RECORD;
    case OpKind::GetDigits: return TDX_GETDIG;
    // A dial started with call analysis reports its end as TDX_CALLP, the same event as a separate
    // call-progress function; only a plain dial posts TDX_DIAL.
    case OpKind::Dial: return op.callAnalysis ? TDX_CALLP : TDX_DIAL;
    case OpKind::CallProgress: return TDX_CALLP;
    case OpKind::Tone: return TDX_PLAYTONE;
    case OpKind::Wink: return TDX_WINK;
    default: return TDX_ERROR;
  }
}

// The event-mask bit that lets a call-status transition through.
unsigned MaskBit(uint16_t event) {
  // The ~0u default is a marker as well as a mask: PostStatus compares against it to skip the
  // handle's event mask altogether.
  switch (event) {
    case DE_RINGS: return DM_RINGS;
    case DE_SILON: return DM_SILON;
    case DE_SILOF: return DM_SILOF;
    case DE_LCON: return DM_LCON;
    case DE_LCOFF: return DM_LCOFF;
    case DE_WINK: return DM_WINK;
    case DE_RNGOFF: return DM_RNGOFF;
    case DE_DIGITS: return DM_DIGITS;
    case DE_DIGOFF: return DM_DIGOFF;
    case DE_LCREV: return DM_LCREV;
    default: return ~0u;  // tone events are switched per tone
  }
}

constexpr size_t kEventQueueLimit = 64;
constexpr int kBeepHz = 1000, kBeepLevel = 8000;

}  // namespace

VoiceChannel::VoiceChannel(Board& board, std::string name, int boardNumber, int channelNumber, FarEnd* line)
    : board_(board), name_(std::move(name)), boardNumber_(boardNumber), channelNumber_(channelNumber), line_(line) {
  transmitted_.SetLimit(board.settings().capture ? board.settings().captureLimit : 0);
  received_.SetLimit(board.settings().capture ? board.settings().captureLimit : 0);
}

// Defined here because fax_ is a unique_ptr to a class the header only forward-declares; deleting
// it needs the complete type.
VoiceChannel::~VoiceChannel() = default;

// The downcast is made only after the line itself reports an analog side, so callers must expect
// null for a missing or other kind of line.
AnalogLine* VoiceChannel::Analog() const { return line_ && line_->Analog() ? static_cast<AnalogLine*>(line_) : nullptr; }

void VoiceChannel::AddFax() { fax_ = std::make_unique<FaxResource>(board_, *this); }

// A running stream counts as busy here, yet Prepare does not test for it, so a function can start
// alongside a stream.
bool VoiceChannel::Busy() const { return op_.kind != OpKind::None || stream_.running || (fax_ && fax_->Busy()); }

int VoiceChannel::Fail(long h, long code, const std::string& text) {
  board_.devices().SetError(h, code, text);
  return -1;
}

int VoiceChannel::FailFile(long h, const TransferWriter& writer) {
  return Fail(h, EDX_SYSTEM, std::string(VoiceErrorText(EDX_SYSTEM)) + ": " + writer.FileFailure());
}

bool VoiceChannel::Prepare(long h, OpKind kind, const DV_TPT* tpt, unsigned mode, Operation* op) {
  // The comma expression records the error and then yields false. Nothing here touches op_, so a
  // refused start leaves the running function undisturbed.
  if (op_.kind != OpKind::None || (fax_ && fax_->Busy())) return Fail(h, EDX_BUSY), false;
  if (!ReadTerminations(tpt, &op->term)) return Fail(h, EDX_BADTPT), false;
  op->kind = kind;
  op->handle = h;
  op->sync = !(mode & EV_ASYNC);
  return true;
}

int VoiceChannel::Launch(Operation op) {
  op_ = std::move(op);
  // The serial moves at both start and end. If a start makes it 5, the end makes it 6, so Done(5)
  // stays true even after a later function has begun.
  ++opSerial_;
  if (watch) watch->Started(*this, op_.kind);
  board_.devices().SetError(op_.handle, EDX_NOERROR);
  board_.bus().Engage(this);
  // Digits already buffered are judged before the first tick, so the function may finish inside
  // this call. Launch still returns 0, and callers must not assume that op_ is running afterwards.
  op_.pending |= DigitConditions(true);
  if (op_.kind == OpKind::GetDigits) CollectDigits();
  CheckEnd();
  return 0;
}

void VoiceChannel::CheckEnd() {
  if (op_.kind != OpKind::None && op_.pending) Finish(op_.pending);
}

void VoiceChannel::Finish(long termMask) {
  // The operation is taken out and op_ reset before anything is reported, so State and Done
  // already show the end when the event is posted. The explicit reset is needed because moving
  // leaves plain fields such as kind unchanged.
  Operation op = std::move(op_);
  op_ = Operation{};
  ++opSerial_;
  termMask_ = termMask;
  transferred_ = op.bytes;
  if (op.writer) {
    op.writer->Finish();
    // A recording its file could not take ends with the cause, as a start refused for it does.
    if ((termMask & TM_ERROR) && !op.writer->FileFailure().empty()) FailFile(op.handle, *op.writer);
  }
  CloseFeed(op);
  if (op.closeFd >= 0) fileio::Close(op.closeFd);
  // The terminator goes after the last digit: with 3 collected, index 3 is zeroed in both arrays,
  // so the caller's buffer needs room for one entry more than the digits.
  if (op.digitsOut) {
    op.digitsOut->dg_value[op.collected] = 0;
    op.digitsOut->dg_type[op.collected] = 0;
  }
  if (!op.sync) {
    EventQueue::Get().Post(op.handle, CompletionEvent(op));
    if (watch) watch->Ended(*this, op.kind);
  }
  board_.Notify();
}

// Ends things without posting events or changing termMask_ and transferred_. The serial still
// moves, so Done turns true for whoever holds the old one.
void VoiceChannel::Abandon() {
  CloseFeed(op_);
  if (op_.closeFd >= 0) fileio::Close(op_.closeFd);
  stream_ = Stream{};
  op_ = Operation{};
  ++opSerial_;
  board_.Cancel(hookTimer_);
  hookSwitching_ = false;
  if (fax_) fax_->Abandon();
}

int VoiceChannel::Stop(long h) {
  (void)h;
  // Must precede Finish, which clears op_.kind and posts the completion event; the result has to
  // be in place by then.
  if (op_.kind == OpKind::Dial || op_.kind == OpKind::CallProgress) cpTerm_ = CR_STOPD;
  if (op_.kind != OpKind::None) Finish(TM_USRSTOP);
  if (hookSwitching_) {
    board_.Cancel(hookTimer_);
    HookDone(hookState_ == DX_ONHOOK ? DX_OFFHOOK : DX_ONHOOK);
  }
  if (fax_) fax_->Stop();
  return 0;
}

void VoiceChannel::CloseWhenDone(int fd) {
  // A function can already have ended within Launch, in which case no Finish will come to close
  // the descriptor and it is closed here.
  if (op_.kind != OpKind::None) op_.closeFd = fd;
  else fileio::Close(fd);
}

int VoiceChannel::Pause(long h, bool pause) {
  if (op_.kind != OpKind::Play) return Fail(h, EDX_IDLE);
  // While paused, ProducePlay returns before counting bytes, so the pause does not use up the
  // play's maximum time, which is kept as a byte count. elapsedMs keeps advancing, so an
  // inter-digit limit can still expire.
  op_.paused = pause;
  return 0;
}

int VoiceChannel::SetHook(long h, int state, unsigned mode) {
  if (!Analog()) return Fail(h, EDX_NOSUPPORT, "The channel has no analog line");
  if (state != DX_ONHOOK && state != DX_OFFHOOK) return Fail(h, EDX_BADPARM);
  if (hookSwitching_) return Fail(h, EDX_BUSY);
  hookSwitching_ = true;
  hookHandle_ = h;
  hookSync_ = !(mode & EV_ASYNC);
  if (watch) watch->HookStarted(*this, state);
  board_.devices().SetError(h, EDX_NOERROR);
  // The callback holds this channel's pointer; the timer id is kept so that Stop and Abandon can
  // cancel it.
  hookTimer_ = board_.After(board_.settings().hookMs, [this, state] { HookDone(state); });
  return 0;
}

void VoiceChannel::HookDone(int state) {
  // Hook state is settled before the line, the event queue and the watcher are told, so a query
  // from any of them sees the switch as complete.
  hookTimer_ = 0;
  hookSwitching_ = false;
  hookState_ = state;
  if (AnalogLine* line = Analog()) line->HookSwitched(state);
  if (!hookSync_) {
    DX_CST cst{static_cast<uint16_t>(state), 0};
    EventQueue::Get().Post(hookHandle_, TDX_SETHOOK, &cst, sizeof cst);
  }
  if (watch) watch->HookEnded(*this, state);
  board_.Notify();
}

bool VoiceChannel::RingsReached(int rings) const {
  AnalogLine* line = Analog();
  // A count of zero or less is treated as one ring.
  return line && line->Ringing() && line->Rings() >= std::max(1, rings);
}

int VoiceChannel::Listen(long h, int slot) {
  if (!board_.bus().Owner(slot)) return Fail(h, EDX_BADPARM, "No transmitter on time slot " + std::to_string(slot));
  board_.bus().Listen(this, slot);
  return 0;
}

long VoiceChannel::State() const {
  if (fax_ && fax_->Busy()) return fax_->State();
  switch (op_.kind) {
    case OpKind::Play: return CS_PLAY;
    case OpKind::Record: return CS_RECD;
    case OpKind::GetDigits: return CS_GTDIG;
    case OpKind::Dial: return op_.analysing ? CS_CALL : CS_DIAL;
    case OpKind::CallProgress: return CS_CALL;
    case OpKind::Tone: return CS_TONE;
    case OpKind::Wink: return CS_WINK;
    // A hook switch shows only when no function is running; otherwise the function's own state
    // wins.
    default: return hookSwitching_ ? CS_HOOK : CS_IDLE;
  }
}

void VoiceChannel::SetStatus(long termMask, long cpTerm, long cpError) {
  termMask_ = termMask;
  cpTerm_ = cpTerm;
  cpError_ = cpError;
}

long VoiceChannel::LineStatus() const {
  long st = silent_ ? RLS_SILENCE : 0;
  if (AnalogLine* line = Analog()) {
    if (!line->OffHook()) st |= RLS_HOOK;
    if (line->LoopCurrent()) st |= RLS_LCSENSE;
    if (line->Ringing()) st |= RLS_RING;
  }
  return st;
}

long VoiceChannel::HookState() const { return hookState_; }

long VoiceChannel::RingCount() const {
  AnalogLine* line = Analog();
  return line && line->Ringing() ? line->Rings() : 0;
}

long VoiceChannel::Parameter(unsigned long id) const {
  auto it = parameters_.find(id);
  return it == parameters_.end() ? 0 : it->second;
}

void VoiceChannel::AdjustSpeedVolume(int table, int action, int size) {
  int& v = table == SV_SPEEDTBL ? speed_ : volume_;
  // An absolute position takes precedence over a toggle, and anything else is relative. Toggling
  // turns 3 into 0, and 0 into size. The result is clamped, so 8 plus 5 gives 10.
  if (action & SV_ABSPOS) v = size;
  else if (action & SV_TOGGLE) v = v ? 0 : size;
  else v += size;
  v = std::clamp(v, -10, 10);
}

void VoiceChannel::PostStatus(uint16_t event, uint16_t data) {
  unsigned bit = MaskBit(event);
  DX_CST cst{event, data};
  // The mask filters only what is posted to handles. The channel's own queue below takes the event
  // regardless, dropping its oldest entry when a 65th arrives.
  for (Device* d : board_.devices().HandlesOf(this))
    if (d->kind == DeviceKind::Voice && (bit == ~0u || (d->eventMask & bit)))
      EventQueue::Get().Post(d->handle, TDX_CST, &cst, sizeof cst);
  eventQueue_.push_back(DX_EBLK{event, data});
  if (eventQueue_.size() > kEventQueueLimit) eventQueue_.pop_front();
  board_.Notify();
}

bool VoiceChannel::TakeEvent(DX_EBLK* out) {
  if (eventQueue_.empty()) return false;
  *out = eventQueue_.front();
  eventQueue_.pop_front();
  return true;
}

void VoiceChannel::LoopCurrent(bool on) {
  PostStatus(on ? DE_LCON : DE_LCOFF, 0);
  if (op_.kind == OpKind::None || op_.term.loopDropMs < 0) return;
  // Only the moment of the drop is noted; TimeConditions ends the function once loopDropMs has
  // passed. Current returning clears the mark, so with a limit of 100 ms a 60 ms drop does not
  // count.
  op_.loopDropAt = on ? -1 : board_.Now();
  CheckEnd();
}

void VoiceChannel::Produce(Frame& out, int64_t) {
  switch (op_.kind) {
    case OpKind::Play: ProducePlay(out); break;
    case OpKind::Dial: case OpKind::Tone: case OpKind::Wink: ProduceSteps(out); break;
    case OpKind::Record:
      // The beep sounds while beepMs remains. ConsumeRecord counts it down and stores nothing
      // until it reaches zero.
      if (op_.beepMs > 0) SoundTone(out, {kBeepHz, 0}, kBeepLevel, &op_.tonePhase);
      break;
    default: break;
  }
  if (out.active) transmitted_.Add(out.format, out.raw.data(), out.raw.size());
}

void VoiceChannel::Consume(const Frame& in, int64_t) {
  if (in.active) received_.Add(in.format, in.raw.data(), in.raw.size());
  // Advanced before TimeConditions runs, so the current tick counts towards the limits checked
  // below.
  if (op_.kind != OpKind::None) op_.elapsedMs += kTickMs;
  Detect(in);
  if (op_.kind == OpKind::Record) ConsumeRecord(in);
  if (stream_.running) ConsumeStream(in);
  if (op_.kind == OpKind::GetDigits) CollectDigits();
  // The countdown runs only while analysing, since the first test short-circuits it. When it
  // expires, this tick's time conditions are skipped.
  if (op_.analysing && (op_.analysisLeftMs -= kTickMs) <= 0) {
    AnalysisDone();
    return;
  }
  // Reasons are added to those already found, such as TM_EOD from ProducePlay, so several arising
  // together reach Finish as one mask.
  if (op_.kind != OpKind::None) op_.pending |= TimeConditions();
  CheckEnd();
}

}  // namespace simboard
