// The GlobalCall library (libgc.so) over the simulated board: line devices
// on the time slots of the digital spans, board devices, calls and results.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "gc/gc_export.h"
#include "line/span_slot.h"
#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"
#include "vendor/gc.h"

using namespace simboard;
using namespace simboard::gclib;

namespace {

std::atomic<int> g_stops{0};
std::atomic<bool> g_started{false};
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

// Board devices ("dtiB1") by handle.
std::map<long, std::string>& Boards() {
  static std::map<long, std::string> boards;
  return boards;
}

GcLine* LineOf(long linedev) { return GcLineByHandle(linedev); }
GcLine* CallOf(long crn) { return GcLineByCrn(crn); }

int NetworkHandle(GcLine& line, Access& a, int* out) {
  if (!out) return -1;
  if (line.networkHandle < 0) {
    FarEnd* slot = a.board.DtiSlot(line.Name());
    if (!slot) return -1;
    line.networkHandle = static_cast<int>(a.board.devices().Open(line.Name(), DeviceKind::DtiSlot, slot));
  }
  *out = line.networkHandle;
  return line.networkHandle >= 0 ? 0 : -1;
}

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

int gc_Start(void*) {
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
  if (line && line->IsOpen()) return Fail(kErrRefused);
  int board = 0;
  char tail = 0;
  if (!line && (std::sscanf(device.c_str(), "dtiB%d%c", &board, &tail) != 1 || !a.board.DtiBoard(board)))
    return Fail(kErrBadLinedev);
  long h = a.board.devices().Open(name, DeviceKind::Named, line);
  if (h < 0) return Fail(kErrBadLinedev);
  a.board.devices().SetName(h, device);
  *linedev = h;
  if (line)
    line->Opened(h, usrattr);
  else
    Boards()[h] = device;
  return Ok();
}

int gc_Close(long linedev) {
  Access a;
  if (GcLine* line = LineOf(linedev)) {
    if (line->networkHandle >= 0) a.board.devices().Close(line->networkHandle);
    line->networkHandle = -1;
    line->Closed();
  } else {
    auto it = Boards().find(linedev);
    if (it == Boards().end()) return Fail(kErrBadLinedev);
    GcTraceBoard(it->second, linedev, false);
    Boards().erase(it);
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
  if (!meta || !gcResult || !cclibid || !ccResult) return Fail(kErrRefused);
  *gcResult = meta->rfu1 ? meta->rfu1 : GCRV_NORMAL;
  *cclibid = 0;
  *ccResult = 0;
  return Ok();
}

int gc_ResultMsg(int, long value, char** msg) {
  if (!msg) return Fail(kErrRefused);
  static const char kUnknown[] = "Unknown result";
  *msg = const_cast<char*>(kUnknown);
  for (const ResultText& r : kResults)
    if (r.value == value) *msg = const_cast<char*>(r.text);
  return 0;
}

int gc_ErrorValue(int* error, int* cclibid, long* libError) {
  if (!error || !cclibid || !libError) return -1;
  *error = t_error;
  *cclibid = 0;
  *libError = t_libError;
  return 0;
}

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
  if (Boards().count(linedev)) return state ? (*state = GCLS_INSERVICE, Ok()) : Fail(kErrRefused);
  GcLine* line = LineOf(linedev);
  if (!line || !state) return Fail(kErrBadLinedev);
  *state = line->Blocked() ? GCLS_OUT_OF_SERVICE : GCLS_INSERVICE;
  return Ok();
}
int gc_MakeCall(long linedev, long* crn, char* number, GC_MAKECALL_BLK* makecall, int, unsigned long) {
  if (!crn) return Fail(kErrRefused);
  return OnLine(linedev, [&](GcLine& l, Access&) {
    l.UseCallBlock(makecall ? makecall->cclib : nullptr);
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
  return OnCall(crn, [&](GcLine& l, Access&) { return state ? (*state = static_cast<int>(l.CallState()), 0) : -1; });
}
int gc_GetBilling(long crn, char* billing) {
  return OnCall(crn, [&](GcLine&, Access&) { return CopyText("", billing); });
}
int gc_HoldCall(long crn, unsigned long) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.HoldCall(true); });
}
int gc_RetrieveCall(long crn, unsigned long) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.HoldCall(false); });
}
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
int gc_Extension(int, long target, unsigned char id, GC_PARM_BLKP block, GC_PARM_BLKP* ret, unsigned long mode) {
  Access a;
  GcLine* line = LineOf(target);
  if (!line) line = CallOf(target);
  if (!line) return Fail(kErrBadLinedev);
  if (mode != EV_ASYNC) {
    if (ret) *ret = nullptr;
    return Ok();
  }
  return line->Extension(id, block) == 0 ? Ok() : Fail(kErrRefused);
}

int gc_GetXmitSlot(long linedev, SC_TSINFO* ts) {
  return OnLine(linedev, [&](GcLine& l, Access& a) {
    FarEnd* slot = a.board.DtiSlot(l.Name());
    if (!slot || !ts || ts->sc_numts < 1 || !ts->sc_tsarrayp) return -1;
    ts->sc_numts = 1;
    ts->sc_tsarrayp[0] = slot->txSlot;
    return 0;
  });
}
int gc_Listen(long linedev, SC_TSINFO* ts, unsigned long) {
  return OnLine(linedev, [&](GcLine& l, Access& a) {
    FarEnd* slot = a.board.DtiSlot(l.Name());
    if (!slot || !ts || ts->sc_numts < 1 || !ts->sc_tsarrayp || !a.board.bus().Owner(ts->sc_tsarrayp[0])) return -1;
    a.board.bus().Listen(slot, ts->sc_tsarrayp[0]);
    return 0;
  });
}
int gc_UnListen(long linedev, unsigned long) {
  return OnLine(linedev, [&](GcLine& l, Access& a) {
    FarEnd* slot = a.board.DtiSlot(l.Name());
    if (!slot) return -1;
    a.board.bus().Listen(slot, -1);
    return 0;
  });
}
int gc_GetNetworkH(long linedev, int* handle) {
  return OnLine(linedev, [&](GcLine& l, Access& a) { return NetworkHandle(l, a, handle); });
}
int gc_GetResourceH(long linedev, int* handle, int type) {
  return OnLine(linedev, [&](GcLine& l, Access& a) {
    if (type == GC_NETWORKDEVICE) return NetworkHandle(l, a, handle);
    if (type == GC_VOICEDEVICE && handle && l.attachedVoice >= 0) return *handle = l.attachedVoice, 0;
    return -1;
  });
}
int gc_GetVoiceH(long linedev, int* handle) { return gc_GetResourceH(linedev, handle, GC_VOICEDEVICE); }
int gc_Attach(long linedev, int voice, unsigned long) {
  return OnLine(linedev, [&](GcLine& l, Access& a) { return a.board.devices().Find(voice) ? (l.attachedVoice = voice, 0) : -1; });
}
int gc_Detach(long linedev, int voice, unsigned long) {
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.attachedVoice == voice ? (l.attachedVoice = -1, 0) : -1; });
}
int gc_SetParm(long linedev, int id, GC_PARM value) {
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.Parms()[id] = value.intvalue, 0; });
}
int gc_GetParm(long linedev, int id, GC_PARM* value) {
  return OnLine(linedev, [&](GcLine& l, Access&) {
    if (!value) return -1;
    auto it = l.Parms().find(id);
    value->intvalue = it == l.Parms().end() ? 0 : static_cast<int>(it->second);
    return 0;
  });
}
int gc_SetEvtMsk(long linedev, unsigned long, int) {
  return OnLine(linedev, [](GcLine&, Access&) { return 0; });
}
int gc_StartTrace(long linedev, char*) {
  Access a;
  auto it = Boards().find(linedev);
  if (it == Boards().end()) return Fail(kErrBadLinedev);
  GcTraceBoard(it->second, linedev, true);
  return Ok();
}
int gc_StopTrace(long linedev) {
  Access a;
  auto it = Boards().find(linedev);
  if (it == Boards().end()) return Fail(kErrBadLinedev);
  GcTraceBoard(it->second, linedev, false);
  return Ok();
}
int gc_SetConfigData(int, long target, GC_PARM_BLKP, int, int, long* request, unsigned long) {
  Access a;
  if (!Boards().count(target) && !LineOf(target)) return Fail(kErrBadLinedev);
  if (request) *request = 1;
  return Ok();
}
}
