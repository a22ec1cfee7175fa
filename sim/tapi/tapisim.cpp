// The line library over simulated lines. Each application gets a hidden
// window on the thread that initialised it; its messages queue here and run
// its callback on that thread when the thread pumps its queue, as the
// hidden-window mode does. Calls made by the application are answered
// later with LINE_REPLY; the scenario functions drive the far end.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window.h"
#include "tapi/tapi.h"
#include "sim/tapi_scenario.h"

namespace {

// The posted message carries only the application's handle in wParam. The payload waits in
// App::queue, so a wake-up that finds the queue already drained does nothing.
constexpr UINT kDeliver = WM_USER + 1;

// One simulated device. dialResult is the state lineMakeCall queues after PROCEEDING, and lastCall
// stays 0 until a call is placed or offered on the line.
struct Line {
  std::string name, provider;
  uint32_t mediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
  int waveKind = SIMTAPI_WAVEINOUT;
  uint32_t waveIn = 0, waveOut = 0;
  uint32_t dialResult = LINECALLSTATE_CONNECTED;
  HCALL lastCall = 0;
};

// The queueing code fills this with positional brace lists, so a change in field order must be
// carried through to each of them. The instance is passed as 0 and filled in by Queue.
struct Msg {
  uint32_t device, message;
  uintptr_t instance, p1, p2, p3;
  HCALL onlyWhileAllocated;  // dropped at delivery when this call is gone
  HCALL* writeHandle;        // the make-call handle (p3), written before the reply
};

struct App {
  LINECALLBACK callback = nullptr;
  HWND hwnd = 0;
  std::deque<Msg> queue;
};

// What an HLINE stands for: the owning application, an index into Sim::lines, and the instance
// value handed back in that line's callbacks.
struct Opened {
  HLINEAPP app;
  int line;
  uintptr_t instance;
  uint32_t privileges;
};

struct Call {
  HLINE line;
  int lineIndex;
  std::string callerId, callerName, calledId;
  // Changes when a state message is queued, not when it is delivered, so lineGetCallInfo can
  // report a state the callback has not seen yet.
  uint32_t state = LINECALLSTATE_IDLE;
  bool monitorDtmf = false;
};

// The lock guards all the fields. Applications, lines and calls draw from one handle counter, so a
// number names one kind of object at most, and 0 is free to mean no handle.
struct Sim {
  std::mutex lock;
  std::vector<Line> lines;
  std::map<HLINEAPP, App> apps;
  std::map<HLINE, Opened> opened;
  std::map<HCALL, Call> calls;
  uint32_t nextHandle = 0x100;
  int32_t nextRequest = 1;
  std::string log, snapshot;
};

Line DefaultLine(int i) {
  Line l;
  l.name = "Line " + std::to_string(i);
  l.provider = "SimTSP";
  l.waveIn = 2 * i;
  l.waveOut = 2 * i + 1;
  return l;
}

// QEL_SIMTAPI_LINES lines (default 1) until a scenario says otherwise.
Sim& S() {
  static Sim sim;
  // A static initialiser runs once even when several threads arrive together, so the lines are
  // filled without taking the lock. Text that is not a number reads as 0 and gives no lines; 100
  // is cut to 64.
  static const bool once = [] {
    const char* env = std::getenv("QEL_SIMTAPI_LINES");
    const int count = env ? std::clamp(std::atoi(env), 0, 64) : 1;
    for (int i = 0; i < count; ++i) sim.lines.push_back(DefaultLine(i));
    return true;
  }();
  (void)once;
  return sim;
}

void Log(Sim& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Needs the lock held, since it appends to the shared log. An entry longer than 255 characters is
// cut short.
void Log(Sim& s, const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  s.log += line;
  s.log += '\n';
}

// Queues a message for the application that opened 'line'; lock held.
void Queue(Sim& s, HLINE line, Msg m) {
  // A line that is closed, or whose application has shut down, swallows the message without an
  // error. This goes for replies as well as call states.
  auto o = s.opened.find(line);
  if (o == s.opened.end()) return;
  auto a = s.apps.find(o->second.app);
  if (a == s.apps.end()) return;
  // Copied at queueing time, so a message already waiting keeps its instance even if the line is
  // closed before delivery.
  m.instance = o->second.instance;
  a->second.queue.push_back(m);
  // Posting does not run the callback, so it may be done under the lock. There is one post per
  // message, though the first one handled may drain them all.
  PostMessage(a->second.hwnd, kDeliver, o->second.app, 0);
}

// Needs the lock held. The message is tied to the call, so it is dropped at delivery if the
// application has deallocated the call meanwhile.
void QueueCallState(Sim& s, HCALL call, uint32_t state) {
  auto c = s.calls.find(call);
  if (c == s.calls.end()) return;
  c->second.state = state;
  Queue(s, c->second.line, {call, LINE_CALLSTATE, 0, state, 0, 0, call, nullptr});
}

// The returned id is also the reply's first parameter, which lets the application match the two;
// the second parameter, 0, reports success. Callers queue the reply before any state change so
// that it is delivered first.
int32_t Reply(Sim& s, HLINE line, HCALL* writeHandle = nullptr) {
  int32_t id = s.nextRequest++;
  Queue(s, line, {0, LINE_REPLY, 0, static_cast<uintptr_t>(id), 0, 0, 0, writeHandle});
  return id;
}

// Takes one message per pass and calls back with the lock released, because the callback may call
// straight back into the library, which takes the same lock.
LRESULT AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kDeliver) return DefWindowProc(hwnd, msg, wParam, lParam);
  Sim& s = S();
  for (;;) {
    std::unique_lock guard(s.lock);
    // Looked up afresh on every pass: the callback may have called lineShutdown, which erases the
    // application and its queue.
    auto a = s.apps.find(static_cast<HLINEAPP>(wParam));
    if (a == s.apps.end() || a->second.queue.empty()) return 0;
    Msg m = a->second.queue.front();
    a->second.queue.pop_front();
    LINECALLBACK callback = a->second.callback;
    // Leaving the pass here releases the guard, and the next pass locks again.
    if (m.onlyWhileAllocated && !s.calls.count(m.onlyWhileAllocated)) continue;
    // The application's variable is filled just before its reply is delivered, so the callback can
    // already read the new call handle from it.
    if (m.writeHandle) *m.writeHandle = static_cast<HCALL>(m.p3);
    guard.unlock();
    // For a reply, p3 holds the call handle meant for writeHandle, so the application is given 0
    // instead.
    callback(m.device, m.message, m.instance, m.p1, m.p2, m.message == LINE_REPLY ? 0 : m.p3);
  }
}

// Copies 'text' (with its terminator) into the variable part of a record.
void PutText(void* record, uint32_t total, uint32_t* used, uint32_t* needed, const std::string& text,
             uint32_t* size, uint32_t* offset) {
  *size = *offset = 0;
  // An empty text takes no room, not even a terminator, and shows as size 0 and offset 0.
  if (text.empty()) return;
  uint32_t bytes = static_cast<uint32_t>(text.size() + 1);
  uint32_t at = *needed;
  *needed += bytes;
  if (*needed > total) return;
  std::memcpy(static_cast<char*>(record) + at, text.c_str(), bytes);
  *size = bytes;
  *offset = at;
  *used = *needed;
}

// The pointer stays good while the lock is held and the call is not erased; adding other calls
// does not move map entries.
Call* FindCall(Sim& s, HCALL call) {
  auto c = s.calls.find(call);
  return c == s.calls.end() ? nullptr : &c->second;
}

}  // namespace

extern "C" {

int32_t lineInitializeEx(HLINEAPP* lineApp, void*, LINECALLBACK callback, const char* appName, uint32_t* numDevs,
                         uint32_t* apiVersion, LINEINITIALIZEEXPARAMS* params) {
  Sim& s = S();
  if (!lineApp || !callback || !numDevs || !apiVersion || !params) return LINEERR_INVALPOINTER;
  // Delivery is built on the hidden window alone, so the other notification options are refused.
  if (params->dwOptions != LINEINITIALIZEEXOPTION_USEHIDDENWINDOW) return LINEERR_INVALPARAM;
  HWND hwnd = plat::CreateHiddenWindow("SimTapiApp", appName ? appName : "", &AppWindowProc);
  std::lock_guard guard(s.lock);
  if (!hwnd) return Log(s, "lineInitializeEx()=resource"), LINEERR_RESOURCEUNAVAIL;
  HLINEAPP id = s.nextHandle++;
  s.apps[id] = App{callback, hwnd, {}};
  *lineApp = id;
  *numDevs = static_cast<uint32_t>(s.lines.size());
  // The version is read for the log only and not written back; lineNegotiateAPIVersion settles it
  // for each device.
  Log(s, "lineInitializeEx(\"%s\", 0x%x)=0", appName ? appName : "", *apiVersion);
  return 0;
}

int32_t lineShutdown(HLINEAPP lineApp) {
  Sim& s = S();
  HWND hwnd = 0;
  {
    std::lock_guard guard(s.lock);
    auto a = s.apps.find(lineApp);
    Log(s, "lineShutdown()=%d", a == s.apps.end() ? LINEERR_INVALAPPHANDLE : 0);
    if (a == s.apps.end()) return LINEERR_INVALAPPHANDLE;
    hwnd = a->second.hwnd;
    s.apps.erase(a);
    // With its lines gone, nothing more can be queued for this application. Its calls stay in the
    // table until they are deallocated or the simulation is reset.
    std::erase_if(s.opened, [&](const auto& o) { return o.second.app == lineApp; });
  }
  // Destroying a window calls its window procedure on this thread, so the lock is released first.
  // A late wake-up finds no application and returns.
  DestroyWindow(hwnd);
  return 0;
}

int32_t lineNegotiateAPIVersion(HLINEAPP lineApp, uint32_t deviceId, uint32_t low, uint32_t high,
                                uint32_t* apiVersion, LINEEXTENSIONID*) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  if (!s.apps.count(lineApp)) return LINEERR_INVALAPPHANDLE;
  if (deviceId >= s.lines.size()) return LINEERR_BADDEVICEID;
  if (!apiVersion) return LINEERR_INVALPOINTER;
  // The range asked for must overlap 0x10004 to 0x30000, and the answer is the highest version
  // both sides accept: a high of 0x20002 gives 0x20002, a high of 0x30001 gives 0x30000.
  if (high < 0x10004 || low > 0x30000) return LINEERR_INCOMPATIBLEAPIVERSION;
  *apiVersion = std::min<uint32_t>(high, 0x30000);
  return 0;
}

int32_t lineGetDevCaps(HLINEAPP lineApp, uint32_t deviceId, uint32_t, uint32_t, LINEDEVCAPS* caps) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  if (!s.apps.count(lineApp)) return LINEERR_INVALAPPHANDLE;
  if (deviceId >= s.lines.size()) return LINEERR_BADDEVICEID;
  if (!caps) return LINEERR_INVALPOINTER;
  if (caps->dwTotalSize < sizeof(LINEDEVCAPS)) return LINEERR_STRUCTURETOOSMALL;
  const Line& l = s.lines[deviceId];
  // The caller's size is kept aside because the clearing below wipes it. Only the fixed part is
  // cleared.
  uint32_t total = caps->dwTotalSize;
  std::memset(caps, 0, sizeof *caps);
  caps->dwTotalSize = total;
  caps->dwNeededSize = caps->dwUsedSize = sizeof(LINEDEVCAPS);
  // The provider goes in before the name, so a short buffer may hold the first and lack the
  // second. The call still returns 0; the caller compares dwNeededSize with dwTotalSize and
  // retries with more room.
  PutText(caps, total, &caps->dwUsedSize, &caps->dwNeededSize, l.provider, &caps->dwProviderInfoSize,
          &caps->dwProviderInfoOffset);
  PutText(caps, total, &caps->dwUsedSize, &caps->dwNeededSize, l.name, &caps->dwLineNameSize,
          &caps->dwLineNameOffset);
  caps->dwPermanentLineID = deviceId;
  caps->dwStringFormat = STRINGFORMAT_ASCII;
  caps->dwNumAddresses = 1;
  caps->dwMediaModes = l.mediaModes;
  return 0;
}

int32_t lineOpen(HLINEAPP lineApp, uint32_t deviceId, HLINE* line, uint32_t, uint32_t, uintptr_t instance,
                 uint32_t privileges, uint32_t mediaModes, void*) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  // The checks are gathered into one result so that refused opens reach the log too.
  int32_t result = 0;
  if (!s.apps.count(lineApp))
    result = LINEERR_INVALAPPHANDLE;
  else if (deviceId >= s.lines.size())
    result = LINEERR_BADDEVICEID;
  else if (!line)
    result = LINEERR_INVALPOINTER;
  Log(s, "lineOpen(%u, 0x%x, 0x%x)=%d", deviceId, privileges, mediaModes, result);
  if (result) return result;
  *line = s.nextHandle++;
  // The privileges are kept for simtapi_offer, which rings only a line opened with the owner
  // privilege.
  s.opened[*line] = {lineApp, static_cast<int>(deviceId), instance, privileges};
  return 0;
}

int32_t lineClose(HLINE line) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  // Messages queued earlier are still delivered after this; later ones find no open line and are
  // dropped.
  bool known = s.opened.erase(line) > 0;
  Log(s, "lineClose()=%d", known ? 0 : LINEERR_INVALLINEHANDLE);
  return known ? 0 : LINEERR_INVALLINEHANDLE;
}

int32_t lineGetID(HLINE line, uint32_t, HCALL, uint32_t select, VARSTRING* id, const char* deviceClass) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  auto o = s.opened.find(line);
  if (o == s.opened.end()) return LINEERR_INVALLINEHANDLE;
  if (select != LINECALLSELECT_LINE || !id || !deviceClass) return LINEERR_INVALPARAM;
  if (id->dwTotalSize < sizeof(VARSTRING)) return LINEERR_STRUCTURETOOSMALL;
  const Line& l = s.lines[o->second.line];
  const std::string cls = deviceClass;
  std::vector<uint32_t> ids;
  if (cls == "wave/in/out" && l.waveKind == SIMTAPI_WAVEINOUT)
    ids = {l.waveIn, l.waveOut};
  else if (cls == "wave" && l.waveKind == SIMTAPI_WAVE)
    ids = {l.waveIn};
  else if (cls == "wave/in" && l.waveKind == SIMTAPI_WAVESPLIT)
    ids = {l.waveIn};
  else if (cls == "wave/out" && l.waveKind == SIMTAPI_WAVESPLIT)
    ids = {l.waveOut};
  else
    return LINEERR_INVALDEVICECLASS;
  uint32_t bytes = static_cast<uint32_t>(ids.size() * sizeof(uint32_t));
  uint32_t total = id->dwTotalSize;
  *id = VARSTRING{total, static_cast<uint32_t>(sizeof(VARSTRING)) + bytes, sizeof(VARSTRING),
                  STRINGFORMAT_BINARY, 0, 0};
  // When the ids do not fit, the call still succeeds with a string size of 0, and dwNeededSize
  // tells the caller how much to allocate.
  if (id->dwNeededSize <= total) {
    std::memcpy(reinterpret_cast<char*>(id) + sizeof(VARSTRING), ids.data(), bytes);
    id->dwStringSize = bytes;
    id->dwStringOffset = sizeof(VARSTRING);
    id->dwUsedSize = id->dwNeededSize;
  }
  return 0;
}

int32_t lineMakeCall(HLINE line, HCALL* call, const char* destAddress, uint32_t, void*) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  auto o = s.opened.find(line);
  // An unknown line is reported ahead of a null call pointer.
  int32_t result = o == s.opened.end() ? LINEERR_INVALLINEHANDLE : call ? 0 : LINEERR_INVALPOINTER;
  if (result) return Log(s, "lineMakeCall(\"%s\")=%d", destAddress ? destAddress : "", result), result;
  HCALL id = s.nextHandle++;
  Line& l = s.lines[o->second.line];
  l.lastCall = id;
  s.calls[id] = Call{line, o->second.line, "", "", destAddress ? destAddress : ""};
  int32_t request = s.nextRequest++;
  // The handle is not written now but when the reply is delivered, so the caller's variable must
  // live until then. Reply() is not used because it has no place for the call handle.
  Queue(s, line, {0, LINE_REPLY, 0, static_cast<uintptr_t>(request), 0, id, 0, call});
  // Both states are queued at once behind the reply, so the stored state is already the dial
  // result when this function returns.
  QueueCallState(s, id, LINECALLSTATE_PROCEEDING);
  QueueCallState(s, id, l.dialResult);
  Log(s, "lineMakeCall(\"%s\")=%d", destAddress ? destAddress : "", request);
  return request;
}

int32_t lineAnswer(HCALL call, const char*, uint32_t) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  Call* c = FindCall(s, call);
  // Since the state moves as soon as CONNECTED is queued, a second answer fails even before the
  // callback has run.
  int32_t result = !c ? LINEERR_INVALCALLHANDLE : c->state != LINECALLSTATE_OFFERING ? LINEERR_INVALCALLSTATE : 0;
  if (!result) {
    result = Reply(s, c->line);
    QueueCallState(s, call, LINECALLSTATE_CONNECTED);
  }
  Log(s, "lineAnswer(0x%x)=%d", call, result);
  return result;
}

int32_t lineDrop(HCALL call, const char*, uint32_t) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  Call* c = FindCall(s, call);
  int32_t result = c ? 0 : LINEERR_INVALCALLHANDLE;
  if (c) {
    result = Reply(s, c->line);
    // Dropping works from any state and leaves the call allocated; its information can be read
    // until lineDeallocateCall.
    QueueCallState(s, call, LINECALLSTATE_IDLE);
  }
  Log(s, "lineDrop(0x%x)=%d", call, result);
  return result;
}

int32_t lineDeallocateCall(HCALL call) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  // Erasing the call also cancels its state and digit messages still in the queue. Replies are not
  // tied to a call and still arrive.
  bool known = s.calls.erase(call) > 0;
  Log(s, "lineDeallocateCall(0x%x)=%d", call, known ? 0 : LINEERR_INVALCALLHANDLE);
  return known ? 0 : LINEERR_INVALCALLHANDLE;
}

int32_t lineMonitorDigits(HCALL call, uint32_t modes) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  Call* c = FindCall(s, call);
  // Gates simtapi_digits. Modes without the DTMF bit turn monitoring off again.
  if (c) c->monitorDtmf = (modes & LINEDIGITMODE_DTMF) != 0;
  Log(s, "lineMonitorDigits(0x%x, 0x%x)=%d", call, modes, c ? 0 : LINEERR_INVALCALLHANDLE);
  return c ? 0 : LINEERR_INVALCALLHANDLE;
}

int32_t lineGetCallInfo(HCALL call, LINECALLINFO* info) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  Call* c = FindCall(s, call);
  if (!c) return LINEERR_INVALCALLHANDLE;
  if (!info) return LINEERR_INVALPOINTER;
  if (info->dwTotalSize < sizeof(LINECALLINFO)) return LINEERR_STRUCTURETOOSMALL;
  uint32_t total = info->dwTotalSize;
  std::memset(info, 0, sizeof *info);
  info->dwTotalSize = total;
  info->dwNeededSize = info->dwUsedSize = sizeof(LINECALLINFO);
  info->hLine = c->line;
  info->dwLineDeviceID = static_cast<uint32_t>(c->lineIndex);
  info->dwCallStates = c->state;
  info->dwMonitorDigitModes = c->monitorDtmf ? LINEDIGITMODE_DTMF : 0;
  // Texts are packed in this order, so a buffer that is too small loses the later ones first.
  PutText(info, total, &info->dwUsedSize, &info->dwNeededSize, c->callerId, &info->dwCallerIDSize,
          &info->dwCallerIDOffset);
  PutText(info, total, &info->dwUsedSize, &info->dwNeededSize, c->callerName, &info->dwCallerIDNameSize,
          &info->dwCallerIDNameOffset);
  PutText(info, total, &info->dwUsedSize, &info->dwNeededSize, c->calledId, &info->dwCalledIDSize,
          &info->dwCalledIDOffset);
  return 0;
}

void simtapi_set_lines(int count) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  // All earlier settings are lost, last calls and dial results included. A count of 0 or less
  // leaves no lines.
  s.lines.clear();
  for (int i = 0; i < count; ++i) s.lines.push_back(DefaultLine(i));
}

void simtapi_set_line(int line, const char* name, const char* provider, uint32_t mediaModes, int waveKind) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  if (line < 0 || line >= static_cast<int>(s.lines.size())) return;
  Line& l = s.lines[line];
  l.name = name ? name : "";
  l.provider = provider ? provider : "";
  l.mediaModes = mediaModes;
  l.waveKind = waveKind;
}

HCALL simtapi_offer(int line, const char* callerId, const char* callerName, const char* calledId) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  // The map is ordered by handle and handles only grow, so among several owners the earliest one
  // still open gets the call. Without an owner the offer fails with 0.
  auto o = std::find_if(s.opened.begin(), s.opened.end(), [&](const auto& entry) {
    return entry.second.line == line && (entry.second.privileges & LINECALLPRIVILEGE_OWNER);
  });
  if (o == s.opened.end()) return 0;
  HCALL id = s.nextHandle++;
  s.lines[line].lastCall = id;
  s.calls[id] = Call{o->first, line, callerId ? callerId : "", callerName ? callerName : "",
                     calledId ? calledId : ""};
  QueueCallState(s, id, LINECALLSTATE_OFFERING);
  return id;
}

bool simtapi_hangup(HCALL call) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  if (!FindCall(s, call)) return false;
  // The far end leaves the call disconnected, not idle; the application still has to drop and
  // deallocate it.
  QueueCallState(s, call, LINECALLSTATE_DISCONNECTED);
  return true;
}

bool simtapi_digits(HCALL call, const char* digits) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  Call* c = FindCall(s, call);
  if (!c || !c->monitorDtmf || !digits) return false;
  for (const char* d = digits; *d; ++d)
    Queue(s, c->line, {call, LINE_MONITORDIGITS, 0, static_cast<unsigned char>(*d), LINEDIGITMODE_DTMF, 0, call,
                       nullptr});
  return true;
}

void simtapi_set_dial_result(int line, uint32_t callState) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  // Affects calls made from now on; those already placed have their states queued.
  if (line >= 0 && line < static_cast<int>(s.lines.size())) s.lines[line].dialResult = callState;
}

HCALL simtapi_last_call(int line) {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  return line >= 0 && line < static_cast<int>(s.lines.size()) ? s.lines[line].lastCall : 0;
}

const char* simtapi_calls() {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  // The caller gets a copy, so later log entries do not disturb the returned pointer. It holds
  // until the next call of this function.
  s.snapshot = s.log;
  return s.snapshot.c_str();
}

void simtapi_reset() {
  Sim& s = S();
  std::lock_guard guard(s.lock);
  // Goes back to one line, whatever the environment asked for. Applications and the handle
  // counters survive, so an initialised application goes on working but must open its lines again,
  // and old handles are not given out anew.
  s.lines = {DefaultLine(0)};
  s.opened.clear();
  s.calls.clear();
  s.log.clear();
}
}
