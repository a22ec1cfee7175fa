// shell and shell_wait: outside processes started argv-style, never through a
// shell. A waiting task is resumed on the engine thread by a poll timer that
// reads the exit codes, so no watcher thread touches the task tables.
#include <string>
#include <vector>

#include "bi_args.h"
#include "bi_modules.h"
#include "engine/text.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace {

constexpr UINT kPollMs = 50;

struct Waiter {
  int task;
  HANDLE process;
};
std::vector<Waiter> g_waiters;
UINT_PTR g_poll_timer = 0;

void poll(HWND, UINT, UINT_PTR, DWORD) {
  for (std::size_t i = 0; i < g_waiters.size();) {
    DWORD code = STILL_ACTIVE;
    if (plat::GetExitCode(g_waiters[i].process, &code) && code == STILL_ACTIVE) {
      ++i;
      continue;
    }
    Waiter w = g_waiters[i];
    g_waiters.erase(g_waiters.begin() + static_cast<long>(i));
    CloseHandle(w.process);
    char16_t text[16];
    int_to_text(static_cast<std::int32_t>(code), text);
    TaskContext* t = task_by_number(w.task);
    if (t && t->state == TaskState::Wait) ResumeTask(t, text);
  }
  if (g_waiters.empty() && g_poll_timer) {
    KillTimer(0, g_poll_timer);
    g_poll_timer = 0;
  }
}

// The started process, or null after an error line (result -1 set).
HANDLE start_process() {
  std::string cmd = utf8(bi_arg(0));
  std::u16string_view window = bi_arg(1);
  if (cmd.empty()) {
    bi_error("999 Bad command");
    bi_ret_int(-1);
    return nullptr;
  }
  if (!(window.empty() || window == u"-" || window == u"+" || window == u"n")) {
    bi_error("999 Bad option");
    bi_ret_int(-1);
    return nullptr;
  }
  HANDLE h = plat::SpawnCommandLine(cmd);
  if (!h) {
    bi_error("999 Can't create process. %s", plat::WinErrorText(GetLastError()).c_str());
    bi_ret_int(-1);
  }
  return h;
}

void bi_shell() {
  if (HANDLE h = start_process()) {
    CloseHandle(h);
    bi_ret_int(0);
  }
}

void bi_shell_wait() {
  HANDLE h = start_process();
  if (!h) return;
  if (!g_poll_timer && !(g_poll_timer = SetTimer(0, 0, kPollMs, poll))) {
    CloseHandle(h);
    bi_error("999 Can't create thread, %s", plat::WinErrorText(GetLastError()).c_str());
    return bi_ret_int(-1);
  }
  g_waiters.push_back({g_cur_task->number, h});
  list_unlink(g_cur_task);
  g_cur_task->state = TaskState::Wait;
}

}  // namespace

void register_shell_builtins() {
  bi_register(Builtin::shell, bi_shell);
  bi_register(Builtin::shell_wait, bi_shell_wait);
}
