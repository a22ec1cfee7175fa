// Callbacks of plug-ins into the engine. Those other threads may use are
// sent to the engine window synchronously, so the caller's texts and buffers
// stay valid for the call.
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/builtins.h"
#include "engine/console.h"
#include "engine/device_hooks.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/text.h"
#include "plugin_exports.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

// Blocks until the window procedure has answered, so callers may pass records on their own stack,
// and the answer serves as their return code.
LRESULT send_to_engine(UINT msg, WPARAM wp, LPARAM lp) { return SendMessage(monitor_window(), msg, wp, lp); }

// The 8-bit text as a task value: at most MaxStringLength characters.
std::u16string widen_value(const char* text) {
  // Null becomes an empty text, and a text over the limit is cut and logged, not refused.
  std::u16string v = text ? plat::AnsiToU16(text) : std::u16string();
  int max = max_string_length();
  if (static_cast<int>(v.size()) > max) {
    log_error("Return value truncated. Max size = %d, Str size = %d", max, static_cast<int>(v.size()));
    v.resize(static_cast<std::size_t>(max));
  }
  return v;
}

int wakeup_here(int n, const char16_t* result) {
  TaskContext* t = task_by_number(n);
  if (n < 0 || !t) {
    log_error("RLL called wakeup(%u,...), illegal task number", static_cast<unsigned>(n));
    return -1;
  }
  // Only a task in Wait can take a result; in other states the text is refused with -1 and the
  // task is left as it is.
  if (t->state != TaskState::Wait) {
    log_error("RLL called wakeup() but task is not waiting, state=%d", static_cast<int>(t->state));
    return -1;
  }
  ResumeTask(t, result ? result : u"");
  return 0;
}

// Takes the value twice: text is the wide form used on the engine thread, raw the caller's own
// pointer, which is sent unconverted from other threads. The wide flag picks the message that
// tells the receiver which kind raw is.
int set_var(int task, int var, const char16_t* text, const void* raw, bool wide) {
  if (!rll_on_engine_thread()) {
    TaskVarSet rec{task, var, raw};
    return static_cast<int>(send_to_engine(wide ? kMsgSetVarW : kMsgSetVar, reinterpret_cast<WPARAM>(&rec), 0));
  }
  int rc = task_set_var(task, var, text);
  if (rc) log_error("Call to QEL from RLL settaskvar(%d,%d,%s)=%d", task, var, utf8(text).c_str(), rc);
  return rc;
}

}  // namespace

// Returns -1 when there is no live task, 0 when it has jumped to its onsignal or is already in it,
// and 1 when the hangup stays pending.
int rll_hangup_task(int n) {
  TaskContext* t = task_by_number(n);
  if (!t || t->state == TaskState::Stop || t->state == TaskState::None) return -1;
  if (t->flags & kTaskInOnsignal) return 0;
  device_cancel_wait(n);
  t->flags |= kTaskHangupPending;
  TaskNotifyRecord rec{kNotifyHangup, n, {}};
  std::u16string name = prog_stamp_name(t->program);
  // Copies at most 8 characters of 2 bytes each: a name of 3 takes 6 bytes, a name of 12 is cut to
  // 16 bytes.
  std::memcpy(rec.program, name.c_str(), std::min<std::size_t>(name.size(), 8) * 2);
  notify_task_event(&rec);
  // The state is read again, after the wait was cancelled and the notification sent. If the task
  // is not executing or has hangups deferred, the pending flag stays set.
  if (t->state != TaskState::Exec) return 1;
  if (t->flags & kTaskHangupDeferred) return 1;
  // The hangup is delivered right now, so the flag must not remain to cause a second one.
  t->flags &= static_cast<std::uint8_t>(~kTaskHangupPending);
  JumpToOnsignal(t);
  return 0;
}

int rll_hangup_line(unsigned line) { return device_line_hangup(line) == 0 ? 0 : -1; }

namespace {

constexpr std::size_t kLineChars = 254;

// A plug-in's formatted text.
std::u16string formatted(const char16_t* fmt, va_list ap) { return fmt ? plat::FormatWV(fmt, ap) : std::u16string(); }
// A null format gives an empty line instead of reaching the formatter.
std::u16string formatted(const char* fmt, va_list ap) { return plat::AnsiToU16(plat::PrintfV(fmt ? fmt : "", ap)); }

// A plug-in's log or console line holds at most 254 characters; its line
// feed is added after the cut, so a long one never runs into the next.
std::u16string line_cut(std::u16string text) {
  if (text.size() > kLineChars) text.resize(kLineChars);
  return text;
}

// Calls from other threads are refused and logged, not forwarded as wakeups and hangups are.
void console_line(const std::u16string& text) {
  if (!rll_on_engine_thread()) {
    log_error("Call to vid_write() from background thread in RLL");
    return;
  }
  console().write_line(text, kAttrNormal);
}

}  // namespace

extern "C" {

int rll_getpid() {
  if (!rll_on_engine_thread()) {
    log_error("Call to getpid() from background thread in RLL");
    return -1;
  }
  // The number of the task the engine is running at the moment, which says nothing about a
  // background thread; hence the check above.
  return g_cur_task_nr;
}

int suspend() {
  if (!rll_on_engine_thread()) {
    log_error("Call to getpid() from background thread in RLL");
    return -1;
  }
  TaskContext* t = g_cur_task;
  // Only the executing task can suspend, which also rules out a second suspend() in the same call.
  if (!t || t->state != TaskState::Exec) {
    log_printf("@E RLL called suspend() task state=%d\n", t ? static_cast<int>(t->state) : 0);
    return -1;
  }
  // Off its list and in Wait, the task stays put until it is resumed; wakeup accepts it only in
  // this state.
  list_unlink(t);
  t->state = TaskState::Wait;
  expect_handback();
  return 0;
}

int wakeupW(int task, const char16_t* result) {
  if (!rll_on_engine_thread())
    return static_cast<int>(send_to_engine(kMsgWakeup, static_cast<WPARAM>(task), reinterpret_cast<LPARAM>(result ? result : u"")));
  return wakeup_here(task, result);
}

unsigned gettaskgen(int task) {
  const TaskContext* t = task_by_number(task);
  // The value to hand to wakeupGenW later; 0 when no task has this number.
  return t ? t->generation : 0;
}

int wakeupGenW(int task, unsigned generation, const char16_t* result) {
  // Three values do not fit the two message parameters, so the address of this record is sent. It
  // outlives the blocking send.
  TaskWakeup w{task, generation, result ? result : u""};
  if (!rll_on_engine_thread()) return static_cast<int>(send_to_engine(kMsgWakeupGen, reinterpret_cast<WPARAM>(&w), 0));
  return OnWakeupTaskGen(w.task, w.generation, w.text);
}

int wakeup(int task, const char* result) {
  // The widened copy must live until wakeupW returns, which suffices even from another thread
  // because the send is synchronous.
  std::u16string text = widen_value(result);
  return wakeupW(task, text.c_str());
}

int hangup_t(int task) {
  if (!rll_on_engine_thread()) return static_cast<int>(send_to_engine(kMsgHangupTask, static_cast<WPARAM>(task), 0));
  TaskContext* t = task_by_number(task);
  // A task hanging itself up is still inside this call, so the call's empty value is pushed before
  // rll_hangup_task may jump to the onsignal.
  if (t && t == g_cur_task && t->state == TaskState::Exec) task_push_call_value(t, u"");
  return rll_hangup_task(task);
}

void pymlog(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Formatted and cut before the line feed is added: 300 characters become 254 plus the line feed.
  std::u16string line = line_cut(formatted(fmt, ap));
  va_end(ap);
  log_write((line + u"\n").c_str());
}

void pymlogW(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string line = line_cut(formatted(fmt, ap));
  va_end(ap);
  log_write((line + u"\n").c_str());
}

void vid_write(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string line = line_cut(formatted(fmt, ap));
  va_end(ap);
  console_line(line);
}

void vid_writeW(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string line = line_cut(formatted(fmt, ap));
  va_end(ap);
  console_line(line);
}

int suspterm(int line) {
  if (!rll_on_engine_thread()) {
    log_error("Call to suspterm() from background thread in RLL");
    return -1;
  }
  // Any failure code of the device layer is reduced to -1.
  return device_line_wait(static_cast<unsigned>(line)) == 0 ? 0 : -1;
}

// Takes a line number, where hangup_t takes a task number.
int hangup(int line) {
  if (!rll_on_engine_thread()) return static_cast<int>(send_to_engine(kMsgHangup, static_cast<WPARAM>(line), 0));
  return rll_hangup_line(static_cast<unsigned>(line));
}

int settaskvarW(int task, int var, const char16_t* text) {
  // The wide text serves as both forms, as no conversion is needed.
  return set_var(task, var, text ? text : u"", text ? text : u"", true);
}

int settaskvar(int task, int var, const char* text) {
  // Widened on either thread, so an overlong text is logged here, but set_var uses this copy only
  // on the engine thread.
  std::u16string v = widen_value(text);
  return set_var(task, var, v.c_str(), text ? text : "", false);
}

int gettaskvarW(int task, int var, char16_t* buffer, int size) {
  if (!rll_on_engine_thread()) {
    // The record carries the caller's buffer, which has to stay valid only until the send returns.
    TaskVarGet rec{task, var, buffer, size};
    return static_cast<int>(send_to_engine(kMsgGetVarW, reinterpret_cast<WPARAM>(&rec), 0));
  }
  int rc = task_get_var(task, var, buffer, size);
  if (rc) log_error("Call to QEL from RLL gettaskvar(%d,%d,pszValue,%d)=%d", task, var, size, rc);
  return rc;
}

int gettaskvar(int task, int var, char* buffer, int size) {
  if (!rll_on_engine_thread()) {
    TaskVarGet rec{task, var, buffer, size};
    return static_cast<int>(send_to_engine(kMsgGetVar, reinterpret_cast<WPARAM>(&rec), 0));
  }
  // Without a usable buffer the wide version is called with none, so the error code and its log
  // line come from there.
  if (size <= 0 || !buffer) return gettaskvarW(task, var, nullptr, 0);
  // As many characters as the caller has bytes, terminator included.
  std::u16string value(static_cast<std::size_t>(size), u'\0');
  int rc = gettaskvarW(task, var, value.data(), size);
  if (rc) return rc;
  std::string a;
  if (wide_to_ansi(a, value.c_str(), static_cast<std::size_t>(size - 1)) < 0) {
    log_error("Unicode to ANSI conversion failed from RLL gettaskvar(%d,%d,'%s',%d)=%d", task, var,
              utf8(value.c_str()).c_str(), size, 10);
    return 10;
  }
  // In a multibyte code page the text can have more bytes than characters. Cutting to size - 1
  // leaves room for the terminator: a size of 10 gives at most 9 bytes plus the zero.
  a.resize(std::min(a.size(), static_cast<std::size_t>(size - 1)));
  std::memcpy(buffer, a.c_str(), a.size() + 1);
  return 0;
}

}  // extern "C"
