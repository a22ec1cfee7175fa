// A Unicode plug-in of interface version 2 whose functions finish on worker
// threads: they suspend the calling task and call back from the worker.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/console.h"
#include "plugin_abi.h"
#include "platform/text.h"

namespace {

using GetPidFn = int (*)();
using SuspendFn = int (*)();
using WakeupFn = int (*)(int, const char16_t*);
using HangupFn = int (*)(int);
using SetVarFn = int (*)(int, int, const char16_t*);
using GetVarFn = int (*)(int, int, char16_t*, int);
using RegisterFn = int (*)(void (*)());
using LineFn = int (*)(int);
using WriteFn = void (*)(const char*, ...);
using WriteWFn = void (*)(const char16_t*, ...);
using GenFn = unsigned (*)(int);
using WakeupGenFn = int (*)(int, unsigned, const char16_t*);

struct Callbacks {
  GetPidFn getpid;
  SuspendFn suspend;
  WakeupFn wakeup;
  HangupFn hangup;
  SetVarFn setvar;
  GetVarFn getvar;
  RegisterFn deventf;
  LineFn suspterm;
  LineFn hangupLine;
  WriteFn vidWrite;
  WriteWFn vidWriteW;
  WriteWFn logW;
  GenFn taskgen;
  WakeupGenFn wakeupGen;
} g_cb;
std::u16string g_result;

// Workers are joined when the engine unloads the plug-in: a worker still
// returning from its call would otherwise run in unmapped code.
std::mutex g_workersLock;
std::vector<std::thread> g_workers;

template <class Work>
void later(Work work, std::u16string arg) {
  int task = g_cb.getpid();
  g_cb.suspend();
  std::lock_guard<std::mutex> hold(g_workersLock);
  g_workers.emplace_back([=] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    work(task, arg);
  });
}

void no_event() {}

}  // namespace

PLUGIN_EXPORT std::int32_t RLLAPIVersion() { return 2; }
PLUGIN_EXPORT void RLLExit() {
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> hold(g_workersLock);
    workers.swap(g_workers);
  }
  for (std::thread& t : workers) t.join();
}
PLUGIN_EXPORT std::int32_t IsUnicode() { return 1; }

// The arguments joined by "|".
PLUGIN_EXPORT const char16_t* wi_join(int argc, const char16_t** argv) {
  g_result.clear();
  for (int i = 0; i < argc; ++i) g_result += (i ? u"|" : u"") + std::u16string(argv[i]);
  return g_result.c_str();
}

// Completes on a worker thread with "done:" and the argument.
PLUGIN_EXPORT const char16_t* wi_later(int, const char16_t** argv) {
  later([](int task, std::u16string arg) { g_cb.wakeup(task, (u"done:" + arg).c_str()); }, argv[0]);
  return u"";
}

// A worker reads variable 0 of the task, stores it upper-cased into variable
// 1 and then wakes the task with what wakeup of a running task gave.
PLUGIN_EXPORT const char16_t* wi_vars(int, const char16_t**) {
  later([](int task, std::u16string) {
    char16_t buf[64];
    int got = g_cb.getvar(task, 0, buf, 64);
    std::u16string v = buf;
    for (char16_t& c : v) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    int set = g_cb.setvar(task, 1, v.c_str());
    std::u16string r = plat::Utf8ToU16(std::to_string(got) + "," + std::to_string(set));
    g_cb.wakeup(task, r.c_str());
  }, u"");
  return u"";
}

// A worker hangs the task up while it waits, then wakes it with what the
// hang-up gave.
PLUGIN_EXPORT const char16_t* wi_hangup(int, const char16_t**) {
  later([](int task, std::u16string) {
    std::u16string r = u"hangup=" + plat::Utf8ToU16(std::to_string(g_cb.hangup(task)));
    g_cb.wakeup(task, r.c_str());
  }, u"");
  return u"";
}

// A worker answers as for a later task of the same number (refused), then as
// the task itself, with what the first answer gave.
PLUGIN_EXPORT const char16_t* wi_generation(int, const char16_t**) {
  const unsigned generation = g_cb.taskgen(g_cb.getpid());
  later([generation](int task, std::u16string) {
    int stale = g_cb.wakeupGen(task, generation + 1, u"stale");
    g_cb.wakeupGen(task, generation, plat::Utf8ToU16("fresh, the other gave " + std::to_string(stale)).c_str());
  }, u"");
  return u"";
}

// Hangs its own task up inside the call, then logs the argument it was
// called with; what it returns is not the call's value (the handler's entry
// gives the empty text).
PLUGIN_EXPORT const char16_t* wi_hangup_self(int, const char16_t** argv) {
  const int hung = g_cb.hangup(g_cb.getpid());
  g_cb.logW(u"hung up itself (%d), argument %s", hung, argv[0]);
  return u"not the value";
}

// Only suspends the task: something else wakes it.
PLUGIN_EXPORT const char16_t* wi_wait(int, const char16_t**) {
  g_cb.suspend();
  return u"";
}

// Registers the same device-event function twice: both results.
PLUGIN_EXPORT const char16_t* wi_register(int, const char16_t**) {
  g_result = plat::Utf8ToU16(std::to_string(g_cb.deventf(no_event)) + "," + std::to_string(g_cb.deventf(no_event)));
  return g_result.c_str();
}

bool on_console(const std::u16string& line) {
  for (int row = 0; row < kConsoleRows; ++row)
    if (console().row_text(row) == line) return true;
  return false;
}

std::u16string text(const std::string& s) { return plat::Utf8ToU16(s); }

// The callbacks bound by name on the engine thread: the task number beside
// the C library's process id, a wait and a hang-up on a line the engine does
// not have, console lines in both text forms and a formatted log line.
PLUGIN_EXPORT const char16_t* wi_links(int, const char16_t**) {
  g_cb.vidWrite("%s %d", "narrow", 1);
  g_cb.vidWriteW(u"%s %d", u"wide", 2);
  g_cb.logW(u"%s=%d", u"formatted", 3);
  bool processId = ::getpid() == static_cast<pid_t>(syscall(SYS_getpid));
  g_result = text("task=" + std::to_string(g_cb.getpid()) + " process=" + std::to_string(processId) +
                  " suspterm=" + std::to_string(g_cb.suspterm(3)) + " hangup=" + std::to_string(g_cb.hangupLine(3)) +
                  " console=" + std::to_string(on_console(u"narrow 1")) + std::to_string(on_console(u"wide 2")));
  return g_result.c_str();
}

// The same from a worker: the line hang-up is passed to the engine thread,
// the others are refused.
PLUGIN_EXPORT const char16_t* wi_links_worker(int, const char16_t**) {
  later([](int task, std::u16string) {
    g_cb.vidWriteW(u"from a worker");
    std::string r = "worker hangup=" + std::to_string(g_cb.hangupLine(3)) + " suspterm=" +
                    std::to_string(g_cb.suspterm(3)) + " task=" + std::to_string(g_cb.getpid());
    g_cb.wakeup(task, text(r).c_str());
  }, u"");
  return u"";
}

PLUGIN_EXPORT std::int32_t RLLInfo(const void* enginePath, std::uint16_t* count, const RLLFUNCINFO** table,
                                   void* version) {
  static const RLLFUNCINFO kRows[] = {
      ROW(VAR_ARGS, "wi_join"), ROW(1, "wi_later"), ROW(0, "wi_vars"), ROW(0, "wi_hangup"), ROW(0, "wi_register"),
      ROW(0, "wi_wait"), ROW(0, "wi_links"), ROW(0, "wi_links_worker"), ROW(0, "wi_generation"),
      ROW(1, "wi_hangup_self")};
  *count = 10;
  *table = kRows;
  std::u16string v = u"W2.5";
  std::copy(v.c_str(), v.c_str() + v.size() + 1, static_cast<char16_t*>(version));
  if (!enginePath) return 0;
  std::string path = plat::U16ToUtf8(static_cast<const char16_t*>(enginePath));
  HMODULE engine = LoadLibrary(path.c_str());
  g_cb = {engine_callback<GetPidFn>(engine, "getpid"),       engine_callback<SuspendFn>(engine, "suspend"),
          engine_callback<WakeupFn>(engine, "wakeupW"),       engine_callback<HangupFn>(engine, "hangup_t"),
          engine_callback<SetVarFn>(engine, "settaskvarW"),   engine_callback<GetVarFn>(engine, "gettaskvarW"),
          engine_callback<RegisterFn>(engine, "deventf"),     engine_callback<LineFn>(engine, "suspterm"),
          engine_callback<LineFn>(engine, "hangup"),          engine_callback<WriteFn>(engine, "vid_write"),
          engine_callback<WriteWFn>(engine, "vid_writeW"),    engine_callback<WriteWFn>(engine, "pymlogW"),
          engine_callback<GenFn>(engine, "gettaskgen"),       engine_callback<WakeupGenFn>(engine, "wakeupGenW")};
  if (!g_cb.getpid || !g_cb.suspend || !g_cb.wakeup || !g_cb.hangup || !g_cb.setvar || !g_cb.getvar ||
      !g_cb.deventf || !g_cb.suspterm || !g_cb.hangupLine || !g_cb.vidWrite || !g_cb.vidWriteW || !g_cb.logW ||
      !g_cb.taskgen || !g_cb.wakeupGen)
    return 2;
  return 0;
}
