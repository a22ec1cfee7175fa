// The plug-in side of the engine's plug-in contract, shared by the plug-ins'
// frames: the function-table row, the engine's callbacks bound by name and
// the version and banner texts taken from the build stamp.
#pragma once
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "qel/build_stamp.h"

#include <cstdint>
#include <cstring>
#include <string>

#define RLL_EXPORT extern "C" __attribute__((visibility("default")))

// One row of a plug-in's function table.
struct RLLFUNCINFO {
  std::int32_t kind;   // n >= 0 arguments exactly, or one of the kinds below
  const char* name;
  std::uint32_t check;   // Fletcher-16 of the name, read by the compiler
  // Bit i: argument i+1 is a secret the engine's traces write masked. It
  // takes the row's former padding, so tables without it read as none.
  std::uint32_t secret = 0;
};
static_assert(sizeof(RLLFUNCINFO) == 24, "the row keeps its size");

namespace rll {

constexpr std::int32_t VAR_ARGS = -1, ENTRY_FUNC = -2, EXIT_FUNC = -3;

constexpr std::uint32_t NameCheck(const char* s) {
  std::uint32_t a = 0, b = 0;
  for (; *s; ++s) {
    a = (a + static_cast<unsigned char>(*s)) % 255;
    b = (b + a) % 255;
  }
  return b << 8 | a;
}

constexpr RLLFUNCINFO Row(std::int32_t kind, const char* name, std::uint32_t secret = 0) {
  return {kind, name, NameCheck(name), secret};
}
// The secret-column bit of argument n (counted from 1).
constexpr std::uint32_t SecretArg(int n) { return 1u << (n - 1); }

// The record the engine gives task-notification functions.
struct TaskNotify {
  std::int32_t event;   // 2: the task ended
  std::int32_t task;
};
constexpr std::int32_t kNotifyTaskEnd = 2;

inline void NeedsNewerVersion() { MessageBox(0, "RLL needs newer version of QEL", "QEL RLL", MB_OK | MB_ICONERROR); }

// What a callback the engine does not export is bound to.
template <class Fn>
struct Missing;
template <class R, class... A>
struct Missing<R (*)(A...)> {
  static R Call(A...) {
    NeedsNewerVersion();
    return R();
  }
};
template <class R, class... A>
struct Missing<R (*)(A..., ...)> {
  static R Call(A..., ...) {
    NeedsNewerVersion();
    return R();
  }
};

template <class Fn>
void Bind(HMODULE engine, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(GetProcAddress(engine, name));
  if (!slot) slot = &Missing<Fn>::Call;
}

// The engine exports its task-number callback as rll_getpid (a global
// "getpid" would stand for the C library's); an engine that offers it as
// getpid is served by that name.
template <class Fn>
void BindGetpid(HMODULE engine, Fn& slot) {
  slot = reinterpret_cast<Fn>(GetProcAddress(engine, "rll_getpid"));
  if (!slot) Bind(engine, "getpid", slot);
}

// The engine's callbacks a plug-in binds, in the ANSI form.
struct AnsiEngine {
  int (*getpid)();
  int (*suspend)();
  int (*suspterm)(int line);
  int (*wakeup)(int task, const char* text);
  int (*hangup)(int line);
  void (*pymlog)(const char* format, ...);
  void (*vid_write)(const char* format, ...);
  int (*deventf)(void (*)());
  int (*ueventf)(void (*)());
  int (*hangup_t)(int task);
  int (*dtasknotify)(void (*)(const TaskNotify*));
  int (*settaskvar)(int task, int var, const char* text);
  int (*gettaskvar)(int task, int var, char* buffer, int size);
  int (*MaxStringLength)();
};

// The same in the wide form of a UTF-16 plug-in.
struct WideEngine {
  int (*getpid)();
  int (*suspend)();
  int (*suspterm)(int line);
  int (*wakeupW)(int task, const char16_t* text);
  int (*hangup)(int line);
  void (*pymlogW)(const char16_t* fmt, ...);
  void (*vid_writeW)(const char16_t* fmt, ...);
  int (*deventf)(void (*)());
  int (*ueventf)(void (*)());
  int (*hangup_t)(int task);
  int (*dtasknotify)(void (*)(const TaskNotify*));
  int (*settaskvarW)(int task, int var, const char16_t* text);
  int (*gettaskvarW)(int task, int var, char16_t* buffer, int size);
  int (*MaxStringLength)();
};

inline void BindEngine(HMODULE e, AnsiEngine& g) {
  BindGetpid(e, g.getpid);
  Bind(e, "suspend", g.suspend);
  Bind(e, "suspterm", g.suspterm);
  Bind(e, "wakeup", g.wakeup);
  Bind(e, "hangup", g.hangup);
  Bind(e, "pymlog", g.pymlog);
  Bind(e, "vid_write", g.vid_write);
  Bind(e, "deventf", g.deventf);
  Bind(e, "ueventf", g.ueventf);
  Bind(e, "hangup_t", g.hangup_t);
  Bind(e, "dtasknotify", g.dtasknotify);
  Bind(e, "settaskvar", g.settaskvar);
  Bind(e, "gettaskvar", g.gettaskvar);
  Bind(e, "MaxStringLength", g.MaxStringLength);
}

inline void BindEngine(HMODULE e, WideEngine& g) {
  BindGetpid(e, g.getpid);
  Bind(e, "suspend", g.suspend);
  Bind(e, "suspterm", g.suspterm);
  Bind(e, "wakeupW", g.wakeupW);
  Bind(e, "hangup", g.hangup);
  Bind(e, "pymlogW", g.pymlogW);
  Bind(e, "vid_writeW", g.vid_writeW);
  Bind(e, "deventf", g.deventf);
  Bind(e, "ueventf", g.ueventf);
  Bind(e, "hangup_t", g.hangup_t);
  Bind(e, "dtasknotify", g.dtasknotify);
  Bind(e, "settaskvarW", g.settaskvarW);
  Bind(e, "gettaskvarW", g.gettaskvarW);
  Bind(e, "MaxStringLength", g.MaxStringLength);
}

// "Nov  6 2006" and "13:22:19" of the build.
inline std::string BuildDate() {
  std::string s = QEL_BUILD_STAMP;
  std::size_t built = s.find("Built ") + 6;
  return s.substr(built, 11);
}
inline std::string BuildTime() {
  std::string s = QEL_BUILD_STAMP;
  return s.substr(s.size() - 8);
}

// The version text the engine keeps: the build time, at most 13 characters.
template <class Char>
void CopyVersion(Char* out) {
  std::string t = BuildTime().substr(0, 13);
  for (std::size_t i = 0; i <= t.size(); ++i) out[i] = static_cast<Char>(i < t.size() ? t[i] : 0);
}

// Threads of the plug-in may outlive the engine's hold on it: the plug-in
// takes a reference to itself so its code stays loaded until the process ends.
inline void StayLoaded(const void* anyAddressInside) {
  char self[1024];
  if (GetModuleFileName(plat::ModuleOf(anyAddressInside), self, sizeof self)) LoadLibrary(self);
}

}  // namespace rll
