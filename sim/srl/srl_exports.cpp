// The event library's functions (libsrlmt.so) and its scenario controls.
#include <cstdio>
#include <cstring>

#include "board/access.h"
#include "conf/dcb_board.h"
#include "msi/msi_board.h"
#include "sim/board.h"
#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"
#include "sim/voice_scenario.h"
#include "srl/event_queue.h"

using simboard::Access;
using simboard::EventQueue;

namespace {

// Exposes a C interface to the simulated board: event calls go to the queue behind
// EventQueue::Get(), while device and board queries go through a short-lived Access object. The
// event getters read whatever Current() returns and answer -1 or null when there is no event, so
// they are of use only while one is being handled. The simsrl_ functions are the scenario's side
// of the same state: they inject events, set the errors, names and texts kept for a device, and
// make opens fail.
constexpr unsigned long kVersion = 0x00060001;

const simboard::SimEvent* Current() { return EventQueue::Current(); }

}  // namespace

extern "C" {

int sr_enbhdlr(long dev, unsigned long type, SRL_HANDLER handler) { return EventQueue::Get().Enable(dev, type, handler); }
int sr_dishdlr(long dev, unsigned long type, SRL_HANDLER handler) { return EventQueue::Get().Disable(dev, type, handler); }

long sr_getevtdev(unsigned long) { return Current() ? Current()->dev : -1; }
long sr_getevttype(unsigned long) { return Current() ? Current()->type : -1; }
// An event without data gives 0, which keeps it distinct from the -1 for no event at all.
long sr_getevtlen(unsigned long) { return Current() ? static_cast<long>(Current()->data.size()) : -1; }
// Null stands for both no current event and an event without bytes; sr_getevtlen tells the two
// apart. The pointer leads into the event's own buffer, so it must not be kept beyond the event.
void* sr_getevtdatap(unsigned long) {
  const simboard::SimEvent* ev = Current();
  return ev && !ev->data.empty() ? const_cast<unsigned char*>(ev->data.data()) : nullptr;
}
void* sr_getUserContext(unsigned long) { return nullptr; }

int sr_setparm(long dev, int parm, void* valuep) {
  if (dev != SRL_DEVICE || parm != SR_MODEID || !valuep) return -1;
  // The value is read through a long pointer, so the caller must pass the address of a long, not
  // of an int.
  long value = *static_cast<const long*>(valuep);
  if (value != SR_POLLMODE && value != SR_SIGMODE) return -1;
  EventQueue::Get().SetPolled(value == SR_POLLMODE);
  return 0;
}

int sr_getparm(long dev, int parm, void* valuep) {
  if (dev != SRL_DEVICE || parm != SR_MODEID || !valuep) return -1;
  *static_cast<long*>(valuep) = EventQueue::Get().Polled() ? SR_POLLMODE : SR_SIGMODE;
  return 0;
}

long sr_waitevt(long timeoutMs) { return EventQueue::Get().Wait(timeoutMs); }
long sr_waitevtEx(long* handlep, int count, long timeout, long* evthp) {
  return EventQueue::Get().WaitFor(handlep, count, timeout, evthp);
}
// The comma operator drops whatever Hold gives, so the result is 0 in both sr_hold and sr_release.
int sr_hold() { return EventQueue::Get().Hold(true), 0; }
int sr_release() { return EventQueue::Get().Hold(false), 0; }
void sr_NotifyEvent(unsigned long hwnd, unsigned int msg, unsigned int) { EventQueue::Get().SetNotifyWindow(hwnd, msg); }

int sr_putevt(long dev, unsigned long type, long len, void* datap, long err) {
  // A null pointer is accepted only with length 0; a negative length would turn into a huge size_t
  // in the cast below.
  if (len < 0 || (len > 0 && !datap)) return -1;
  {
    // The error is recorded before the event is posted, so it is in place when a handler runs. The
    // inner scope ends the Access before the queue is entered.
    Access a;
    a.board.devices().SetError(dev, err);
  }
  EventQueue::Get().Post(dev, static_cast<long>(type), datap, static_cast<size_t>(len));
  return 0;
}

int sr_getboardcnt(const char* brdname, int* brdcnt) {
  if (!brdname || !brdcnt) return -1;
  Access a;
  int n = a.board.BoardCount(brdname);
  // A negative count means failure here, and the caller's variable is left as it was.
  if (n < 0) return -1;
  *brdcnt = n;
  return 0;
}

int sr_GetDllVersion(unsigned long* dwfileverp, unsigned long* dwprodverp) {
  if (!dwfileverp || !dwprodverp) return -1;
  *dwfileverp = *dwprodverp = kVersion;
  return 0;
}

// On entry *piNum is the room in the array, on return the number of boards found. With room 1 and
// a physical board carrying dxxxB1 and dtiB1, the first name is written, *piNum becomes 2 and the
// result is -1, so the caller can retry with a larger array.
int SRLGetVirtualBoardsOnPhysicalBoard(int physical, SRL_BOARD_NAME* boards, int* piNum) {
  if (!piNum || *piNum < 0 || (*piNum > 0 && !boards)) return -1;
  Access a;
  int room = *piNum, n = 0;
  auto add = [&](const std::string& name) {
    // Counting goes on after the array is full, which is how the needed size becomes known;
    // snprintf cuts a name that is too long and still terminates it.
    if (n < room) std::snprintf(boards[n].name, sizeof boards[n].name, "%s", name.c_str());
    ++n;
  };
  for (int v = 1; v <= a.board.VoiceBoardCount(); ++v)
    if (a.board.VoiceBoard(v)->physical == physical) add("dxxxB" + std::to_string(v));
  for (int d = 1; d <= a.board.DtiBoardCount(); ++d)
    if (a.board.DtiBoard(d)->physical == physical) add("dtiB" + std::to_string(d));
  // This test stands before the write to *piNum, so a bad board number leaves the caller's count
  // unchanged.
  if (physical < 1 || physical > static_cast<int>(a.board.inventory().boards.size())) return -1;
  *piNum = n;
  return n <= room ? 0 : -1;
}

long ATDV_LASTERR(long dev) {
  Access a;
  return a.board.devices().LastError(dev);
}
const char* ATDV_ERRMSGP(long dev) {
  Access a;
  return a.board.devices().ErrorText(dev);
}
const char* ATDV_NAMEP(long dev) {
  Access a;
  return a.board.devices().Name(dev);
}
long ATDV_SUBDEVS(long dev) {
  Access a;
  simboard::Device* d = a.board.devices().Find(dev);
  if (!d) return a.board.devices().SetError(dev, EDX_BADDEV), -1;
  // The object pointer is untyped, so each cast must match the kind the device was opened with.
  // Devices from simsrl_open_device are Named with a null object and must reach the default case.
  switch (d->kind) {
    case simboard::DeviceKind::VoiceBoard: return static_cast<long>(static_cast<simboard::VoiceBoardInfo*>(d->object)->channels.size());
    case simboard::DeviceKind::DtiBoard: return static_cast<long>(static_cast<simboard::DtiBoardInfo*>(d->object)->slots.size());
    case simboard::DeviceKind::DcbBoard: return static_cast<simboard::DcbBoard*>(d->object)->Dsps();
    case simboard::DeviceKind::MsiBoard: return static_cast<simboard::MsiBoard*>(d->object)->StationCount();
    default: return 0;
  }
}
long ATDV_IOPORT(long dev) {
  Access a;
  return a.board.devices().Find(dev) ? 0 : -1;
}
long ATDV_IRQNUM(long dev) {
  Access a;
  return a.board.devices().Find(dev) ? 0 : -1;
}

// Scenario controls.
bool simsrl_post(long dev, long type, const void* data, long len) {
  if (len < 0 || (len > 0 && !data)) return false;
  EventQueue::Get().Post(dev, type, data, static_cast<size_t>(len));
  return true;
}

bool simsrl_post_gc(const METAEVENT* meta) {
  if (!meta) return false;
  auto ev = std::make_shared<simboard::SimEvent>();
  ev->dev = meta->evtdev;
  ev->type = static_cast<long>(meta->evttype);
  ev->gc = true;
  // The record is copied, so the caller may reuse its own as soon as this returns.
  ev->meta = *meta;
  EventQueue::Get().Post(std::move(ev));
  return true;
}

// Null also for an ordinary event, whose meta field was not filled by simsrl_post_gc.
const METAEVENT* simsrl_current_meta() { return Current() && Current()->gc ? &Current()->meta : nullptr; }
int simsrl_handler_count(long dev) { return EventQueue::Get().HandlerCount(dev); }
bool simsrl_drain(long timeoutMs) { return EventQueue::Get().Drain(timeoutMs); }
long simsrl_dispatched() { return EventQueue::Get().Dispatched(); }
void simsrl_reset() { simboard::Reset(); }

void simsrl_set_lasterr(long dev, long err) {
  Access a;
  a.board.devices().SetError(dev, err);
}
void simsrl_set_name(long dev, const char* name) {
  Access a;
  a.board.devices().SetName(dev, name ? name : "");
}
void simsrl_set_errmsg(long dev, const char* text) {
  Access a;
  a.board.devices().SetErrorText(dev, text ? text : "");
}

long simsrl_open_device(const char* name) {
  Access a;
  // A null name is turned into an empty string here and in the functions below, because building a
  // std::string from null is undefined.
  return a.board.devices().Open(name ? name : "", simboard::DeviceKind::Named, nullptr);
}
int simsrl_close_device(long dev) {
  Access a;
  return a.board.devices().Close(dev) ? 0 : -1;
}
int simsrl_open_now(const char* name) {
  Access a;
  return a.board.devices().OpenNow(name ? name : "");
}
int simsrl_opens_total(const char* name) {
  Access a;
  return a.board.devices().OpensTotal(name ? name : "");
}
void simsrl_fail_open(const char* name, bool fail) {
  Access a;
  a.board.devices().FailOpens(name ? name : "", fail);
}
void simsrl_reset_devices() { simboard::Reset(); }
}
