// The GlobalCall library (libgc.so) over the simulated board: line devices
// on the time slots of the digital spans, board devices, calls and results.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "board/access.h"
#include "gc/gc_board.h"
#include "gc/gc_export.h"
#include "gc/gc_line.h"
#include "gc/gc_line_extras.h"
#include "line/span_slot.h"
#include "voice/channel.h"
#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"

using namespace simboard;
using namespace simboard::gclib;

namespace {

// Exports the GlobalCall C functions over the simulated lines and boards. Most requests go through
// OnLine or OnCall, which hold the board lock, find the GcLine and turn the result into Ok or
// Fail. gc_OpenEx looks for a line of that name first and then for a board device, and the
// functions that accept both kinds make the same choice from the handle. The error of a failed
// request is kept for the calling thread, where gc_ErrorValue picks it up. The start and stop
// state is atomic because it is used outside the board lock.
std::atomic<int> g_stops{0};
std::atomic<bool> g_started{false};
// Each thread has its own copy, so a failure in one does not replace the error another is about to
// read.
thread_local int t_error = 0;
thread_local long t_libError = 0;

struct ResultText {
  long value;
  const char* text;
};
constexpr ResultText kResults[] = {
    {0, "Normal completion"},          {GCRV_NORMAL, "Normal completion"},
    {GCRV_BUSY, "Line is busy"},       {GCRV_NOANSWER, "No answer"},
    {GCRV_PROTOCOL, "Protocol error"}, {kErrBadLinedev, "Bad line device"},
    {kErrBadCrn, "Bad call reference"}, {kErrRefused, "Function not valid in this state"},
    {kErrNotStarted, "Library not started"},     {kErrBadParm, "Invalid parameter"},
    {kErrUnsupported, "Function not supported"}, {kErrNoInfo, "Information not available"},
};

// The parts of an open string ":N_dtiB1T1:P_ISDN"; false without a device.
bool DeviceOf(const char* open, std::string* device) {
  // In ":N_dtiB1T1:P_ISDN" the key is at 0 and the next colon at 10, so the name is the 7
  // characters from 3, "dtiB1T1". An empty name after ":N_" fails without trying ":M_".
  if (!open) return false;
  std::string s(open);
  for (const char* key : {":N_", ":M_"}) {
    size_t at = s.find(key);
    if (at == std::string::npos) continue;
    size_t end = s.find(':', at + 3);
    *device = s.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
    return !device->empty();
  }
  return false;
}

// The protocol of an open string (":P_ISDN"); empty without one.
std::string ProtocolOf(const char* open) {
  // 'open' must not be null; gc_OpenEx gets here after DeviceOf has refused a null string.
  std::string s(open);
  size_t at = s.find(":P_");
  if (at == std::string::npos) return {};
  size_t end = s.find(':', at + 3);
  return s.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
}

GcLine* LineOf(long linedev) { return GcLineByHandle(linedev); }
GcLine* CallOf(long crn) { return GcLineByCrn(crn); }

int NetworkHandle(GcLine& line, Access& a, int* out) {
  if (!out) return -1;
  // The slot's device is opened on the first request and its handle kept on the line, so later
  // requests answer the same one until gc_Close. A failed open leaves a negative value and is
  // tried again next time.
  if (line.networkHandle < 0) {
    FarEnd* slot = a.board.DtiSlot(line.Name());
    if (!slot) return -1;
    line.networkHandle = static_cast<int>(a.board.devices().Open(line.Name(), DeviceKind::DtiSlot, slot));
  }
  *out = line.networkHandle;
  return line.networkHandle >= 0 ? 0 : -1;
}

// The voice channel fixed to the line device of a span's slot, when the
// span fixes them.
int FixedVoice(GcLine& line, Access& a, int* out) {
  for (DtiBoardInfo* b : a.board.LineBoards()) {
    // 'physical' counts from 1, the inventory from 0.
    if (!a.board.inventory().boards[b->physical - 1].fixedVoice) continue;
    for (FarEnd* f : b->slots) {
      // The slot is matched by name, and one without a channel is passed over. The cast relies on
      // the slots of line boards being SpanSlots.
      if (static_cast<SpanSlot*>(f)->Name() != line.Name() || !f->Channel()) continue;
      if (line.fixedVoice < 0)
        line.fixedVoice = static_cast<int>(a.board.devices().Open(f->Channel()->Name(), DeviceKind::Voice, f->Channel()));
      *out = line.fixedVoice;
      return line.fixedVoice >= 0 ? 0 : -1;
    }
  }
  return -1;
}

// No length is passed, so the caller's buffer must hold the text and its terminator: 11 bytes for
// ten digits. A null buffer gives -1, which OnCall reports as kErrRefused.
int CopyText(const std::string& text, char* out) {
  if (!out) return -1;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace

int simboard::gclib::Fail(int error) {
  t_error = error;
  t_libError = 0;
  return -1;
}
int simboard::gclib::Ok() {
  t_error = 0;
  return 0;
}

extern "C" {

int gc_Start(void* start) {
  {
    // The inner scope gives the board lock back before the flag is set.
    Access a;
    GcRecordStart(static_cast<const GC_START_STRUCT*>(start));
  }
  g_started = true;
  return Ok();
}
int gc_Stop() {
  g_started = false;
  ++g_stops;
  return Ok();
}
int simgc_stops() { return g_stops.load(); }

int gc_GetMetaEvent(METAEVENT* meta) {
  const METAEVENT* current = simsrl_current_meta();
  if (!meta || !current) return Fail(kErrRefused);
  *meta = *current;
  return Ok();
}

int gc_OpenEx(long* linedev, const char* name, int, void* usrattr) {
  std::string device;
  if (!linedev || !DeviceOf(name, &device)) return Fail(kErrBadLinedev);
  Access a;
  GcLine* line = GcLineByName(device);
  // A line takes one open at a time; a second one is refused until gc_Close.
  if (line && line->IsOpen()) return Fail(kErrRefused);
  // A line is entered under its full open string, and SetName then puts the short device name in
  // its place.
  long h = line ? a.board.devices().Open(name, DeviceKind::Named, line)
                : GcOpenBoard(a.board, device, ProtocolOf(name), name);
  if (h < 0) return Fail(kErrBadLinedev);
  a.board.devices().SetName(h, device);
  *linedev = h;
  if (line) {
    // Worked out anew at every open, because gc_MakeCall picks the size of the protocol block from
    // it.
    line->extras.ss7 = std::string(name).find(":P_SS7") != std::string::npos;
    line->Opened(h, usrattr);
  }
  return Ok();
}

int gc_Close(long linedev) {
  Access a;
  if (GcLine* line = LineOf(linedev)) {
    // These two handles were opened on the line's behalf by NetworkHandle and FixedVoice, so they
    // are closed with it. Resetting them to -1 makes the next open create new ones. An attached
    // voice handle came from the application and is left open.
    for (int* h : {&line->networkHandle, &line->fixedVoice}) {
      if (*h >= 0) a.board.devices().Close(*h);
      *h = -1;
    }
    line->Closed();
  } else {
    // Returns from here because GcCloseBoard has already closed the device; the Close below is for
    // lines.
    return GcCloseBoard(a.board, linedev) ? Ok() : Fail(kErrBadLinedev);
  }
  a.board.devices().Close(linedev);
  return Ok();
}

int gc_GetUsrAttr(long linedev, void** usrattr) {
  return OnLine(linedev, [&](GcLine& l, Access&) { return usrattr ? (*usrattr = l.UsrAttr(), 0) : -1; });
}
int gc_SetUsrAttr(long linedev, void* usrattr) {
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.SetUsrAttr(usrattr), 0; });
}

int gc_ResultValue(METAEVENT* meta, int* gcResult, int* cclibid, long* ccResult) {
  // 'rfu1' carries the event's result, and 0 there stands for normal completion.
  if (!meta || !gcResult || !cclibid || !ccResult) return Fail(kErrRefused);
  *gcResult = meta->rfu1 ? meta->rfu1 : GCRV_NORMAL;
  *cclibid = 0;
  *ccResult = 0;
  return Ok();
}

// The table also holds the library's error codes, so a value from gc_ErrorValue can be looked up
// here. Success returns a plain 0 instead of Ok, which keeps the thread's error while it is being
// translated. The text is static and must not be freed.
int gc_ResultMsg(int, long value, char** msg) {
  if (!msg) return Fail(kErrRefused);
  static const char kUnknown[] = "Unknown result";
  *msg = const_cast<char*>(kUnknown);
  for (const ResultText& r : kResults)
    if (r.value == value) *msg = const_cast<char*>(r.text);
  return 0;
}

// Reading the error does not clear it, and a null argument returns -1 without recording a new one.
int gc_ErrorValue(int* error, int* cclibid, long* libError) {
  if (!error || !cclibid || !libError) return -1;
  *error = t_error;
  *cclibid = 0;
  *libError = t_libError;
  return 0;
}

// Built from the two calls above. Its strings are static, so the caller may keep the pointers.
int gc_ResultInfo(METAEVENT* meta, GC_INFO* info) {
  if (!meta || !info) return Fail(kErrRefused);
  int gc = 0, lib = 0;
  long cc = 0;
  gc_ResultValue(meta, &gc, &lib, &cc);
  char* text = nullptr;
  gc_ResultMsg(0, gc, &text);
  *info = GC_INFO{gc, text, 0, "GC_ALL_LIB", 0, text, ""};
  return Ok();
}

int gc_WaitCall(long linedev, long*, GC_WAITCALL_BLK*, int, unsigned long) {
  return OnLine(linedev, [](GcLine& l, Access&) { return l.WaitCall(); });
}
int gc_ResetLineDev(long linedev, unsigned long) {
  return OnLine(linedev, [](GcLine& l, Access&) { return l.ResetLineDev(); });
}
int gc_SetChanState(long linedev, int state, unsigned long) {
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.SetChanState(state); });
}
int gc_GetLinedevState(long linedev, int, int* state) {
  Access a;
  // A board device is reported in service without looking at the board; for a line the answer
  // depends on Blocked.
  if (GcIsBoard(linedev)) return state ? (*state = GCLS_INSERVICE, Ok()) : Fail(kErrRefused);
  GcLine* line = LineOf(linedev);
  if (!line || !state) return Fail(kErrBadLinedev);
  *state = line->Blocked() ? GCLS_OUT_OF_SERVICE : GCLS_INSERVICE;
  return Ok();
}
int gc_MakeCall(long linedev, long* crn, char* number, GC_MAKECALL_BLK* block, int, unsigned long) {
  if (!crn) return Fail(kErrRefused);
  return OnLine(linedev, [&](GcLine& l, Access&) {
    // An SS7 line's protocol block is shorter than an ISDN one.
    const size_t size = l.extras.ss7 ? GC_SS7_MAKECALL_SIZE : sizeof(MAKECALL_BLK);
    // Handed over before MakeCall, as null when the caller gave no block. The size goes along
    // because 'cclib' does not tell which protocol's layout it has.
    l.UseCallBlock(block ? block->cclib : nullptr, size);
    return l.MakeCall(crn, number);
  });
}
int gc_AcceptCall(long crn, int, unsigned long) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.AcceptCall(); });
}
int gc_AnswerCall(long crn, int, unsigned long) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.AnswerCall(); });
}
int gc_DropCall(long crn, int cause, unsigned long) {
  return OnCall(crn, [&](GcLine& l, Access&) { return l.DropCall(cause); });
}
int gc_ReleaseCall(long crn) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.ReleaseCall(); });
}
int gc_ReleaseCallEx(long crn, unsigned long) { return gc_ReleaseCall(crn); }
int gc_CallAck(long crn, GC_CALLACK_BLK* ack, unsigned long) {
  if (!ack) return Fail(kErrRefused);
  return OnCall(crn, [&](GcLine& l, Access&) { return l.CallAck(ack->type, ack->rfu[1]); });
}
int gc_GetANI(long crn, char* ani) {
  return OnCall(crn, [&](GcLine& l, Access&) { return CopyText(l.Ani(), ani); });
}
int gc_GetDNIS(long crn, char* dnis) {
  return OnCall(crn, [&](GcLine& l, Access&) { return CopyText(l.TakeDnis(), dnis); });
}
int gc_GetCallState(long crn, int* state) {
  // The comma expression stores the state and yields 0; a null pointer yields -1, which becomes
  // kErrRefused.
  return OnCall(crn, [&](GcLine& l, Access&) { return state ? (*state = static_cast<int>(l.CallState()), 0) : -1; });
}
int gc_GetBilling(long crn, char* billing) {
  return OnCall(crn, [&](GcLine& l, Access&) { return CopyText(l.extras.billing, billing); });
}
int gc_HoldCall(long crn, unsigned long) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.HoldCall(true); });
}
int gc_RetrieveCall(long crn, unsigned long) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.HoldCall(false); });
}
// Blind and completed transfers share Transfer and differ in the event code passed to it. The
// number and block given here are not used.
int gc_BlindTransfer(long crn, char*, GC_MAKECALL_BLK*, int, unsigned long) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.Transfer(GCEV_BLINDTRANSFER); });
}
int gc_SetupTransfer(long crn, long* consultation, unsigned long) {
  if (!consultation) return Fail(kErrRefused);
  return OnCall(crn, [&](GcLine& l, Access&) { return l.SetupTransfer(consultation); });
}
int gc_CompleteTransfer(long crn, long, unsigned long) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.Transfer(GCEV_COMPLETETRANSFER); });
}
// 'target' is tried as a board device, then as a line device, then as a call reference. Access is
// held throughout, which also guards the static answer buffer. 'ret' is written on the synchronous
// path alone.
int gc_Extension(int type, long target, unsigned char id, GC_PARM_BLKP block, GC_PARM_BLKP* ret, unsigned long mode) {
  Access a;
  if (GcIsBoard(target)) return GcBoardExtension(a.board, target, type, block) == 0 ? Ok() : Fail(kErrRefused);
  GcLine* line = LineOf(target);
  if (!line) line = CallOf(target);
  if (!line) return Fail(kErrBadLinedev);
  if (mode != EV_ASYNC) {
    // The answer stays the library's until the next synchronous request.
    static std::string answer;
    answer = GcAnswerIpRequest(line->extras, block);
    // Padded to at least a whole GC_PARM_BLK, so that reading the answer through that type stays
    // inside the string even when it is shorter.
    answer.resize(std::max(answer.size(), sizeof(GC_PARM_BLK)));
    if (ret) *ret = block ? reinterpret_cast<GC_PARM_BLKP>(answer.data()) : nullptr;
    return Ok();
  }
  return line->Extension(id, block) == 0 ? Ok() : Fail(kErrRefused);
}

int gc_GetXmitSlot(long linedev, SC_TSINFO* ts) {
  return OnLine(linedev, [&](GcLine& l, Access& a) {
    FarEnd* slot = a.board.DtiSlot(l.Name());
    // 'sc_numts' is the room in the caller's array on the way in and the number of slots filled on
    // the way out.
    if (!slot || !ts || ts->sc_numts < 1 || !ts->sc_tsarrayp) return -1;
    ts->sc_numts = 1;
    ts->sc_tsarrayp[0] = slot->txSlot;
    return 0;
  });
}
int gc_Listen(long linedev, SC_TSINFO* ts, unsigned long) {
  return OnLine(linedev, [&](GcLine& l, Access& a) {
    FarEnd* slot = a.board.DtiSlot(l.Name());
    // A bus slot that nobody transmits on is refused, so the listener stays as it was.
    if (!slot || !ts || ts->sc_numts < 1 || !ts->sc_tsarrayp || !a.board.bus().Owner(ts->sc_tsarrayp[0])) return -1;
    a.board.bus().Listen(slot, ts->sc_tsarrayp[0]);
    return 0;
  });
}
int gc_UnListen(long linedev, unsigned long) {
  return OnLine(linedev, [&](GcLine& l, Access& a) {
    FarEnd* slot = a.board.DtiSlot(l.Name());
    if (!slot) return -1;
    // A slot of -1 disconnects the listener.
    a.board.bus().Listen(slot, -1);
    return 0;
  });
}
int gc_GetNetworkH(long linedev, int* handle) {
  return OnLine(linedev, [&](GcLine& l, Access& a) { return NetworkHandle(l, a, handle); });
}
int gc_GetResourceH(long linedev, int* handle, int type) {
  return OnLine(linedev, [&](GcLine& l, Access& a) {
    // The audio side of an IP channel is its slot, as a span's is; only IP
    // channels have a media device.
    const bool ip = l.Name().rfind("iptB", 0) == 0;
    if (type == GC_NETWORKDEVICE || (type == GC_MEDIADEVICE && ip)) return NetworkHandle(l, a, handle);
    // A voice device attached by the application comes before the one the span fixes, which is
    // looked up when nothing is attached.
    if (type == GC_VOICEDEVICE && handle && l.attachedVoice >= 0) return *handle = l.attachedVoice, 0;
    if (type == GC_VOICEDEVICE && handle) return FixedVoice(l, a, handle);
    return -1;
  });
}
int gc_GetVoiceH(long linedev, int* handle) { return gc_GetResourceH(linedev, handle, GC_VOICEDEVICE); }
int gc_Attach(long linedev, int voice, unsigned long) {
  // Attaching checks that the handle is open and notes it on the line; no bus connection is made
  // here.
  return OnLine(linedev, [&](GcLine& l, Access& a) { return a.board.devices().Find(voice) ? (l.attachedVoice = voice, 0) : -1; });
}
int gc_Detach(long linedev, int voice, unsigned long) {
  // The handle must be the one attached; any other is refused and the attachment stays.
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.attachedVoice == voice ? (l.attachedVoice = -1, 0) : -1; });
}
int gc_SetParm(long linedev, int id, GC_PARM value) {
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.Parms()[id] = value.intvalue, 0; });
}
int gc_GetParm(long linedev, int id, GC_PARM* value) {
  return OnLine(linedev, [&](GcLine& l, Access&) {
    if (!value) return -1;
    auto it = l.Parms().find(id);
    // A parameter that was not set reads as 0 and is no error.
    value->intvalue = it == l.Parms().end() ? 0 : static_cast<int>(it->second);
    return 0;
  });
}
int gc_SetEvtMsk(long linedev, unsigned long, int) {
  // The mask is ignored, but the lookup still refuses an unknown line device.
  return OnLine(linedev, [](GcLine&, Access&) { return 0; });
}
int gc_StartTrace(long linedev, char*) {
  Access a;
  // Tracing works on board devices; a line's handle is answered as a bad line device.
  return GcTraceBoardDevice(linedev, true) ? Ok() : Fail(kErrBadLinedev);
}
int gc_StopTrace(long linedev) {
  Access a;
  return GcTraceBoardDevice(linedev, false) ? Ok() : Fail(kErrBadLinedev);
}
int gc_SetConfigData(int type, long target, GC_PARM_BLKP block, int, int, long* request, unsigned long) {
  Access a;
  // Ok means the request was taken. Its result comes later as an event, which can still be a
  // failure. An unknown target is reported as kErrRefused too.
  return GcConfigure(a.board, target, type, block, request) == 0 ? Ok() : Fail(kErrRefused);
}
int gc_ReqService(int type, long target, unsigned long* id, GC_PARM_BLKP block, GC_PARM_BLKP* response,
                  unsigned long) {
  Access a;
  // The answer comes with the GCEV_SERVICERESP event, so the caller's pointer is cleared rather
  // than left unset.
  if (response) *response = nullptr;
  return GcRequestService(a.board, target, type, block, id) == 0 ? Ok() : Fail(kErrRefused);
}
}
