#include "engine_calls.h"

#include <atomic>
#include <thread>

#include "debugwire/dbg_types.h"
#include "engine/monitor.h"
#include "engine/start.h"
#include "platform/process.h"
#include "platform/window.h"

std::thread::id engine_thread_id();

namespace dbgengine {

namespace {

using Call = std::function<std::int32_t()>;

// A call waits this long for the engine thread, which looks at its messages
// between instructions: a builtin that blocks it holds the call up.
constexpr UINT kCallTimeoutMs = 30000;
// The start steps make the monitor window soon after PymDllStart begins.
constexpr int kWindowWaitMs = 10000, kWindowPollMs = 10;

std::atomic<bool> g_stopped{false};

LRESULT on_call(WPARAM wp, LPARAM) { return (*reinterpret_cast<const Call*>(wp))(); }

HWND engine_window() {
  for (int waited = 0; start_params() && !g_stopped; waited += kWindowPollMs) {
    if (HWND w = monitor_window()) return w;
    if (waited >= kWindowWaitMs) break;
    Sleep(kWindowPollMs);
  }
  return 0;
}

}  // namespace

std::int32_t RunOnEngine(const Call& fn) {
  if (g_stopped) return dbg::kDbgNoRuntime;
  if (start_params() && std::this_thread::get_id() == engine_thread_id()) return fn();
  HWND w = engine_window();
  std::uintptr_t result = 0;
  if (!w || !SendMessageTimeout(w, kMsgDebugCall, reinterpret_cast<WPARAM>(&fn), 0, SMTO_NORMAL, kCallTimeoutMs,
                                &result))
    return dbg::kDbgNoRuntime;
  return static_cast<std::int32_t>(result);
}

void StopEngine() {
  RunOnEngine([] {
    engine_stop_and_leave("Debugger stopped");
    return dbg::kDbgOk;
  });
  g_stopped = true;
}

void InstallEngineCalls() { monitor_add_handler(kMsgDebugCall, on_call, true); }

}  // namespace dbgengine
