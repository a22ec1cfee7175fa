// The hidden PYMMONITOR window on the engine thread; its handlers run between
// scheduler passes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/console_builtins.h"
#include "engine/host_ui.h"
#include "engine/hostlock.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "plugin_interface.h"
#include "script_objects.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "settings/settings.h"

namespace {

// Receives commands as window messages and carries them out on the engine thread.
// CommandWindowOnPymStart registers the named messages, creates the hidden window, marks the
// messages that carry pointers and publishes the window last. monitor_proc answers the built-in
// messages itself, then tries the handlers added by modules, then the registered process-stop
// message, and leaves the rest to DefWindowProc.
HWND g_window = 0;
UINT g_spm_command = 0;
UINT g_proc_stop = 0;
// Holds the text whose address kMsgTaskInfo returns. The next such message replaces it, so the
// asker must copy the text before then.
std::u16string g_task_info;

struct ModuleHandler {
  UINT msg;
  MonitorHandler handler;
  bool pointers;  // refused from other processes
};

// Filled while the libraries load, before the window exists.
std::vector<ModuleHandler>& module_handlers() {
  // Built on first use, so a library's static initialiser can add a handler before this file's own
  // variables are set up.
  static std::vector<ModuleHandler> handlers;
  return handlers;
}

// A stop text from another process cannot be a pointer: only readable memory
// is taken as text, and at most 255 characters of it.
std::string stop_text(LPARAM lp) {
  // An empty result makes monitor_proc pass null on, and external_stop then uses its default
  // reason.
  if (!lp) return {};
  const char* p = reinterpret_cast<const char*>(lp);
  std::string out;
  while (out.size() < 255 && plat::IsReadable(p + out.size(), 1) && p[out.size()]) out += p[out.size()];
  return out;
}

LRESULT set_var(const TaskVarSet* r, bool wide) {
  std::u16string text = wide ? std::u16string(static_cast<const char16_t*>(r->text))
                             : plat::AnsiToU16(static_cast<const char*>(r->text));
  return task_set_var(r->task, r->var, text.c_str());
}

// size counts characters in the wide form and bytes in the ANSI form, with the terminator
// included. A size of zero or less returns 10 before the buffer is touched; otherwise the buffer
// is filled whatever task_get_var returned.
LRESULT get_var(const TaskVarGet* r, bool wide) {
  if (r->size <= 0) return 10;
  std::u16string buf(static_cast<std::size_t>(r->size), u'\0');
  int res = task_get_var(r->task, r->var, buf.data(), r->size);
  if (wide) {
    std::memcpy(r->buffer, buf.c_str(), (u16len(buf.c_str()) + 1) * 2);
  } else {
    std::string a = plat::U16ToAnsi(buf.c_str());
    // Leaves room for the terminator: with size 6, an 8-byte text is cut to 5 bytes and the copy
    // writes 6.
    a.resize(std::min<std::size_t>(a.size(), static_cast<std::size_t>(r->size - 1)));
    std::memcpy(r->buffer, a.c_str(), a.size() + 1);
  }
  return res;
}

// Without a display there is no tray icon to show: the command is only logged.
LRESULT gui_enable() {
  if (running_as_service()) {
    log_printf("OnCmdGuiEnable: RunningAsService=TRUE\n");
    MessageBox(0, "OnCmdSvcEnable", "QEL Service", 0x40000);
    return 0;
  }
  log_printf("OnCmdGuiEnable: RunningAsService=FALSE\n");
  const HostUiHooks* h = host_ui();
  if (h && h->tray_set_visible) h->tray_set_visible(true);
  return 0;
}

// The end of the session asks as the stop command does. With a console the
// question goes to its thread and the session is refused meanwhile; the
// engine stops if the user confirms. Without one nobody can answer: a set
// password refuses, otherwise the confirmation counts as not shown.
LRESULT query_end_session(WPARAM wp, LPARAM lp) {
  // The top bit of the low 32 marks a log-off (ENDSESSION_LOGOFF), which makes the value negative
  // as a signed number. A service outlives the user's session, so it agrees and keeps running.
  if (running_as_service() && static_cast<std::int32_t>(lp) < 0) return 1;
  log_printf("Shutdown requested, WM_QUERYENDSESSION wParam=0x%x lParam=0x%lx\n", static_cast<unsigned>(wp),
             static_cast<unsigned long>(lp));
  const HostUiHooks* h = host_ui();
  if (h && h->ask_close) {
    h->ask_close();
    return 0;
  }
  if (password_is_set()) return 0;
  // external_stop ends the process, so at most one of these two calls runs and nothing has to be
  // returned after them. The exit code is 0 when no confirmation is required and 1 when it could
  // not be shown.
  if (!setting_bool(setting_row::GUI_ConfirmStop)) external_stop(0, "GUI command, [UserInterface] ConfirmStop=false");
  external_stop(1, "CreateDialog(IDD_CONFIRMSTOP) failed");
}

LRESULT monitor_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kWmQueryEndSession:
      return query_end_session(wp, lp);
    case kMsgObjectResume: {
      // The text was made with new[] by the object thread; it is ours now.
      std::unique_ptr<char16_t[]> text(reinterpret_cast<char16_t*>(lp));
      // The text is freed when this case returns, so ObjectResumeTask must take what it needs
      // during the call.
      ObjectResumeTask(static_cast<int>(wp), text.get());
      return 0;
    }
    case kMsgObjectError:
      log_error("Object thread task %d error %d", static_cast<int>(wp), static_cast<int>(lp));
      return 0;
    case kMsgPing:
      // The answer is posted to the window named in wParam, so the engine does not wait for the
      // asker to handle it.
      PostMessage(static_cast<HWND>(wp), kMsgPingReply, GetTickCount(), 0);
      return 0;
    case kMsgWakeup:
      return OnWakeupTask(static_cast<int>(wp), reinterpret_cast<const char16_t*>(lp));
    case kMsgWakeupGen: {
      const auto* w = reinterpret_cast<const TaskWakeup*>(wp);
      return OnWakeupTaskGen(w->task, w->generation, w->text);
    }
    case kMsgStop: {
      std::string text = stop_text(lp);
      // Ends the process, so control does not run on into the next case.
      external_stop(static_cast<int>(wp), text.empty() ? nullptr : text.c_str());
    }
    case kMsgKill:
      return KillTask(static_cast<int>(wp));
    case kMsgStartTask:
      return start_task_message(reinterpret_cast<StartTaskRecord*>(wp));
    case kMsgServiceStop:
      // Leaves the main loop instead of ending the process, so the sender still gets its reply of
      // 1.
      service_stop();
      return 1;
    case kMsgTaskInfo:
      g_task_info = task_info(static_cast<int>(wp));
      return reinterpret_cast<LRESULT>(g_task_info.c_str());
    case kMsgGuiEnable:
      return gui_enable();
    case kMsgTaskList:
      *reinterpret_cast<std::vector<TaskRow>*>(wp) = task_rows();
      return 1;
    case kMsgReadCell:
      return console_cell_value(static_cast<long>(wp));
    case kMsgLogText:
      if (wp) trace_text(reinterpret_cast<const char16_t*>(wp));
      return 0;
    case kMsgSetVar: case kMsgSetVarW:
      return set_var(reinterpret_cast<const TaskVarSet*>(wp), msg == kMsgSetVarW);
    case kMsgHangupTask:
      return rll_hangup_task(static_cast<int>(wp));
    case kMsgHangup:
      return rll_hangup_line(static_cast<unsigned>(wp));
    case kMsgGetVar: case kMsgGetVarW:
      return get_var(reinterpret_cast<const TaskVarGet*>(wp), msg == kMsgGetVarW);
    case 0x0100: case 0x0104:   // key down, system key down
      kb_key_down(static_cast<unsigned>(wp), static_cast<long>(lp));
      return 0;
    case 0x0101: case 0x0105:   // key up, system key up
      kb_key_up(static_cast<unsigned>(wp));
      return 0;
    default:
      break;
  }
  // The first entry with this message answers it. A second handler for the same number, or one for
  // a number the switch handles, is not reached.
  for (const ModuleHandler& h : module_handlers())
    if (h.msg == msg) return h.handler(wp, lp);
  // The number is known only at run time, so it cannot be a case label. The test for zero keeps
  // message 0 from matching before registration.
  if (msg == g_proc_stop && g_proc_stop) {
    TaskContext* t = task_by_number(static_cast<int>(wp));
    // Only a task in the plain Wait state is resumed; its result is lParam as decimal text, so 3
    // arrives as "3".
    if (t && t->state == TaskState::Wait) ResumeTask(t, u16(std::to_string(static_cast<int>(lp)).c_str()).c_str());
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

HWND monitor_window() { return g_window; }

// A handler that takes pointers must be added before CommandWindowOnPymStart, which marks such
// messages only once. One added later would be called but not marked.
void monitor_add_handler(UINT msg, MonitorHandler handler, bool pointers) {
  module_handlers().push_back({msg, handler, pointers});
}
UINT msg_proc_stop() { return g_proc_stop; }

bool CommandWindowOnPymStart() {
  g_spm_command = RegisterWindowMessage("SPM_COMMAND");
  if (!g_spm_command) return startup_error("Cannot register SPM_COMMAND");
  g_proc_stop = RegisterWindowMessage("MSG_PROC_STOP");
  if (!g_proc_stop) return startup_error("Cannot register PROC_STOP");
  g_window = plat::CreateHiddenWindow("PYMMONITOR", "QEL Monitor", monitor_proc);
  if (!g_window)
    return startup_error("CreateWindow failed (PYMMONITOR), GLE=0x%lx", static_cast<unsigned long>(GetLastError()));
  // Parameters of these messages are used as addresses without a check, so they must come from
  // this process. kMsgStop is not in the list because stop_text tests its memory byte by byte.
  for (UINT m : {kMsgObjectResume, kMsgWakeup, kMsgWakeupGen, kMsgStartTask, kMsgLogText, kMsgSetVar, kMsgGetVar,
                 kMsgSetVarW, kMsgGetVarW, kMsgTaskList})
    plat::MarkPointerMessage(g_window, m);
  for (const ModuleHandler& h : module_handlers())
    if (h.pointers) plat::MarkPointerMessage(g_window, h.msg);
  // Published last, so that others find the window only after its pointer messages are marked.
  plat::PublishWindow(g_window);
  return true;
}

// Returns 1 and fills in taskNr on success, and 0 on any failure, with no message box of its own.
int start_task_message(StartTaskRecord* rec) {
  // The path field needs no terminator when it is full: the search ends at the first zero or after
  // 260 characters.
  std::u16string path(rec->path, std::find(rec->path, rec->path + 260, u'\0'));
  LoadedProgram* p = nullptr;
  if (load_program(path, &p) != 0) return 0;
  TaskContext* t = nullptr;
  if (MakeTask(p, &t, -1) != 0) return 0;
  // More than 16 arguments are cut to 16, and argCount gets the cut number.
  unsigned argc = rec->argc > 16 ? 16 : rec->argc;
  // The path goes on the stack first and is not counted: two arguments push three strings and
  // leave argCount at 2. A null argument is pushed as an empty string, so the later ones keep
  // their places.
  if (!task_push_str(t, path.c_str())) return 0;
  for (unsigned i = 0; i < argc; ++i)
    if (!task_push_str(t, rec->args[i] ? rec->args[i] : u"")) return 0;
  t->argCount = static_cast<std::uint8_t>(argc);
  // Comes after the pushes, so the saved base takes in the path and the arguments.
  task_save_base(t);
  rec->taskNr = static_cast<std::uint16_t>(t->number);
  return 1;
}
