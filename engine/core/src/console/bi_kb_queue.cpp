// The keyboard builtins: one engine-wide key queue, at most one task waiting
// for keys, and the keystroke processing that hands keys to it.
#include <cstdio>
#include <string>
#include <vector>

#include "bi_args.h"
#include "engine/console_builtins.h"
#include "engine/host_ui.h"
#include "engine/keyboard.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/start.h"
#include "settings/settings.h"
#include "vid_task_state.h"

namespace {

// Serves keys to tasks. A keystroke is offered to the pending stop question, then to the
// Ctrl+Break check, then to the waiting task, and is queued only when no task waits. A builtin
// that finds no key records its task in g_wait and puts it to sleep; a later keystroke clears
// g_wait and resumes the task with the text. As g_wait has room for one task, another that asks
// for keys meanwhile gets an error.
enum WaitKind { kNone = 0, kGet = 1, kGetx = 2, kEdit = 3, kGetChar = 4, kGetCode = 5 };
constexpr std::uint32_t kWaitTenths = 864000;   // re-armed until a key comes

KeyQueue g_queue;
FieldEditor g_editor;
std::vector<std::u16string> g_formats;   // kb_GetCode format per task slot
struct Wait {
  int task = -1;
  WaitKind kind = kNone;
} g_wait;

// Grows the table on demand, new slots starting with "#U". Growth can move the strings, so a
// returned reference must not be kept across another call.
std::u16string& format_of(int task) {
  std::size_t n = static_cast<std::size_t>(task < 0 ? 0 : task);
  if (g_formats.size() <= n) g_formats.resize(n + 1, u"#U");
  return g_formats[n];
}

std::u16string key_text(const KeyEntry& k, WaitKind kind, int task) {
  char hex[8];
  switch (kind) {
    // A key whose low byte is 0 has no character here and gives an empty text.
    case kGet: return k.code & 0xFF ? std::u16string(1, static_cast<char16_t>(k.code & 0xFF)) : u"";
    case kGetx:
      std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(k.code));
      // A 16-bit code fills exactly four digits: 0x1E61 becomes "1e61".
      return std::u16string(hex, hex + 4);
    case kGetChar: return k.ch ? std::u16string(1, k.ch) : u"";
    case kGetCode: return format_key(k, format_of(task));
    default: return u"";
  }
}

// Runs when the sleep ends without a key: the task sleeps again as long as g_wait still names it,
// and otherwise resumes with an empty text.
void still_waiting(TaskContext* t) {
  if (g_wait.task == t->number) task_sleep(t, kWaitTenths, still_waiting);
  else ResumeTask(t, u"");
}

void wait_for_key(WaitKind kind) {
  g_wait = Wait{g_cur_task->number, kind};
  task_sleep(g_cur_task, kWaitTenths, still_waiting);
}

void end_wait(const std::u16string& text) {
  TaskContext* t = task_by_number(g_wait.task);
  // Cleared before the resume, so that the task finds the keyboard free when it asks for keys
  // again.
  g_wait = Wait{};
  if (!t) return;
  list_unlink(t);
  // The sleep is over, so still_waiting must not be called for it any more.
  t->wakeCallback = nullptr;
  ResumeTask(t, text.c_str());
}

// False (after the error) when another task waits for keys.
bool keyboard_free() {
  if (g_wait.task < 0) return true;
  bi_error("367 Task nr %d using keyboard", g_wait.task);
  return false;
}

void get_key(WaitKind kind, bool remove) {
  if (!keyboard_free() || !g_cur_task) return;
  if (const KeyEntry* k = g_queue.front()) {
    // k points at the front entry, so its text is made before that entry is dropped.
    std::u16string text = key_text(*k, kind, g_cur_task->number);
    KeyEntry dropped;
    if (remove) g_queue.pop(dropped);
    return bi_ret_str(text.c_str());
  }
  wait_for_key(kind);
}

void kb_get() { get_key(kGet, true); }
void kb_getx() { get_key(kGetx, false); }
void kb_getchar() { get_key(kGetChar, true); }

void kb_getcode() {
  // The format is stored per task because the key may come only later, when key_text reads it
  // again.
  if (g_cur_task && bi_has(0)) format_of(g_cur_task->number) = std::u16string(bi_arg(0)).substr(0, 8);
  else if (g_cur_task) format_of(g_cur_task->number) = u"#U";
  get_key(kGetCode, false);
}

void kb_qsize() { bi_ret_int(g_queue.size()); }

// Stops at the first character that is no hex digit: "1eG" gives 0x1E, and an empty text gives 0.
unsigned hex_value(std::u16string_view s) {
  unsigned v = 0;
  for (char16_t c : s) {
    int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (d < 0) break;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

char class_letter() { return static_cast<char>(bi_arg(1)[0]); }

void kb_class() {
  if (key_in_class(static_cast<std::uint16_t>(hex_value(bi_arg(0))), class_letter())) bi_ret_str(u"1");
}

void kb_getclass() {
  std::u16string_view code = bi_arg(0);
  // Two digits of scan code, then up to four of character, as format "#U" writes them: "1e0061" is
  // scan 0x1E with 'a'.
  auto scan = static_cast<std::uint8_t>(hex_value(code.substr(0, 2)));
  auto ch = static_cast<char16_t>(hex_value(code.size() > 2 ? code.substr(2, 4) : u""));
  if (scan_in_class(scan, ch, class_letter())) bi_ret_str(u"1");
}

void kb_edit() {
  if (!keyboard_free() || !g_cur_task) return;
  int row = bi_int(0, -1), col = bi_int(1, -1), width = bi_int(2, 0);
  if (row < 0 || row > 24 || width < 1 || width > 79 || col < 0 || col + width >= 79) {
    bi_error("010 Arg out of range");
    return;
  }
  g_editor.start(row, col, width, vid_attr_code(static_cast<std::uint32_t>(bi_int(3, 0))), bi_arg(4));
  KeyEntry k;
  // Keys typed ahead go through the editor first; those behind the key that ends the edit stay
  // queued.
  while (g_queue.pop(k))
    if (g_editor.key(k.code)) return bi_ret_str(g_editor.result().c_str());
  wait_for_key(kEdit);
}

// True when the key is used up. Keys other than y and n are not held back by the question and go
// on to the later steps.
bool stop_question_key(const KeyEntry& k) {
  if (!stop_question_pending()) return false;
  if (k.ch == u'y' || k.ch == u'Y') engine_exit(0, "Ctrl+Break");
  if (k.ch != u'n' && k.ch != u'N') return false;
  set_stop_question(false);
  const HostUiHooks* h = host_ui();
  if (h && h->cancel_stop_question) h->cancel_stop_question();
  return true;
}

bool ctrl_break_key(const KeyEntry& k) {
  if (k.code != kKeyBreak || !setting_bool(setting_row::PymBox_EnableCtrlBreak)) return false;
  const HostUiHooks* h = host_ui();
  if (h && h->ask_close) h->ask_close();
  return true;
}

// A task that goes away while waiting would otherwise keep the keyboard taken for the others.
void release_task(int taskNr) {
  if (g_wait.task == taskNr) g_wait = Wait{};
}

}  // namespace

void kb_keystroke(std::uint16_t code, std::uint8_t scan, char16_t ch, std::uint8_t shift) {
  KeyEntry k{code == 0x4603 ? kKeyBreak : code, scan, ch, shift};
  if (stop_question_key(k) || ctrl_break_key(k)) return;
  if (g_wait.task >= 0) {
    // A key that ends a wait does not enter the queue, even for kinds that leave a queued key in
    // place.
    if (g_wait.kind != kEdit) return end_wait(key_text(k, g_wait.kind, g_wait.task));
    if (g_editor.key(k.code)) end_wait(g_editor.result());
    return;
  }
  // With the ring full, push refuses and the key is dropped.
  g_queue.push(k);
}

int kb_queue_size() { return g_queue.size(); }

bool BiKbOnPymStart() {
  g_queue.clear();
  g_wait = Wait{};
  g_formats.clear();
  bi_register({
      {Builtin::kb_get, kb_get}, {Builtin::kb_getx, kb_getx}, {Builtin::kb_GetChar, kb_getchar},
      {Builtin::kb_GetCode, kb_getcode}, {Builtin::kb_qsize, kb_qsize},
      {Builtin::kb_class, kb_class}, {Builtin::kb_GetClass, kb_getclass},
      {Builtin::kb_edit, kb_edit},
  });
  runtime_add_release_hook(release_task);
  return true;
}

void BiKbOnPymStop() {
  g_queue.clear();
  g_wait = Wait{};
  g_formats.clear();
}
