// A Unicode plug-in of interface version 2 whose functions finish on worker
// threads: they suspend the calling task and call back from the worker.
#include <chrono>
#include <string>
#include <thread>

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

struct Callbacks {
  GetPidFn getpid;
  SuspendFn suspend;
  WakeupFn wakeup;
  HangupFn hangup;
  SetVarFn setvar;
  GetVarFn getvar;
  RegisterFn deventf;
} g_cb;
std::u16string g_result;

void later(void (*work)(int, std::u16string), std::u16string arg) {
  int task = g_cb.getpid();
  g_cb.suspend();
  std::thread([=] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    work(task, arg);
  }).detach();
}

void no_event() {}

}  // namespace

PLUGIN_EXPORT std::int32_t RLLAPIVersion() { return 2; }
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

PLUGIN_EXPORT std::int32_t RLLInfo(const void* enginePath, std::uint16_t* count, const RLLFUNCINFO** table,
                                   void* version) {
  static const RLLFUNCINFO kRows[] = {
      ROW(VAR_ARGS, "wi_join"), ROW(1, "wi_later"), ROW(0, "wi_vars"), ROW(0, "wi_hangup"), ROW(0, "wi_register"), ROW(0, "wi_wait")};
  *count = 6;
  *table = kRows;
  std::u16string v = u"W2.5";
  std::copy(v.c_str(), v.c_str() + v.size() + 1, static_cast<char16_t*>(version));
  if (!enginePath) return 0;
  std::string path = plat::U16ToUtf8(static_cast<const char16_t*>(enginePath));
  HMODULE engine = LoadLibrary(path.c_str());
  g_cb = {engine_callback<GetPidFn>(engine, "rll_getpid"), engine_callback<SuspendFn>(engine, "suspend"),
          engine_callback<WakeupFn>(engine, "wakeupW"),     engine_callback<HangupFn>(engine, "hangup_t"),
          engine_callback<SetVarFn>(engine, "settaskvarW"), engine_callback<GetVarFn>(engine, "gettaskvarW"),
          engine_callback<RegisterFn>(engine, "deventf")};
  if (!g_cb.getpid || !g_cb.suspend || !g_cb.wakeup || !g_cb.hangup || !g_cb.setvar || !g_cb.getvar || !g_cb.deventf)
    return 2;
  return 0;
}
