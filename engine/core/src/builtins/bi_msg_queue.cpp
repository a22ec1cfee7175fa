// Prioritised text messages between tasks, and task names.
#include <algorithm>
#include <string>
#include <vector>

#include "bi_args.h"
#include "engine/grown_table.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/start.h"
#include "engine/task_slots.h"
#include "engine/text.h"
#include "settings/settings.h"

namespace {

// The slots form one pool for all tasks. A queued message is linked through next, an index into
// the pool, from its receiver's head in g_tasks. Setting receiver back to -1 is what returns a
// slot to the pool.
struct Slot {
  int next = -1;
  int receiver = -1;   // -1: free
  int sender = -1;
  std::uint16_t priority = 0;
  std::u16string text;
};

// The sender and priority of the last message read are kept here, because its slot is freed on
// reading while msg_pid, msg_priority and msg_sendername may still ask for them.
struct TaskMsgs {
  int head = -1;
  bool waiting = false;   // in msg_get
  int lastSender = -1;
  std::uint16_t lastPriority = 0;
  std::u16string name;
};

GrownTable<Slot> g_slots;   // a message slot is made when first taken
TaskSlots<TaskMsgs> g_tasks;
std::size_t g_max_chars = 0;   // per message, the terminator included
std::size_t g_max_name = 0;

// Counts everything from U+00C0 up as a letter. Digits are not letters, so a task name can never
// be mistaken for a task number in msg_resolve_task().
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0xC0; }
bool slot_task(int n) { return g_tasks.valid(n); }
bool is_free(const Slot& s) { return s.receiver < 0; }

// Also makes sure that the number may be used as an index into g_tasks, which the callers do next.
bool active(int n) {
  TaskContext* t = task_by_number(n);
  return t && t->state != TaskState::Stop && slot_task(n);
}

bool have_slots() {
  if (!g_slots.empty()) return true;
  bi_error("403 No messages allocated (msg_num)");
  return false;
}

// The n-th message (from 1) of a task's queue and the slot before it.
int nth(int task, long n, int* before) {
  *before = -1;
  // For a queue a, b, c and n = 3 this ends at c with *before at b. If the queue is shorter the
  // result is -1.
  int s = g_tasks[task].head;
  for (long i = 1; s >= 0 && i < n; ++i) {
    *before = s;
    s = g_slots[static_cast<std::size_t>(s)].next;
  }
  return n >= 1 ? s : -1;
}

// Frees slot s of a task's queue; 'before' is the slot ahead of it or -1.
void unlink_slot(int task, int s, int before) {
  Slot& slot = g_slots[static_cast<std::size_t>(s)];
  if (before < 0) g_tasks[task].head = slot.next;
  else g_slots[static_cast<std::size_t>(before)].next = slot.next;
  slot.receiver = -1;
  slot.next = -1;
}

void note_last(int task, const Slot& s) {
  g_tasks[task].lastSender = s.sender;
  g_tasks[task].lastPriority = s.priority;
}

// Keeps a queue sorted by falling priority. The slot's own priority must be set before the call.
void insert(int task, int s) {
  std::uint16_t prio = g_slots[static_cast<std::size_t>(s)].priority;
  int before = -1, at = g_tasks[task].head;
  // Going past equal priorities keeps messages of one priority in order of arrival. In a queue 5,
  // 3, 3 a new 3 goes to the end and a new 4 goes right after the 5.
  while (at >= 0 && g_slots[static_cast<std::size_t>(at)].priority >= prio) {
    before = at;
    at = g_slots[static_cast<std::size_t>(at)].next;
  }
  g_slots[static_cast<std::size_t>(s)].next = at;
  if (before < 0) g_tasks[task].head = s;
  else g_slots[static_cast<std::size_t>(before)].next = s;
}

void get_timed_out(TaskContext* t) {
  // Without this, a later msg_put could take some other sleep of the task for a wait in msg_get.
  if (slot_task(t->number)) g_tasks[t->number].waiting = false;
  ResumeTask(t, u"");
}

void bi_msg_put() {
  // Only 16 bits are kept, so -1 becomes 65535, the highest priority, and 65536 becomes 0.
  std::uint16_t prio = static_cast<std::uint16_t>(bi_int(2, 0));
  int n = msg_resolve_task(bi_arg(0));
  if (!active(n)) {
    bi_error("364 Task not active");
    return bi_ret_int(-2);
  }
  std::u16string text = bi_arg(1);
  // The limit includes the terminator: with 256 the text is cut to 255 characters.
  if (g_max_chars > 0 && text.size() >= g_max_chars) text.resize(g_max_chars - 1);
  TaskMsgs& r = g_tasks[n];
  TaskContext* t = task_by_number(n);
  // msg_get sleeps only when its queue is empty, so the text can go straight to the waiting task.
  // It overtakes nothing and needs no slot, and works even when the pool is full.
  if (r.waiting && t->state == TaskState::Sleep) {
    r.waiting = false;
    r.lastSender = cur_task_nr();
    r.lastPriority = prio;
    // Off the list and without its callback, the task cannot also time out after it has its
    // message.
    list_unlink(t);
    t->wakeCallback = nullptr;
    ResumeTask(t, text.c_str());
    return bi_ret_int(0);
  }
  std::size_t free = g_slots.first_free(is_free);
  // first_free() gives size() when every slot is taken.
  if (free == g_slots.size()) {
    bi_error("294 No free message slots (msg_num)");
    return bi_ret_int(-1);
  }
  if (!bi_table_room(g_slots)) return bi_ret_int(-1);
  // The receiver marks the slot as taken, and insert() then sets the link.
  g_slots[free] = Slot{-1, n, cur_task_nr(), prio, text};
  insert(n, static_cast<int>(free));
  bi_ret_int(0);
}

void bi_msg_get() {
  if (!have_slots()) return;
  int me = cur_task_nr();
  int before = -1;
  int s = nth(me, 1, &before);
  if (s >= 0) {
    note_last(me, g_slots[static_cast<std::size_t>(s)]);
    bi_ret_str(g_slots[static_cast<std::size_t>(s)].text.c_str());
    return unlink_slot(me, s, before);
  }
  long secs = bi_int(0, 0);
  // With nothing queued and no time to wait, the call returns without setting a result.
  if (secs <= 0) return;
  // This flag tells bi_msg_put() that the sleep is a wait for a message.
  g_tasks[me].waiting = true;
  task_sleep(g_cur_task, static_cast<std::uint32_t>(std::min(secs, 429496729L) * 10), get_timed_out);
}

int task_or_caller(int k) { return bi_has(k) ? msg_resolve_task(bi_arg(k)) : cur_task_nr(); }

void peek(bool remove) {
  if (!have_slots()) return;
  int task = task_or_caller(1);
  if (!active(task)) return;
  int before = -1;
  // Messages count from 1, and a left-out number means the first.
  int s = nth(task, bi_int(0, 1), &before);
  if (s < 0) return;
  note_last(task, g_slots[static_cast<std::size_t>(s)]);
  bi_ret_str(g_slots[static_cast<std::size_t>(s)].text.c_str());
  if (remove) unlink_slot(task, s, before);
}

void bi_msg_count() {
  if (!have_slots()) return;
  // A task that is not active gives 0, not an error.
  int task = task_or_caller(0);
  long n = 0;
  if (active(task))
    for (int s = g_tasks[task].head; s >= 0; s = g_slots[static_cast<std::size_t>(s)].next) ++n;
  bi_ret_int(n);
}

// Removes the first message again and again, so the slot ahead of it is always -1.
void flush(int task) {
  int before = -1;
  for (int s; (s = nth(task, 1, &before)) >= 0;) unlink_slot(task, s, -1);
}

void bi_msg_nfree() {
  // Slots not made yet are free as well: with 100 in all, 10 made and 4 of those free, the result
  // is 94.
  long unmade = static_cast<long>(g_slots.size() - g_slots.made());
  bi_ret_int(unmade + std::count_if(g_slots.begin(), g_slots.end(), is_free));
}

TaskMsgs& mine() { return g_tasks[cur_task_nr()]; }

void bi_msg_sendername() {
  if (g_max_name == 0) {
    bi_error("999 Task names not supported, use Task_MaxName in QEL settings file");
    return bi_ret_int(-1);
  }
  int s = mine().lastSender;
  // The last sender is -1 until a message has been read, and the text "NULL" is returned then.
  if (!slot_task(s)) return bi_ret_str(u"NULL");
  bi_ret_str(g_tasks[s].name.c_str());
}

void bi_msg_settaskname() {
  std::u16string name = bi_arg(0);
  if (g_max_name == 0 || name.size() > g_max_name) {
    bi_error("999 Name too long");
    return bi_ret_int(-1);
  }
  // An empty name removes the caller's name and skips the checks below.
  if (name.empty()) {
    mine().name.clear();
    return bi_ret_int(0);
  }
  if (!is_letter(name[0])) {
    bi_error("999 Task name must start with a letter");
    return bi_ret_int(-2);
  }
  for (int i = 0; i < g_tasks.made(); ++i)
    if (g_tasks[i].name == name) {
      bi_error("999 Task name already in use by task %d", i);
      return bi_ret_int(-3);
    }
  mine().name = name;
  bi_ret_int(0);
}

void bi_msg_gettaskname() {
  if (g_max_name == 0) {
    bi_error("999 Task names not supported, use Task_MaxName in QEL Settings file");
    return bi_ret_int(-1);
  }
  bi_ret_str(mine().name.c_str());
}

}  // namespace

// A leading digit means a task number, returned without a check that such a task exists; callers
// test that with active(). A letter starts a search by name, and anything else, an empty text
// included, gives -1.
int msg_resolve_task(const char16_t* text) {
  if (*text >= u'0' && *text <= u'9') return text_to_int(text);
  if (!is_letter(*text)) return -1;
  for (int i = 0; i < g_tasks.made(); ++i)
    if (g_tasks[i].name == text) return i;
  return -1;
}

// Drops the queued messages and the waiting flag but keeps the task's name, which msg_clear_name()
// removes.
void msg_release_task(int taskNr) {
  if (!slot_task(taskNr)) return log_error("675 MsgFlush(%d)", taskNr);
  // A slot never used has nothing queued.
  if (!g_tasks.find(taskNr)) return;
  flush(taskNr);
  g_tasks[taskNr].waiting = false;
}

void msg_clear_name(int taskNr) {
  if (TaskMsgs* r = g_tasks.find(taskNr)) r->name.clear();
}

bool BiMsgOnPymStart() {
  int count = std::max(setting_int(setting_row::Msg_MaxCount), 0);
  int chars = std::max(setting_int(setting_row::Msg_MaxChars), 0);
  // MaxChars includes the terminator and MaxStringLength does not, hence the + 1.
  if (chars > max_string_length() + 1)
    return startup_error("[Msg] MaxChars=%d cannot be greater than [Task] MaxStringLength=%d + 1 in the .PYM file",
                         chars, max_string_length());
  g_max_chars = static_cast<std::size_t>(chars);
  g_max_name = static_cast<std::size_t>(std::max(setting_int(setting_row::Task_MaxName), 0));
  g_tasks.open(std::max(setting_int(setting_row::Task_MaxCount), 1));
  // With no room for text no slots are opened at all, and have_slots() then reports that.
  g_slots.open(chars > 0 ? static_cast<std::size_t>(count) : 0);
  bi_register({
      {Builtin::msg_put, bi_msg_put},
      {Builtin::msg_get, bi_msg_get},
      {Builtin::msg_peek, [] { peek(false); }},
      {Builtin::msg_delete, [] { peek(true); }},
      {Builtin::msg_count, bi_msg_count},
      {Builtin::msg_flush, [] { flush(cur_task_nr()); }},
      {Builtin::msg_nfree, bi_msg_nfree},
      {Builtin::msg_pid, [] { bi_ret_int(mine().lastSender); }},
      {Builtin::msg_priority, [] { bi_ret_int(mine().lastPriority); }},
      {Builtin::msg_sendername, bi_msg_sendername},
      {Builtin::msg_settaskname, bi_msg_settaskname},
      {Builtin::msg_gettaskname, bi_msg_gettaskname},
  });
  return true;
}

void BiMsgOnPymStop() {
  g_slots.close();
  g_tasks.close();
}
