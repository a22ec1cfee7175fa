#include "runtime_link.h"

#include <atomic>

#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/text.h"

namespace dbp {

namespace {

int TooOld() { return MessageBox(0, "RLL needs newer version of QEL", "QEL RLL", MB_ICONERROR); }

// Fallbacks of each callback shape: they show the message and return its result.
int Fallback0() { return TooOld(); }
int Fallback1(int) { return TooOld(); }
int FallbackWake(int, const char16_t*) { return TooOld(); }
void FallbackText(const char16_t*) { TooOld(); }
int FallbackRegister(void (*)()) { return TooOld(); }
int FallbackNotify(void (*)(const TaskNotify*)) { return TooOld(); }
int FallbackSetVar(int, int, const char16_t*) { return TooOld(); }
int FallbackGetVar(int, int, char16_t*, int) { return TooOld(); }

template <class F>
void Bind(HMODULE lib, const char* name, F& slot, F fallback) {
  F fn = nullptr;
  BindProc(lib, name, fn);
  slot = fn ? fn : fallback;
}

}  // namespace

Runtime g_rt{Fallback0,        Fallback0,        Fallback1,      FallbackWake,   Fallback1,
             FallbackText,     FallbackText,     FallbackRegister, FallbackRegister, Fallback1,
             FallbackNotify,   FallbackSetVar,   FallbackGetVar};

bool BindRuntime(const std::u16string& path) {
  HMODULE lib = LoadLibrary(plat::U16ToUtf8(path).c_str());
  if (!lib) return false;
  // The task number: the runtime exports it as rll_getpid, since a global
  // getpid would stand for the C library's; a runtime that resolves getpid
  // for plug-ins is served by that name too.
  Bind(lib, "rll_getpid", g_rt.getpid, static_cast<int (*)()>(nullptr));
  if (!g_rt.getpid) Bind(lib, "getpid", g_rt.getpid, Fallback0);
  Bind(lib, "suspend", g_rt.suspend, Fallback0);
  Bind(lib, "suspterm", g_rt.suspterm, Fallback1);
  Bind(lib, "wakeupW", g_rt.wakeupW, FallbackWake);
  Bind(lib, "hangup", g_rt.hangup, Fallback1);
  Bind(lib, "pymlogW", g_rt.pymlogW, FallbackText);
  Bind(lib, "vid_writeW", g_rt.vid_writeW, FallbackText);
  Bind(lib, "deventf", g_rt.deventf, FallbackRegister);
  Bind(lib, "ueventf", g_rt.ueventf, FallbackRegister);
  Bind(lib, "hangup_t", g_rt.hangup_t, Fallback1);
  Bind(lib, "dtasknotify", g_rt.dtasknotify, FallbackNotify);
  Bind(lib, "settaskvarW", g_rt.settaskvarW, FallbackSetVar);
  Bind(lib, "gettaskvarW", g_rt.gettaskvarW, FallbackGetVar);
  return true;
}

namespace {
std::atomic<bool> g_silent{false};
}

void SilenceLog() { g_silent = true; }

void LogLine(const std::u16string& text) {
  if (!g_silent) g_rt.pymlogW(text.c_str());
}

void ConsoleLine(const std::u16string& text) {
  if (!g_silent) g_rt.vid_writeW(text.c_str());
}

}  // namespace dbp
