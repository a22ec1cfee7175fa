// The hub plug-in's script functions. Each is a slow call of the task
// library: its worker runs on the task's background thread, calls the
// task's hub object and produces the text the task is woken with.
#include "hubplug.h"

#include "mtnlib/mtnlib.h"

#include "com/errorinfo.h"
#include "platform/process.h"
#include "platform/text.h"

#include <cstdint>
#include <string>

// Exposes a task's hub object to scripts as plain functions that take and return text. An exported
// function hands its worker to MtSlowCall; the worker parses its arguments, gets the hub through a
// Call, runs the member and writes a result text. Most workers go through simple() or get_text(),
// while those that wait for a message or a semaphore set a flag in the TaskInfo and pump messages
// in wait_for(). The last-error workers read or clear the TaskInfo without asking for the hub. The
// table at the end lists the functions for the host, so an export and its row have to agree in
// name.
struct RLLFUNCINFO {
  // Zero or more is a fixed argument count; the negative values are VAR_ARGS, ENTRY_FUNC and
  // EXIT_FUNC.
  std::int32_t kind;
  const char* name;
  // Derived from the name by the ROW macro, so a renamed row gets its new value without a hand
  // edit.
  std::uint32_t check;
};

namespace hubplug {
namespace {

// Negative, so that none of them can be mistaken for an argument count.
constexpr std::int32_t VAR_ARGS = -1, ENTRY_FUNC = -2, EXIT_FUNC = -3;
constexpr int kMaxMsgGetTimeout = 36000;

// The compiler's check value of a function name (Fletcher-16).
constexpr std::uint32_t name_check(const char* s) {
  std::uint32_t a = 0, b = 0;
  for (; *s; ++s) {
    a = (a + static_cast<unsigned char>(*s)) % 255;
    // Adding the running sum makes the order of the characters count. For "ab", a goes 97, 195 and
    // b goes 97, 292 % 255 = 37, so the result is 37 * 256 + 195 = 9667.
    b = (b + a) % 255;
  }
  return b << 8 | a;
}

// A decimal integer as the C library reads one: blanks, a sign, digits.
long to_int(const std::u16string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = i < s.size() && s[i] == u'-';
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
  long v = 0;
  // Stops at the first character that is no digit, so "-12x" gives -12 and a text without digits
  // gives 0. The bound is tested before each multiplication, so v ends at twelve digits at most
  // and further digits are ignored.
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9' && v < 100000000000L; ++i) v = v * 10 + (s[i] - u'0');
  return negative ? -v : v;
}

// The default stands in for a missing argument only. An empty text that was passed is returned as
// it is, and to_int then reads it as 0 even where the default is 1.
std::u16string arg(int argc, const std::u16string* argv, int i, const std::u16string& def = {}) {
  return i < argc ? argv[i] : def;
}

std::u16string number(long n) { return plat::Utf8ToU16(std::to_string(n)); }

VARIANT int_variant(long n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = static_cast<LONG>(n);
  return v;
}

// A port as the object takes it: the low 16 bits, unsigned.
VARIANT port_variant(long n) { return int_variant(static_cast<std::uint16_t>(n)); }

// Owns a BSTR for the length of one member call: as a temporary in the argument list it lives
// until the full expression ends, after the member has returned. Copying is deleted because two
// owners would free the same string twice.
struct Bstr {
  explicit Bstr(const std::u16string& s) : b(com::BstrFromU16(s)) {}
  ~Bstr() { SysFreeString(b); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR b;
};

// The task's record and hub object for one worker; false when the object
// cannot be had (the worker then answers -1 or the empty text).
struct Call {
  Call() : info(GetTaskInfo()), hub(GetHub(info)) {}
  explicit operator bool() const { return hub != nullptr; }
  // One member call with its trace and, on failure, its report.
  template <class F>
  bool Member(const char* text, F f) {
    // The member runs once, and its result is traced whether or not it succeeded. Success codes
    // other than S_OK, such as S_FALSE, count as success too.
    HRESULT hr = f();
    Trace(hub, text, hr);
    if (FAILED(hr)) ReportFailure(info, hr, text);
    return SUCCEEDED(hr);
  }
  // Must stay declared before hub: members are initialised in this order, and GetHub needs info
  // already set.
  TaskInfo* info;
  IHubObj* hub;
};

// Pumps the thread's messages until one of the two wait-ending messages
// comes; its lParam is the result (-1 when the queue reports quit).
long wait_for(UINT first, UINT second) {
  MSG msg;
  // GetMessage gives 0 for quit and -1 for an error, and both end the loop. Messages other than
  // the two awaited are dispatched, so the thread's windows keep working during the wait.
  while (GetMessage(&msg, 0, 0, 0) > 0) {
    if (msg.message == first || msg.message == second) return static_cast<long>(msg.lParam);
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // GetMessage has taken the quit message off the queue; posting it again lets the thread's outer
  // message loop see it as well.
  PostQuitMessage(0);
  return -1;
}

// Workers whose result is 0 or -1 after one member call.
template <const char* Text, class F>
void simple(std::u16string& r, F f) {
  Call c;
  // The && keeps the member from being called when there is no hub.
  r = c && c.Member(Text, [&] { return f(c.hub); }) ? u"0" : u"-1";
}

// Named arrays because a string literal cannot be a template argument, and simple() takes its
// trace text as one.
constexpr char kSetName[] = "SetName((BSTR) btClientName)";
constexpr char kDisconnect[] = "HubServerDisconnect()";
constexpr char kStartServer[] = "StartHubServer(vServerPort)";
constexpr char kStopServer[] = "StopHubServer()";
constexpr char kSend[] = "PriorityMsgSend((BSTR)btClientName, (BSTR)btMsgString, Priority)";
constexpr char kFlush[] = "MsgQueueFlush()";
constexpr char kVarDim[] = "VarDim((BSTR)btVarName, vNrVariables)";
constexpr char kVarSet[] = "VarSet((BSTR)btVarName, (BSTR)btValue, vIndex)";
constexpr char kSemClear[] = "SemClear((BSTR)btSemName)";
constexpr char kDebugLog[] = "DebugLog((BSTR)btLogString)";

void w_set_name(int argc, const std::u16string* argv, std::u16string& r) {
  simple<kSetName>(r, [&](IHubObj* h) { return h->SetName(Bstr(arg(argc, argv, 0)).b); });
}

void w_instance_count(int, const std::u16string*, std::u16string& r) {
  Call c;
  LONG count = 0;
  r = c && c.Member("GetInstanceCount(&iInstanceCount)", [&] { return c.hub->GetInstanceCount(&count); })
          ? number(count)
          : u"-1";
}

void w_server_connect(int argc, const std::u16string* argv, std::u16string& r) {
  Call c;
  if (!c) {
    r = u"-1";
    return;
  }
  // Built only after the hub check, so the early return above has no string to free.
  VARIANT address;
  VariantInit(&address);
  address.vt = VT_BSTR;
  address.bstrVal = com::BstrFromU16(arg(argc, argv, 0));
  bool ok = c.Member("HubServerConnect(vHubServerAddr, vHubServerPort)", [&] {
    return c.hub->HubServerConnect(address, port_variant(to_int(arg(argc, argv, 1, u"0"))));
  });
  // Frees the address string, and stands before the test of ok so that both outcomes pass through
  // it.
  VariantClear(&address);
  if (!ok) {
    r = u"-1";
    return;
  }
  VARIANT on;
  VariantInit(&on);
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  // The result is not looked at: the connection already stands, so a failure here is traced and
  // reported by Member but the script still reads 0.
  c.Member("HubServerConnectionEvents(vHubServerEventsEnabled)", [&] { return c.hub->HubServerConnectionEvents(on); });
  r = u"0";
}

void w_disconnect(int, const std::u16string*, std::u16string& r) {
  simple<kDisconnect>(r, [](IHubObj* h) { return h->HubServerDisconnect(); });
}

void w_start_server(int argc, const std::u16string* argv, std::u16string& r) {
  simple<kStartServer>(r, [&](IHubObj* h) { return h->StartHubServer(port_variant(to_int(arg(argc, argv, 0, u"0")))); });
}

void w_stop_server(int, const std::u16string*, std::u16string& r) {
  simple<kStopServer>(r, [](IHubObj* h) { return h->StopHubServer(); });
}

// Workers whose result is a text a member call gives, or the empty text.
template <class F>
void get_text(std::u16string& r, const char* text, F f) {
  Call c;
  BSTR value = nullptr;
  r.clear();
  // The text is copied into r before the BSTR is freed. A failed call and an empty value both
  // leave r empty, so the result alone does not tell them apart.
  if (c && c.Member(text, [&] { return f(c.hub, &value); }) && value) r = std::u16string(com::BstrView(value));
  // Runs on every path; SysFreeString accepts null, which value still is when no member was
  // called.
  SysFreeString(value);
}

void w_msg_sender(int, const std::u16string*, std::u16string& r) {
  get_text(r, "get_MsgSender(&bstrValue)", [](IHubObj* h, BSTR* v) { return h->get_MsgSender(v); });
}

void w_msg_string(int, const std::u16string*, std::u16string& r) {
  get_text(r, "get_MsgString(&bstrValue)", [](IHubObj* h, BSTR* v) { return h->get_MsgString(v); });
}

bool events(Call& c, VARIANT_BOOL on) {
  HRESULT hr = c.hub->put_MsgEventsEnabled(on);
  const char* state = on ? "VARIANT_TRUE" : "VARIANT_FALSE";
  // The trace line depends on tracing being on, while the failure line below is logged regardless.
  if (Tracing())
    Log(plat::Format("@I MsgGet(0x%lx): NetworkHub RLL put_MsgEventsEnabled(%s)=%s",
                     static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(c.hub)), state,
                     com::HResultName(hr).c_str()));
  if (FAILED(hr))
    Log(plat::Format("@E MsgGet(): NetworkHub RLL put_MsgEventsEnabled(%s)=%s", state, com::HResultName(hr).c_str()));
  return SUCCEEDED(hr);
}

// Polls first; otherwise turns message events on and waits for the event,
// the time-out or the loss of the connection.
void w_msg_get(int argc, const std::u16string* argv, std::u16string& r) {
  long t = to_int(arg(argc, argv, 0, u"1"));
  // Stands for every early return below that sets nothing else: a bad time-out, no hub, a failed
  // member or a timer that did not start.
  r = u"-1";
  if (t < 0 || t > kMaxMsgGetTimeout) {
    Log(plat::Format("@E MsgGet(): NetworkHub RLL Timeout value %ld of out of range 0..%d", t, kMaxMsgGetTimeout));
    return;
  }
  Call c;
  if (!c) return;
  // Starts at a value other than 0, so the poll counts as a message read only if the member stores
  // 0.
  LONG got = -1;
  if (!c.Member("MsgGet(vTimeOut, &lResult)", [&] { return c.hub->MsgGet(int_variant(0), &got); })) return;
  if (got == 0) {
    // A message was there, so no event is needed; the script reads 0 only if switching events off
    // succeeds too.
    if (events(c, VARIANT_FALSE)) r = u"0";
    return;
  }
  // A time-out of 0 asks for a poll alone: -2 says the queue was empty, as distinct from -1 for a
  // failure.
  if (t == 0) {
    r = u"-2";
    return;
  }
  if (!events(c, VARIANT_TRUE)) return;
  // The worker runs on the task's background thread, so the current thread id identifies the task.
  int task = MtFindTask(GetCurrentThreadId());
  // The range check above keeps the product small: 36000 gives 3600000, which fits a UINT.
  if (!StartMessageTimer(c.info, task, static_cast<UINT>(t) * 100)) return;
  // Set once events and the timer are both running, so a failed start does not leave the task
  // marked as waiting.
  c.info->waitingForMessage = true;
  r = number(wait_for(kMsgMessageArrived, kMsgMessageWaitEnded));
}

void w_msg_send(int argc, const std::u16string* argv, std::u16string& r) {
  simple<kSend>(r, [&](IHubObj* h) {
    return h->PriorityMsgSend(Bstr(arg(argc, argv, 0)).b, Bstr(arg(argc, argv, 1)).b, Priority_Normal);
  });
}

void w_priority_msg_send(int argc, const std::u16string* argv, std::u16string& r) {
  // Exactly 1 means high; 0, 2 or a word such as "x", which reads as 0, all give normal priority.
  Message_Priority p = to_int(arg(argc, argv, 2)) == 1 ? Priority_High : Priority_Normal;
  simple<kSend>(r, [&](IHubObj* h) {
    return h->PriorityMsgSend(Bstr(arg(argc, argv, 0)).b, Bstr(arg(argc, argv, 1)).b, p);
  });
}

void w_queue_count(int, const std::u16string*, std::u16string& r) {
  Call c;
  LONG count = 0;
  // 0 is an empty queue, and -1 says the count could not be read.
  r = c && c.Member("MsgQueueCount(&lReturnValue)", [&] { return c.hub->MsgQueueCount(&count); }) ? number(count) : u"-1";
}

void w_queue_flush(int, const std::u16string*, std::u16string& r) {
  simple<kFlush>(r, [](IHubObj* h) { return h->MsgQueueFlush(); });
}

void w_var_dim(int argc, const std::u16string* argv, std::u16string& r) {
  simple<kVarDim>(r, [&](IHubObj* h) {
    return h->VarDim(Bstr(arg(argc, argv, 0)).b, int_variant(to_int(arg(argc, argv, 1, u"1"))));
  });
}

void w_var_get(int argc, const std::u16string* argv, std::u16string& r) {
  get_text(r, "VarGet((BSTR)btVarName, vIndex, &bstrReturnValue)", [&](IHubObj* h, BSTR* v) {
    // A missing index means 1, the same default that VarSet uses and the same number VarDim takes
    // as its size.
    return h->VarGet(Bstr(arg(argc, argv, 0)).b, int_variant(to_int(arg(argc, argv, 1, u"1"))), v);
  });
}

void w_var_set(int argc, const std::u16string* argv, std::u16string& r) {
  simple<kVarSet>(r, [&](IHubObj* h) {
    return h->VarSet(Bstr(arg(argc, argv, 0)).b, Bstr(arg(argc, argv, 1)).b, int_variant(to_int(arg(argc, argv, 2, u"1"))));
  });
}

void w_sem_clear(int argc, const std::u16string* argv, std::u16string& r) {
  simple<kSemClear>(r, [&](IHubObj* h) { return h->SemClear(Bstr(arg(argc, argv, 0)).b); });
}

// 1 when acquired at once; otherwise waits, without time limit, for the
// grant (0) or the loss of the connection (-1).
void w_sem_set(int argc, const std::u16string* argv, std::u16string& r) {
  Call c;
  r = u"-1";
  if (!c) return;
  VARIANT_BOOL acquired = VARIANT_FALSE;
  if (!c.Member("SemSetNoWait((BSTR)btSemName, &bResult)",
                [&] { return c.hub->SemSetNoWait(Bstr(arg(argc, argv, 0)).b, &acquired); }))
    return;
  if (acquired) {
    r = u"1";
    return;
  }
  c.info->waitingForSemaphore = true;
  // One message ends this wait, so it is passed for both parameters; its lParam becomes the
  // result.
  r = number(wait_for(kMsgSemaphoreWaitEnded, kMsgSemaphoreWaitEnded));
}

void w_debug_log(int argc, const std::u16string* argv, std::u16string& r) {
  simple<kDebugLog>(r, [&](IHubObj* h) { return h->DebugLog(Bstr(arg(argc, argv, 0)).b); });
}

void w_get_log(int, const std::u16string*, std::u16string& r) {
  Call c;
  LOG_Level level = LOG_Disabled;
  r = c && c.Member("get_Log(&Level)", [&] { return c.hub->get_Log(&level); }) ? number(level) : u"-1";
}

void w_set_log(int argc, const std::u16string* argv, std::u16string& r) {
  long level = to_int(arg(argc, argv, 0));
  // Comes before the Call, so tracing changes even when the hub cannot be had, and put_Log itself
  // is traced under the new setting. Level 2 switches tracing on and other values switch it off.
  SetTracing(level == 2);
  Call c;
  r = c && c.Member("put_Log((LOG_Level) Level)", [&] { return c.hub->put_Log(static_cast<LOG_Level>(level)); })
          ? u"0"
          : u"-1";
}

void w_last_error(int, const std::u16string*, std::u16string& r) {
  // Uses GetTaskInfo rather than a Call, so asking for the error does not ask for the hub, whose
  // failure could be the very error being read.
  TaskInfo* info = GetTaskInfo();
  r = number(info ? info->lastError : 0);
}

void w_last_error_string(int, const std::u16string*, std::u16string& r) {
  TaskInfo* info = GetTaskInfo();
  r = info ? plat::Utf8ToU16(info->lastErrorText) : std::u16string();
}

void w_clear_last_error(int, const std::u16string*, std::u16string& r) {
  if (TaskInfo* info = GetTaskInfo()) {
    info->lastError = 0;
    info->lastErrorText.clear();
  }
  r.clear();
}

}  // namespace
}  // namespace hubplug

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
// The error text is static, one for each exported function, so it outlives the call. The extern
// "C" in PLUGIN_EXPORT keeps the exported name equal to the name in the table.
#define HUB_FUNCTION(name, worker)                                           \
  PLUGIN_EXPORT const char16_t* name(int argc, const char16_t** argv) {      \
    static std::u16string error;                                             \
    return MtSlowCall(argc, argv, hubplug::worker, error);                   \
  }

// A new function needs a line here and a row in HubFunctionTable.
HUB_FUNCTION(HubDebugLog, w_debug_log)
HUB_FUNCTION(HubGetInstanceCount, w_instance_count)
HUB_FUNCTION(HubMsgGet, w_msg_get)
HUB_FUNCTION(HubMsgSend, w_msg_send)
HUB_FUNCTION(HubSemClear, w_sem_clear)
HUB_FUNCTION(HubSemSet, w_sem_set)
HUB_FUNCTION(HubSetName, w_set_name)
HUB_FUNCTION(HubVarDim, w_var_dim)
HUB_FUNCTION(HubVarGet, w_var_get)
HUB_FUNCTION(HubVarSet, w_var_set)
HUB_FUNCTION(HubGetLog, w_get_log)
HUB_FUNCTION(HubSetLog, w_set_log)
HUB_FUNCTION(HubGetMsgSender, w_msg_sender)
HUB_FUNCTION(HubGetMsgString, w_msg_string)
HUB_FUNCTION(HubGetLastError, w_last_error)
HUB_FUNCTION(HubGetLastErrorString, w_last_error_string)
HUB_FUNCTION(HubClearLastError, w_clear_last_error)
HUB_FUNCTION(HubServerConnect, w_server_connect)
HUB_FUNCTION(HubServerDisconnect, w_disconnect)
HUB_FUNCTION(HubStartServer, w_start_server)
HUB_FUNCTION(HubStopServer, w_stop_server)
HUB_FUNCTION(HubPriorityMsgSend, w_priority_msg_send)
HUB_FUNCTION(HubMsgQueueCount, w_queue_count)
HUB_FUNCTION(HubMsgQueueFlush, w_queue_flush)

#define ROW(kind, name) {kind, name, hubplug::name_check(name)}

const RLLFUNCINFO* HubFunctionTable(std::uint16_t* count) {
  using hubplug::ENTRY_FUNC;
  using hubplug::EXIT_FUNC;
  using hubplug::VAR_ARGS;
  // Functions whose workers supply a default for a missing argument are listed as VAR_ARGS, the
  // others with their exact count. The count handed back is computed from the array, so adding a
  // row needs no other change.
  static const RLLFUNCINFO kRows[] = {
      ROW(ENTRY_FUNC, "HubPymStart"),    ROW(EXIT_FUNC, "HubPymExit"),        ROW(1, "HubDebugLog"),
      ROW(0, "HubGetInstanceCount"),      ROW(VAR_ARGS, "HubMsgGet"),          ROW(2, "HubMsgSend"),
      ROW(1, "HubSemClear"),              ROW(1, "HubSemSet"),                 ROW(1, "HubSetName"),
      ROW(VAR_ARGS, "HubVarDim"),         ROW(VAR_ARGS, "HubVarGet"),          ROW(VAR_ARGS, "HubVarSet"),
      ROW(0, "HubGetLog"),                ROW(1, "HubSetLog"),                 ROW(0, "HubGetMsgSender"),
      ROW(0, "HubGetMsgString"),          ROW(0, "HubGetLastError"),           ROW(0, "HubClearLastError"),
      ROW(VAR_ARGS, "HubServerConnect"),  ROW(0, "HubServerDisconnect"),       ROW(VAR_ARGS, "HubStartServer"),
      ROW(0, "HubStopServer"),            ROW(3, "HubPriorityMsgSend"),        ROW(0, "HubMsgQueueCount"),
      ROW(0, "HubMsgQueueFlush"),         ROW(0, "HubGetLastErrorString"),
  };
  *count = static_cast<std::uint16_t>(sizeof kRows / sizeof kRows[0]);
  // The rows are static, so the pointer stays valid after the return and the caller must not free
  // it.
  return kRows;
}
