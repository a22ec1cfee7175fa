// Calls, alarms and library requests of a GlobalCall line device.
#include "gc/gc_line.h"

#include <cstdio>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>

#include "board/board.h"
#include "line/span_slot.h"
#include "sim/gc_scenario.h"
#include "srl/event_queue.h"

namespace simboard {
namespace {

// Simulated milliseconds between a request and the network's answer.
constexpr int64_t kLineAnswerMs = 20;
constexpr int64_t kAlertMs = 200;
constexpr int64_t kConnectMs = 4000;  // after a voice channel's call progress
// Counted from gc_MakeCall's request, not from the alerting event: both timers of an unanswered
// call start together in MakeCall.
constexpr int64_t kNoAnswerMs = 30000;
constexpr int64_t kOverlapMs = 100;

// Splits the scenario's DNIS "12,34" into the parts that arrive one by one.
std::vector<std::string> DnisParts(const std::string& dnis) {
  // The result has at least one part, which Ring relies on when it takes front(). For "12,34" the
  // comma is found at 2, "12" is stored, the search goes on from 3 and "34" is added after the
  // loop. An empty string gives one empty part.
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = dnis.find(',', from)) != std::string::npos; from = at + 1) parts.push_back(dnis.substr(from, at - from));
  parts.push_back(dnis.substr(from));
  return parts;
}

template <class F>
GcLine* FindLine(F match) {
  // A linear search in board and slot order; the first match wins. The cast requires that the
  // slots of these boards are SpanSlot objects.
  for (DtiBoardInfo* board : Board::Get().LineBoards())
    for (FarEnd* f : board->slots) {
      GcLine& line = static_cast<SpanSlot*>(f)->Gc();
      if (match(line)) return &line;
    }
  return nullptr;
}

}  // namespace

GcLine* GcLineByName(const std::string& name) {
  return FindLine([&](GcLine& l) { return l.Name() == name; });
}
GcLine* GcLineByHandle(long handle) {
  // Closed lines have handle -1, so without this test a negative handle would find the first
  // closed line.
  return handle < 0 ? nullptr : FindLine([&](GcLine& l) { return l.Handle() == handle; });
}
GcLine* GcLineByCrn(long crn) {
  // OwnsCrn refuses 0, the value of a line without a call, so a zero reference finds nothing.
  return FindLine([&](GcLine& l) { return l.OwnsCrn(crn); });
}

// Extension data must outlive the event that points to it: the event pump
// copies it while the event is handled. The last few hundred are kept.
const void* GcKeep(const void* data, size_t size) {
  static std::deque<std::unique_ptr<unsigned char[]>> kept;
  // At least one byte is allocated, so the caller gets a distinct non-null pointer even for empty
  // data.
  auto copy = std::make_unique<unsigned char[]>(size ? size : 1);
  if (size) std::memcpy(copy.get(), data, size);
  // The pointer is taken before the move; moving the unique_ptr into the deque does not move the
  // bytes.
  const void* p = copy.get();
  kept.push_back(std::move(copy));
  // The 513th copy pushes out the oldest, so an event that waits through more than 512 later
  // copies would point to freed memory.
  if (kept.size() > 512) kept.pop_front();
  return p;
}

namespace {

// Board devices with their trace on, by board name.
std::map<std::string, long>& TracedBoards() {
  static std::map<std::string, long> boards;
  return boards;
}

// Cuts at the last capital T: "dtiB1T12" gives "dtiB1". A name without one is returned whole, as
// rfind then gives npos.
std::string BoardOf(const std::string& line) { return line.substr(0, line.rfind('T')); }

}  // namespace

// The extension data goes with its length, as the event's data.
void GcPostEvent(Board& board, long handle, unsigned long type, long crn, void* usrattr, long result, const void* ext,
                 size_t extSize) {
  auto ev = std::make_shared<SimEvent>();
  ev->dev = handle;
  ev->type = static_cast<long>(type);
  ev->gc = true;
  METAEVENT& m = ev->meta;
  m.magicno = 0x1234;
  m.evtdev = m.linedev = handle;
  m.evttype = type;
  m.crn = crn;
  m.usrattr = usrattr;
  // The result code travels in rfu1, where a reader of the metaevent has to look for it.
  m.rfu1 = static_cast<int>(result);
  m.extevtdatap = m.evtdatap = ext ? const_cast<void*>(GcKeep(ext, extSize)) : nullptr;
  m.evtlen = ext ? static_cast<long>(extSize) : 0;
  EventQueue::Get().Post(std::move(ev));
  board.Notify();
}

void GcTraceBoard(const std::string& board, long handle, bool on) {
  if (on)
    TracedBoards()[board] = handle;
  else
    TracedBoards().erase(board);
}

// The one way out for a line's events. A closed line drops them, so state may change while closed
// without an event. With a form set, that function takes the event over completely: neither the
// metaevent nor the trace record is sent from here.
void GcLine::Post(unsigned long type, long result, const void* ext, size_t extSize) {
  if (handle_ < 0) return;
  if (form_) return form_(*this, type, result, ext, extSize);
  GcPostEvent(board_, handle_, type, crn_, usrattr_, result, ext, extSize);
  Trace(type);
}

void GcLine::Trace(unsigned long type) {
  auto it = TracedBoards().find(BoardOf(name_));
  if (it == TracedBoards().end()) return;
  char record[64];
  // n leaves out the terminating zero, so the record ends with its newline.
  const int n = std::snprintf(record, sizeof record, "%s 0x%lx\n", name_.c_str(), type);
  // Sent through GcPostEvent and not Post, so the trace event is not traced in turn. It goes to
  // the board device's handle with no call reference.
  GcPostEvent(board_, it->second, GCEV_TRACEDATA, 0, nullptr, 0, record, static_cast<size_t>(n));
}

// Sends an event as if it belonged to 'crn'; 0 means the line's current call. Post and an event
// form read the reference from the line, so it is swapped in for the call and put back after.
bool GcLine::Inject(unsigned long type, long crn, const void* ext, size_t extSize) {
  if (handle_ < 0) return false;
  const long own = crn_;
  if (crn) crn_ = crn;
  Post(type, 0, ext, extSize);
  crn_ = own;
  return true;
}

void GcLine::After(int64_t ms, unsigned long type, long result) {
  // The event takes its call reference and user attribute from the line when the timer fires, not
  // when it is set. The id stays in timers_ after firing, until Cancel or Reset.
  timers_.push_back(board_.After(ms, [this, type, result] { Post(type, result); }));
}

// Takes away every answer still pending on the line, not just those of the call. Callers that send
// an answer of their own must therefore cancel first and call After afterwards.
void GcLine::Cancel() {
  for (uint64_t id : timers_) board_.Cancel(id);
  timers_.clear();
}

long GcLine::NextCrn() {
  // The slot number fills the upper bits and a 16-bit counter the lower ones: slot 3 with counter
  // 1 gives 0x30001. After 0xFFFF the counter wraps to 0 and is replaced by 1, so the lower half
  // is never 0.
  seq_ = (seq_ + 1) & 0xFFFF;
  return (static_cast<long>(far_.Number()) << 16) | (seq_ ? seq_ : (seq_ = 1));
}

void GcLine::Opened(long handle, void* usrattr) {
  // Must be set before Post, which drops events of a closed line. The first event tells the new
  // owner the present alarm state, and calls are refused until WaitCall.
  handle_ = handle;
  usrattr_ = usrattr;
  waiting_ = false;
  Post(blocked_ ? GCEV_BLOCKED : GCEV_UNBLOCKED);
}

// blocked_ is left as it is: the alarm belongs to the span, and the next Opened reports it. The
// event form goes, so a later opener gets GlobalCall metaevents unless it sets its own.
void GcLine::Closed() {
  Cancel();
  EndCall();
  handle_ = -1;
  usrattr_ = nullptr;
  waiting_ = false;
  attachedVoice = -1;
  form_ = nullptr;
}

// Clears the call's data but neither timers_ nor waiting_. The line can therefore be rung again
// without a new WaitCall.
void GcLine::EndCall() {
  call_ = Call::None;
  crn_ = consultation_ = 0;
  dnisParts_.clear();
  dnisReady_.clear();
  ani_.clear();
  answeredSeen_ = false;
  data_ = {};
}

int GcLine::WaitCall() {
  // No event answers this request; the flag is what Ring checks before it offers a call.
  waiting_ = true;
  return 0;
}

int GcLine::ResetLineDev() {
  // Cancel comes before After, or it would remove the reset's own answer. A line that waited for
  // calls still waits.
  Cancel();
  EndCall();
  After(kLineAnswerMs, GCEV_RESETLINEDEV);
  return 0;
}

int GcLine::SetChanState(int state) {
  // The state is checked and acknowledged but not stored, so Ring and StateName do not depend on
  // it.
  if (state != GCLS_INSERVICE && state != GCLS_OUT_OF_SERVICE) return -1;
  After(kLineAnswerMs, GCEV_SETCHANSTATE);
  return 0;
}

int GcLine::MakeCall(long* crn, const char* number) {
  // A dropped or disconnected call still occupies the line until ReleaseCall.
  if (blocked_ || call_ != Call::None) return -1;
  crn_ = *crn = NextCrn();
  call_ = Call::Placing;
  Placing(number);
  far_.CountPlaced();
  for (const char* p = number; p && *p; ++p) far_.AddDialled(*p);
  // The outcome is taken from the slot's queue at the request, so scenario changes made while the
  // call rings apply to later calls.
  Outcome o = far_.TakeOutcome();
  switch (o) {
    case Outcome::NoDialtone:
      timers_.push_back(board_.After(kLineAnswerMs, [this] { Placed(Outcome::NoDialtone); }));
      break;
    case Outcome::Busy:
    case Outcome::Intercept:
    case Outcome::NoRingback:
      timers_.push_back(board_.After(kAlertMs, [this, o] { Placed(o); }));
      break;
    // Connect, Fax, Machine and NoAnswer all alert first. Both timers run from now: alerting comes
    // at 200 ms, and the end at 4000 ms, or at 30000 ms without an answer.
    default:
      timers_.push_back(board_.After(kAlertMs, [this] {
        call_ = Call::Alerting;
        Post(GCEV_ALERTING);
      }));
      timers_.push_back(board_.After(o == Outcome::NoAnswer ? kNoAnswerMs : kConnectMs, [this, o] { Placed(o); }));
  }
  return 0;
}

// Settles the outcome when its timer fires. The state changes before the event is posted, so
// whoever handles the event sees the new one. A failed call is left in Disconnected, from which
// ReleaseCall is allowed without DropCall.
void GcLine::Placed(Outcome o) {
  switch (o) {
    case Outcome::Connect:
    case Outcome::Fax:
    case Outcome::Machine:
      call_ = Call::Connected;
      far_.CountOutcome(true);
      far_.Restart();
      Post(GCEV_CONNECTED);
      return;
    case Outcome::NoDialtone:
      call_ = Call::Disconnected;
      far_.CountOutcome(false);
      Post(GCEV_TASKFAIL, GCRV_PROTOCOL);
      return;
    case Outcome::Busy:
      call_ = Call::Disconnected;
      far_.CountOutcome(false);
      Post(GCEV_DISCONNECTED, GCRV_BUSY);
      return;
    case Outcome::NoAnswer:
      call_ = Call::Disconnected;
      far_.CountOutcome(false);
      Post(GCEV_DISCONNECTED, GCRV_NOANSWER);
      return;
    // Intercept and NoRingback arrive here and are reported as a call status, not as a disconnect.
    default:
      call_ = Call::Disconnected;
      far_.CountOutcome(false);
      Post(GCEV_CALLSTATUS, GCRV_NOANSWER);
  }
}

int GcLine::AcceptCall() {
  if (call_ != Call::Offered) return -1;
  // The state changes at once and the event follows 20 ms later, so a second accept in between
  // fails.
  call_ = Call::Accepted;
  Sent(kMsgAlerting);
  After(kLineAnswerMs, GCEV_ACCEPT);
  return 0;
}

int GcLine::AnswerCall() {
  // Accepting first is optional. Present() holds from here on, before GCEV_ANSWERED has arrived.
  if (call_ != Call::Offered && call_ != Call::Accepted) return -1;
  call_ = Call::Answered;
  answeredSeen_ = true;
  Sent(kMsgConnect);
  far_.CountAnswered();
  far_.Restart();
  After(board_.settings().hookMs, GCEV_ANSWERED);
  return 0;
}

int GcLine::DropCall(int) {
  if (call_ == Call::None) return -1;
  // Stops answers still on their way, such as the connect of a call being placed. Present() is
  // read before call_ changes, so only calls that were answered or connected count as completed.
  Cancel();
  if (Present()) far_.CountCompleted();
  call_ = Call::Dropped;
  Sent(kMsgDisconnect);
  After(kLineAnswerMs, GCEV_DROPCALL);
  return 0;
}

int GcLine::ReleaseCall() {
  // Works at once and sends no event. The call must have been dropped or disconnected first.
  if (call_ != Call::Dropped && call_ != Call::Disconnected) return -1;
  EndCall();
  return 0;
}

int GcLine::CallAck(unsigned long type, int count) {
  if (type == GCACK_SERVICE_ISDN) return call_ == Call::None ? -1 : 0;
  // 'count' only has to be positive: each request brings one scenario part, however many digits
  // were asked for.
  if (call_ != Call::Offered || type != GCACK_SERVICE_DNIS || count <= 0) return -1;
  // With no part left the request succeeds, but no GCEV_MOREDIGITS follows.
  if (dnisParts_.empty()) return 0;
  timers_.push_back(board_.After(kOverlapMs, [this] {
    // Checked again because the call may have been accepted within the 100 ms, or an earlier
    // request may have taken the last part.
    if (call_ != Call::Offered || dnisParts_.empty()) return;
    dnisReady_ += dnisParts_.front();
    // The destination gathers the digits for good, while TakeDnis empties dnisReady_.
    data_.destination += dnisParts_.front();
    dnisParts_.erase(dnisParts_.begin());
    Post(GCEV_MOREDIGITS);
  }));
  return 0;
}

std::string GcLine::TakeDnis() {
  std::string d;
  d.swap(dnisReady_);
  return d;
}

// The network acknowledges; the call is held from then on, or no longer.
int GcLine::HoldCall(bool hold) {
  if (call_ != Call::Connected && call_ != Call::Answered) return -1;
  // Refuses to hold a held call and to retrieve one that is not held.
  if (Held() == hold) return -1;
  timers_.push_back(board_.After(kLineAnswerMs, [this, hold] {
    data_.hold = hold ? GcCallData::Hold::Held : GcCallData::Hold::None;
    Post(hold ? GCEV_HOLDACK : GCEV_RETRIEVEACK);
  }));
  return 0;
}

int GcLine::Transfer(long event) {
  if (!Present()) return -1;
  // The caller names the completion event. The call's state stays as it is, so the call still has
  // to be dropped and released.
  After(kAlertMs, event);
  return 0;
}

int GcLine::SetupTransfer(long* consultation) {
  if (!Present()) return -1;
  // Drawn from the same counter as crn_, so it differs from the first call's reference. The event
  // itself carries crn_.
  consultation_ = *consultation = NextCrn();
  After(kLineAnswerMs, GCEV_SETUPTRANSFER);
  return 0;
}

// The completion carries the extension id and the block the remote side
// answers: the request's entries, those without a value filled in.
int GcLine::Extension(unsigned char id, const GC_PARM_BLK* block) {
  // The answer is worked out now, so remote values changed during the 20 ms do not alter it.
  const std::string answer = GcAnswerIpRequest(extras, block);
  const size_t at = offsetof(EXTENSIONEVTBLK, parmblk);
  // An empty block still fills the record readers copy.
  std::vector<unsigned char> ext(at + std::max(answer.size(), sizeof(GC_PARM_BLK)));
  ext[0] = id;
  std::memcpy(ext.data() + at, answer.data(), answer.size());
  // The lambda owns a copy of the bytes until the timer fires; Post then has GcKeep copy them for
  // the event.
  timers_.push_back(board_.After(kLineAnswerMs, [this, ext] { Post(GCEV_EXTENSIONCMPLT, 0, ext.data(), ext.size()); }));
  return 0;
}

// Returns an empty string when the call was offered, else the reason it was not. The first DNIS
// part is ready at once; the others wait for CallAck. State and reference are set before Post,
// which reads them.
std::string GcLine::Ring(const CallInfo& call, int64_t abandonMs) {
  if (handle_ < 0) return name_ + " is not open";
  if (blocked_) return name_ + " is blocked";
  if (!waiting_) return name_ + " does not wait for calls";
  if (call_ != Call::None) return name_ + " is " + StateName();
  dnisParts_ = DnisParts(call.dnis);
  dnisReady_ = dnisParts_.front();
  dnisParts_.erase(dnisParts_.begin());
  ani_ = call.ani;
  Offering(call);
  call_ = Call::Offered;
  crn_ = NextCrn();
  far_.CountOffered();
  Post(GCEV_OFFERED);
  if (abandonMs > 0)
    timers_.push_back(board_.After(abandonMs, [this] {
      // Answering does not cancel this timer, so an answered call must be spared here.
      if (call_ == Call::Offered || call_ == Call::Accepted) Hangup();
    }));
  return {};
}

std::string GcLine::Hangup() {
  switch (call_) {
    case Call::Offered:
    case Call::Accepted:
      far_.CountAbandoned();
      break;
    case Call::Answered:
    case Call::Connected:
    case Call::Alerting:
    case Call::Placing:
      far_.CountRemoteHangup();
      break;
    default:
      return name_ + " has no call to hang up (" + StateName() + ")";
  }
  // Without this a pending alerting timer could set the ended call back to Alerting. crn_ is kept
  // until ReleaseCall, so the disconnect event still names the call.
  Cancel();
  call_ = Call::Disconnected;
  Post(GCEV_DISCONNECTED, GCRV_NORMAL);
  return {};
}

std::string GcLine::Block(bool blocked) {
  if (blocked == blocked_) return name_ + (blocked ? " is blocked already" : " is not blocked");
  // Recorded on a closed line too, where Post sends nothing. A call in progress is not ended.
  blocked_ = blocked;
  Post(blocked ? GCEV_BLOCKED : GCEV_UNBLOCKED);
  return {};
}

std::string GcLine::StateName() const {
  // Closed and blocked hide the call's state, in that order.
  if (handle_ < 0) return "closed";
  if (blocked_) return "blocked";
  switch (call_) {
    case Call::None: return waiting_ ? "waiting" : "idle";
    case Call::Offered: return "offered";
    case Call::Accepted: return "accepted";
    case Call::Answered: return "answered";
    case Call::Placing: return "placing a call";
    case Call::Alerting: return "alerting";
    case Call::Connected: return "connected";
    case Call::Disconnected: return "disconnected";
    case Call::Dropped: return "dropped";
  }
  return "?";
}

void GcLine::Reset() {
  timers_.clear();
  // Tracing is kept per board, so resetting one line turns it off for all lines of its board.
  TracedBoards().erase(BoardOf(name_));
  EndCall();
  // Goes further than Closed: alarms, parameters and extras are forgotten too. seq_ runs on, so
  // references are not reused straight away.
  handle_ = -1;
  usrattr_ = nullptr;
  blocked_ = waiting_ = false;
  parms_.clear();
  callingNumber_.clear();
  seen_ = {};
  attachedVoice = networkHandle = fixedVoice = -1;
  extras = GcLineExtras{};
  form_ = nullptr;
}

}  // namespace simboard

namespace simboard {

std::string GcBlock(const std::string& device, bool blocked) {
  BoardLock lock(Board::Mutex());
  // A line's name is tried before the span names. For a span the slots' own replies are dropped,
  // so slots already in that state do not make it fail.
  if (GcLine* line = GcLineByName(device)) return line->Block(blocked);
  for (DtiBoardInfo* board : Board::Get().LineBoards()) {
    if (device != board->name) continue;
    for (FarEnd* f : board->slots) static_cast<SpanSlot*>(f)->Gc().Block(blocked);
    return {};
  }
  return "no time slot or span " + device;
}

bool GcPost(const std::string& device, long type, long crn, const void* ext, size_t extSize) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  return line && line->Inject(static_cast<unsigned long>(type), crn, ext, extSize);
}

std::string GcState(const std::string& device) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  // An unknown device gives an empty string, a known one that is not open gives "closed".
  return line ? line->StateName() : std::string();
}

}  // namespace simboard
