// The plug-in frame: the exports the runtime asks for first, the start and
// exit functions, the end of a task, and the script functions' exports
// generated from the one function table.
#include <cstdint>
#include <chrono>
#include <cstring>
#include <thread>

#include "com/classreg.h"
#include "functions.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "trace.h"

// C linkage keeps the names unmangled, and the visibility attribute exports them even when the
// build hides symbols by default.
#define DBP_EXPORT extern "C" __attribute__((visibility("default")))

namespace dbp {

// The runtime reads these rows through the pointer that RLLInfo gives it, so the order and width
// of the fields are a binary contract.
struct RLLFUNCINFO {
  std::int32_t kind;
  const char* name;
  std::uint32_t check;
  std::uint32_t secret;   // bit i: argument i+1 is masked in the engine's traces
};
constexpr std::int32_t kEntry = -2, kExit = -3;
// The open functions' fifth argument is the password.
constexpr std::uint32_t kPasswordArg = 1u << 4;

// Keeps two sums modulo 255. The second adds up the first, so the order of the letters counts as
// well. For "ab" the first sum goes 97, 195 and the second 97, 37, which gives 37 << 8 | 195, or
// 9667. An empty name gives 0.
constexpr std::uint32_t Fletcher16(const char* s) {
  std::uint32_t a = 0, b = 0;
  for (; *s; ++s) {
    a = (a + static_cast<unsigned char>(*s)) % 255;
    b = (b + a) % 255;
  }
  return b << 8 | a;
}

namespace {

// A row may name a mask after its kind. __VA_OPT__ then writes "mask + 0u", and without a mask
// just "0u", so both forms compile.
#define DBP_ROW(name, kind, ...) {kind, #name, Fletcher16(#name), __VA_OPT__(__VA_ARGS__ +) 0u},
#define DBP_NOW(name, kind) {kind, #name, Fletcher16(#name), 0u},
#define DBP_SYNC(name, kind) {kind, #name, Fletcher16(#name), 0u},
// The included rows are expanded twice: here into table entries, and at the end of the file into
// the exported functions. Using one list keeps the names in step.
const RLLFUNCINFO kTable[] = {
    {kEntry, "_AStart", Fletcher16("_AStart"), 0u},
#include "function_rows.inc"
    {kExit, "_AExit", Fletcher16("_AExit"), 0u},
};
#undef DBP_ROW
#undef DBP_NOW
#undef DBP_SYNC
// 105 rows come from the include file and two are written out above. Adding a function means
// raising the number here.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == 107, "the function table has 107 rows");

void FreeState() {
  g_state.tasks.reset();
  g_state.publicConns.reset();
  g_state.publicRs.reset();
  g_state.publicCmds.reset();
}

// Each pass searches from the start, so the loop ends only because the connection found is taken
// out of the map. The cast relies on the caller passing a map that holds nothing but connections.
void ShutdownAllConnectionsForTask(CADOMap* map, int task) {
  CADO* found = nullptr;
  while (map->FindFirstByTID(task, &found) == kOk) {
    auto* conn = static_cast<CADOConn*>(found);
    if (conn->GetOtherRsCount() > 0) {
      g_state.publicRs->ShutdownAllRsByConn(conn);
      for (CPYMTask* t : g_state.tasks->Present()) t->GetRsMap()->ShutdownAllRsByConn(conn);
    }
    // Copied because the object is gone by the time the log line is written.
    std::u16string name = conn->name();
    // Has to come before Destroy; otherwise the next search could return a freed object.
    map->DelByObject(conn);
    Destroy(conn);
    LogLine(plat::FormatW(u"%s %s _ShutdownAllConnectionsForTask", u"CADOConn", name.c_str()));
  }
}

void TaskShutdownCallback(const TaskNotify* record) {
  if (!g_state.started) {
    LogLine(u"(Internal Error) _TaskShutdownCallback was called by PYM, but the RLL is not initialized");
    return;
  }
  if (!record || record->event != 2) return;
  int task = record->task;
  // Declared before the lock is taken so that each return below releases it. The destructor asks
  // whether the lock is still held, so a callee that already released it does no harm.
  LockScope scope;
  // Take() could throw ThreadEnd, which must not escape into the runtime that calls this function.
  PluginLock::TakePlain();
  CPYMTask* t = nullptr;
  if (g_state.tasks->GetPYMTask(task, &t) != kOk) return;
  // The task's current connection and recordset are cleared before the maps destroy the objects.
  // If either step fails, nothing is closed.
  if (t->ClrCurrConn() != kOk || t->ClrCurrRs() != kOk) return;
  // Recordsets go before connections, private ones before public ones.
  t->GetRsMap()->ShutdownAllByTID(task);
  g_state.publicRs->ShutdownAllByTID(task);
  t->GetConnMap()->ShutdownAllByTID(task);
  ShutdownAllConnectionsForTask(g_state.publicConns.get(), task);
  // The task's private commands go with it: no later task could close them.
  t->ClrCurrCmd();
  t->GetCmdMap()->ShutdownAllByTID(task);
}



}  // namespace

// Waits at most two seconds, 200 rounds of 10 ms. If calls are still running after that, or
// start-up left no task table, the objects are not closed here.
PluginState::~PluginState() {
  // A call that woke its task may still be on its way out.
  for (int i = 0; i < 200 && RunningCalls(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  workers.StopAll(std::chrono::milliseconds(100));
  if (RunningCalls() || !tasks) return;
  SilenceLog();
  g_trace = false;
  // All maps are emptied into this list before the first object is shut down, so no map is changed
  // or searched while objects are closing.
  std::vector<CADO*> all;
  for (CPYMTask* t : tasks->Present()) {
    t->ForgetAll();
    for (CADOMap* m : {t->GetRsMap(), t->GetCmdMap(), t->GetConnMap()})
      for (CADO* o : m->TakeAll()) all.push_back(o);
  }
  for (CADOMap* m : {publicRs.get(), publicCmds.get(), publicConns.get()})
    for (CADO* o : m->TakeAll()) all.push_back(o);
  for (CADO* o : all) {
    o->MarkDestroyed();
    o->Shutdown();
    o->Release();
  }
}

}  // namespace dbp

using namespace dbp;

DBP_EXPORT std::int32_t RLLAPIVersion() { return 2; }
DBP_EXPORT std::int32_t IsUnicode() { return 1; }

// The caller's version buffer needs room for 14 units, 13 characters and the terminator. The
// outputs are filled in even when no runtime path is given; in that case nothing is bound and 0 is
// returned. A failed binding returns 2.
DBP_EXPORT std::int32_t RLLInfo(const char16_t* runtimePath, std::uint16_t* count, const RLLFUNCINFO** table,
                                char16_t* version) {
  *count = static_cast<std::uint16_t>(sizeof(kTable) / sizeof(kTable[0]));
  *table = kTable;
  // The build's time of day, padded with zeros to 13 characters.
  std::u16string v = plat::Utf8ToU16(__TIME__);
  // The time has 8 characters, so five zeros follow: 12:34:56 becomes "12:34:5600000". The copy
  // below depends on this exact length.
  v.resize(13, u'0');
  std::memcpy(version, v.c_str(), 13 * sizeof(char16_t));
  version[13] = 0;
  if (!runtimePath) return 0;
  return BindRuntime(runtimePath) ? 0 : 2;
}

// Returns an empty string on failure too. A failed start shows only in the log and in
// g_state.started staying false.
DBP_EXPORT const char16_t* _AStart(int, const char16_t**) {
  LogLine(u"dbplug   " + plat::Utf8ToU16(__DATE__ " " __TIME__));
  TraceCall("_AStart", {});
  HRESULT hr = CoInitialize(nullptr);
  bool ok = SUCCEEDED(hr);
  if (!ok) LogLine(plat::FormatW(u"COM could not be started: CoInitialize() returned 0x%x", static_cast<unsigned>(hr)));
  if (ok) {
    g_state.tasks = std::make_unique<CTaskVect>();
    g_state.publicConns = std::make_unique<CADOMap>();
    g_state.publicRs = std::make_unique<CADOMap>();
    g_state.publicCmds = std::make_unique<CADOMap>();
    ok = g_state.tasks->Init() == kOk && g_state.publicConns->Init() == kOk && g_state.publicRs->Init() == kOk &&
         g_state.publicCmds->Init() == kOk;
  }
  if (!ok) {
    // Drops whatever was created before the failure, which also leaves tasks null, the sign
    // ~PluginState checks for.
    FreeState();
    LogLine(u"dbplug failed to initialize.");
    return u"";
  }
  g_rt.dtasknotify(TaskShutdownCallback);
  // Cleared before started is set, so a call that sees the plug-in started does not find an old
  // shutdown flag.
  g_state.shuttingDown = false;
  g_state.started = true;
  return u"";
}

// The flags change under the lock, so no operation that holds it sees them switch halfway. A
// thread that gets the lock through Take() afterwards finds shuttingDown set and ends.
DBP_EXPORT const char16_t* _AExit(int, const char16_t**) {
  TraceCall("_AExit", {});
  LogLine(u"dbplug: Shutting down.");
  PluginLock::TakePlain();
  g_state.shuttingDown = true;
  g_state.started = false;
  PluginLock::Release();
  CoUninitialize();
  LogLine(u"dbplug: Shutdown is complete.");
  return u"";
}

// In this second expansion a row becomes two exports around the same body: the name scripts call,
// which starts it in the background, and a ThreadMain_ entry that runs it with the task, buffer
// and wake flag passed in.
#define DBP_ROW(name, kind, ...)                                                                              \
  DBP_EXPORT const char16_t* ThreadMain_##name(int task, int argc, const char16_t** argv, char16_t* buffer,   \
                                               int* wake) {                                                  \
    return RunBody(#name, Body_##name, task, argc, argv, buffer, wake);                                       \
  }                                                                                                           \
  DBP_EXPORT const char16_t* name(int argc, const char16_t** argv) {                                          \
    return StartBackground(#name, Body_##name, argc, argv);                                                   \
  }
// Has the same ThreadMain_ entry, but the script's call goes through RunAtOnce.
#define DBP_NOW(name, kind)                                                                                   \
  DBP_EXPORT const char16_t* ThreadMain_##name(int task, int argc, const char16_t** argv, char16_t* buffer,   \
                                               int* wake) {                                                  \
    return RunBody(#name, Body_##name, task, argc, argv, buffer, wake);                                       \
  }                                                                                                           \
  DBP_EXPORT const char16_t* name(int argc, const char16_t** argv) { return RunAtOnce(#name, Body_##name, argc, argv); }
// Has no ThreadMain_ entry, since the body runs only within the script's call.
#define DBP_SYNC(name, kind)                                                                                  \
  DBP_EXPORT const char16_t* name(int argc, const char16_t** argv) { return RunSynchronous(#name, Body_##name, argc, argv); }
#include "function_rows.inc"
DBP_ROW(ASCancelUpdate, 0)
#undef DBP_ROW
#undef DBP_NOW
#undef DBP_SYNC
