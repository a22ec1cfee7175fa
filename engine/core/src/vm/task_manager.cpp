// Task records, the task table and the operations that create, stop, kill,
// resume and signal tasks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/builtins.h"
#include "engine/debug_hooks.h"
#include "engine/device_hooks.h"
#include "engine/interp.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/start.h"
#include "engine/task.h"
#include "kx/opcodes.h"
#include "object_calls.h"
#include "partition.h"
#include "run_order.h"
#include "plugin_interface.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "platform/debug.h"
#include "settings/settings.h"

// These two change as a pair: null and -1 mean that no task's step is in progress.
TaskContext* g_cur_task = nullptr;
int g_cur_task_nr = -1;
TaskList g_run_list, g_free_list, g_sleep_list;

namespace {

// A record's index is its task number. Records are held by pointer and stay until TaskOnPymStop,
// so a TaskContext* outlives its task and is reused for a later one.
std::vector<std::unique_ptr<TaskContext>> g_tasks;   // the task table
std::vector<std::uint8_t> g_errors_off;
int g_max_count = 0;
int g_running = 0;
int g_max_string = 4095;
bool g_stop_if_no_tasks = true;

// Records reserved for a partition are handed out by partition_task_slot only.
bool fits(const TaskContext& t, const LoadedProgram& p) {
  // The string area needs one character more than the program's count, the same extra one that the
  // room checks of the pushes allow for.
  return t.partition == kNoPartition && t.varBlock.size() >= p.varChars && t.items.size() >= p.stackDepth &&
         t.strings.size() >= p.stringChars + 1u;
}

}  // namespace

// Binds a record to a program without allocating text or stack: the record's areas must already be
// large enough, and the program must stay in place while the task uses these pointers. The
// capacities come from the program, not from the record, so a larger reused record gives no extra
// room.
void task_lay_out(TaskContext* t, LoadedProgram* p) {
  t->program = p;
  t->code = p->code.data();
  t->joined = p->joined.data();
  t->joinedAt = p->joinedAt.data();
  t->exprOps = p->exprOps.data();
  t->varLengths = p->varLengths.data();
  t->varCount = static_cast<std::uint16_t>(p->varLengths.size());
  t->arrayCount = static_cast<std::uint16_t>(p->arrayDescs.size());
  t->onsignal = p->onsignal;
  t->stackCapacity = p->stackDepth;
  t->stringCapacity = p->stringChars;
  // A joined step pushes at most three items: three variables' or elements'
  // values and a literal or an intermediate result; the steps with
  // micro-code as their Room says.
  std::uint32_t quickItems = std::max(3u, p->stepItems);
  // With slotRoom 12 and stepChars no larger than 60, this is 3 * 12 + 24 = 60 characters. A
  // stringCapacity of 4095 then gives quickStrTop 4095 + 1 - 60 = 4036, the highest top that still
  // leaves that room. A program too small for it gets limits of 0.
  std::uint32_t quickChars = std::max(3 * p->slotRoom + 24, p->stepChars);
  bool roomy = t->stackCapacity >= quickItems && t->stringCapacity + 1 >= quickChars;
  t->quickDepth = roomy ? t->stackCapacity - quickItems : 0;
  t->quickStrTop = roomy ? t->stringCapacity + 1 - quickChars : 0;
  t->vars.resize(t->varCount);
  t->arrays.resize(t->arrayCount);
  char16_t* at = t->varBlock.data();
  for (std::size_t i = 0; i < t->varCount; ++i) {
    // Variables lie one after another in varBlock, each with its own terminator. vars holds plain
    // pointers into the block, so the block must not be resized after this.
    t->vars[i] = at;
    at += p->varLengths[i] + 1u;
  }
  std::size_t elements = 0;
  for (const ArrayDesc& d : p->arrayDescs) elements += std::size_t(d.high - d.low + 1);
  t->varNumbers.assign(t->varCount + elements, VarNumber{});
  // Variables' numbers come first, then those of the array elements. The views below point into
  // this vector, so they are taken only after assign has given it its final size.
  VarNumber* numbers = t->varNumbers.data() + t->varCount;
  for (std::size_t j = 0; j < t->arrayCount; ++j) {
    const ArrayDesc& d = p->arrayDescs[j];
    t->arrays[j] = ArrayView{at, numbers, d.elemLen, d.low, d.high};
    numbers += d.high - d.low + 1;
    // Bounds are inclusive: low 1, high 10 and elemLen 4 take 10 numbers and 10 * 5 = 50
    // characters.
    at += std::size_t(d.high - d.low + 1) * (d.elemLen + 1u);
  }
  t->depth = 0;
  t->strTop = 1;
  t->frameDoubt = false;
  task_save_base(t);
}

// The task must be on no list when it comes here, since its old neighbours are not touched.
// Callers that move a task use list_unlink first.
void list_push_front(TaskList& l, TaskContext* t) {
  t->prev = nullptr;
  t->next = l.head;
  if (l.head) l.head->prev = t;
  else l.tail = t;
  l.head = t;
  t->list = &l;
  if (&l == &g_run_list) run_order_add(t);
}

// Takes the task off whichever list it is on; one on no list is left alone, so callers need not
// check. Sleepers go through the heap's own removal, as they are not linked by prev and next.
void list_unlink(TaskContext* t) {
  TaskList* l = t->list;
  if (!l) return;
  if (l == &g_sleep_list) return sleep_list_remove(t);
  if (l == &g_run_list) run_order_remove(t);
  if (t->prev) t->prev->next = t->next;
  else l->head = t->next;
  if (t->next) t->next->prev = t->prev;
  else l->tail = t->prev;
  t->next = t->prev = nullptr;
  t->list = nullptr;
}

bool TaskOnPymStart() {
  g_stop_if_no_tasks = setting_bool(setting_row::GUI_StopIfNoTasks);
  int count = setting_int(setting_row::Task_MaxCount);
  if (count > 65533) return startup_error("[Task] MaxCount=%d, max=%d", count, 65533);
  // At least one task is allowed. The reserve and g_errors_off below are sized by this count, so
  // each number given out later has its entry.
  g_max_count = std::max(count, 1);
  g_max_string = std::clamp(setting_int(setting_row::Task_MaxStringLength), 127, 65535);
  g_tasks.clear();
  g_tasks.reserve(static_cast<std::size_t>(g_max_count));
  g_errors_off.assign(static_cast<std::size_t>(g_max_count), 0);
  return true;
}

void TaskOnPymStop() {
  g_run_list = g_free_list = TaskList{};
  run_order_clear();
  // Must come before the records are destroyed, because it writes to each sleeping task.
  sleep_list_clear();
  g_tasks.clear();
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
}

int max_string_length() { return g_max_string; }
int tasks_created() { return static_cast<int>(g_tasks.size()); }
int tasks_running() { return g_running; }

TaskContext* task_by_number(int n) {
  if (n < 0 || n >= static_cast<int>(g_tasks.size())) return nullptr;
  return g_tasks[static_cast<std::size_t>(n)].get();
}

// Makes a laid-out record ready to run from pc 0 with empty variables. The stack goes back to its
// base, not to zero, so task_lay_out has to come first. Both fills are needed: a remembered number
// left behind would be read in place of the emptied text.
void task_reset(TaskContext* t) {
  t->pc = 0;
  t->instrStart = 0;
  t->depth = t->baseDepth;
  t->strTop = t->baseStrTop;
  t->frame = 0;
  t->flags = 0;
  t->deferDepth = 0;
  t->waitingEvent = false;
  t->noResult = false;
  std::fill(t->varBlock.begin(), t->varBlock.end(), u'\0');
  std::fill(t->varNumbers.begin(), t->varNumbers.end(), VarNumber{});
  t->state = TaskState::Exec;
}

// Creates a stopped record for a partition ahead of use. It sits on the free list, but fits()
// passes over it. Gives null when the table is full.
TaskContext* task_reserve(int partition, std::size_t varChars, std::size_t items, std::size_t stringChars) {
  if (static_cast<int>(g_tasks.size()) >= g_max_count) return nullptr;
  auto rec = std::make_unique<TaskContext>();
  rec->varBlock.assign(varChars, u'\0');
  rec->items.resize(items);
  rec->strings.grow(stringChars + 1u);
  rec->number = static_cast<int>(g_tasks.size());
  rec->state = TaskState::Stop;
  rec->partition = static_cast<std::uint8_t>(partition);
  TaskContext* t = rec.get();
  g_tasks.push_back(std::move(rec));
  list_push_front(g_free_list, t);
  return t;
}

// Starts a task for p: a partition's record if there is one, else the first free record large
// enough, else a new one. Returns 0, 4 when memory runs out or 6 when the table is full; out is
// set only on 0.
int MakeTask(LoadedProgram* p, TaskContext** out, int parent) {
  TaskContext* t = nullptr;
  if (partition_task_slot(p, &t) != 0) {
    t = nullptr;
    for (TaskContext* f = g_free_list.head; f; f = f->next)
      if (fits(*f, *p)) {
        t = f;
        break;
      }
  }
  if (!t) {
    if (static_cast<int>(g_tasks.size()) >= g_max_count) return 6;
    auto rec = std::make_unique<TaskContext>();
    try {
      rec->varBlock.assign(p->varChars, u'\0');
      rec->items.resize(p->stackDepth);
      rec->strings.grow(p->stringChars + 1u);
    } catch (const std::bad_alloc&) {
      // The record is not in the table yet, so a failed allocation uses up no task number.
      return 4;
    }
    rec->number = static_cast<int>(g_tasks.size());
    rec->state = TaskState::Stop;
    t = rec.get();
    g_tasks.push_back(std::move(rec));
    list_push_front(g_free_list, t);
  }
  t->parent = parent;
  task_lay_out(t, p);
  list_unlink(t);
  list_push_front(g_run_list, t);
  ++p->taskCount;
  task_reset(t);
  t->argCount = 0;
  // The record may have served a task that switched its errors off; the new one starts with them
  // on.
  g_errors_off[static_cast<std::size_t>(t->number)] = 0;
  ++g_running;
  *out = t;
  debug_task_started(t);
  return 0;
}

// What builtin modules hold for a task is given back by those modules.
void task_cleanup(TaskContext* t, bool restarting, bool chaining) {
  // A chaining task keeps its devices.
  if (!chaining) device_task_release(t->number);
  runtime_task_release(t);
  object_task_end(t);
  t->waitingEvent = false;
  t->wakeCallback = nullptr;
  // Plug-ins learn that the task ended (or chained) after its resources went.
  if (!restarting) {
    // From here on, answers asked for under the old generation no longer match, and
    // OnWakeupTaskGen drops them even when the record already runs another task.
    ++t->generation;
    TaskNotifyRecord rec{kNotifyTaskEnd, t->number, {}};
    std::u16string name = prog_stamp_name(t->program);
    // At most 8 characters of the name are copied; a shorter one leaves zeros from the initializer
    // behind it.
    std::memcpy(rec.program, name.c_str(), std::min<std::size_t>(name.size(), 8) * 2);
    notify_task_event(&rec);
  }
}

// Ends a task and gives its record back to the free list. A null result means chaining: devices
// are kept and the parent is not woken. Otherwise the result becomes the value of the call the
// parent waits in.
void StopTask(TaskContext* t, const char16_t* result) {
  task_cleanup(t, false, result == nullptr);
  t->state = TaskState::Stop;
  list_unlink(t);
  list_push_front(g_free_list, t);
  --t->program->taskCount;
  --g_running;
  debug_task_ended(t);
  if (g_running == 0 && g_stop_if_no_tasks && !debug_holds_engine()) {
    message_box("No active tasks, QEL is stopping", 0x40);
    engine_exit(0, "No active tasks");
  }
  if (result && t->parent >= 0) {
    TaskContext* parent = task_by_number(t->parent);
    if (!parent || parent->state != TaskState::Wait)
      raise_error("578 StopTask: Internal error, Parent task check");
    // When the parent has a kill pending, this resume stops it too and goes on to its own parent.
    ResumeTask(parent, result);
  }
}

// Returns -1 for a bad number, 1 when already stopped, 2 when stopped now, and 0 when the kill is
// only marked because the task is not in Exec; ResumeTask then carries it out.
int KillTask(int n) {
  int created = tasks_created();
  if (n < 0 || n > created) {
    log_error("638 KillTask: Invalid task number");
    return -1;
  }
  if (n == created) {
    log_error("638 Killtask: Invalid task number");
    return -1;
  }
  TaskContext* t = task_by_number(n);
  if (t->state == TaskState::Stop) return 1;
  if (t->state == TaskState::Exec) {
    StopTask(t, u"!");
    return 2;
  }
  t->flags |= kTaskKillPending;
  return 0;
}

namespace {

// The after-call trace of the call a task waited in.
void resume_trace(TaskContext* t, const char16_t* result) {
  using kx::Op;
  Op op = Op(t->code[t->instrStart]);
  if (op != Op::Builtin && op != Op::BuiltinX && op != Op::CallTsr && op != Op::CallTsrW)
    raise_error("ResumeTask(pid=%d): can't resume from opcode %s", t->number, opcode_name(kx::Code(op)));
  if ((op == Op::Builtin || op == Op::BuiltinX) && trace_builtins_on()) {
    const std::uint8_t* in = t->code + t->instrStart;
    // The wide form holds the number in two bytes, low byte first: 0x34, 0x01 gives 0x0134, or
    // 308.
    unsigned number = op == Op::Builtin ? in[2] : unsigned(in[2] | (in[3] << 8));
    // The popped arguments are still in place above the depth.
    std::string args;
    for (std::uint32_t i = 0; i < in[1] && t->depth + i < t->stackCapacity; ++i) {
      if (i) args += ", ";
      args += utf8(item_text(t, t->items[t->depth + i]));
    }
    TaskContext* saved = g_cur_task;
    int savedNr = g_cur_task_nr;
    // A resume can come during another task's step, so the current task is swapped for the trace
    // and put back afterwards.
    g_cur_task = t;
    g_cur_task_nr = t->number;
    std::string res = utf8(result ? result : u"");
    if (res.empty()) trace_printf("@B %s(%s)\n", builtin_name(static_cast<int>(number)), args.c_str());
    else trace_printf("@B %s(%s) = %s\n", builtin_name(static_cast<int>(number)), args.c_str(), res.c_str());
    g_cur_task = saved;
    g_cur_task_nr = savedNr;
  }
}

}  // namespace

// Puts a task back on the run list and gives its interrupted call a value, the empty text for
// null. A pending kill is dealt with before a pending hang-up, so a killed task never enters its
// handler here.
void ResumeTask(TaskContext* t, const char16_t* result) {
  list_unlink(t);
  list_push_front(g_run_list, t);
  if (t->state != TaskState::Break && !t->noResult) {
    // The trace has to come before the push, which may overwrite the popped arguments it reads.
    resume_trace(t, result);
    task_push_call_value(t, result ? result : u"");
    // The push stops the task when there is no room. Its record is then on the free list and must
    // not be set to Exec.
    if (t->state == TaskState::Stop) return;
  }
  t->state = TaskState::Exec;
  if (t->flags & kTaskKillPending) {
    if (trace_builtins_on()) log_printf("ResumeTask(pid=%d): Task killed\n", t->number);
    StopTask(t, u"!");
    return;
  }
  // A deferred hang-up stays pending until the last deferral is cleared.
  if ((t->flags & kTaskHangupPending) && !(t->flags & kTaskHangupDeferred)) {
    if (trace_builtins_on()) log_printf("ResumeTask(pid=%d): HangupEvent\n", t->number);
    t->flags &= static_cast<std::uint8_t>(~kTaskHangupPending);
    // The state is Exec by now; before that, the call would only mark the hang-up as pending
    // again.
    JumpToOnsignal(t);
  }
}

int OnWakeupTask(int n, const char16_t* result) {
  if (n < 0 || n >= g_max_count) {
    log_error("OnWakeupTask, PID=%d out of range", n);
    return -1;
  }
  TaskContext* t = task_by_number(n);
  if (!t) {
    log_error("OnWakeupTask, PID=%d out of range", n);
    return -1;
  }
  if (t->state != TaskState::Wait) {
    log_error("OnWakeupTask, task state=%d", static_cast<int>(t->state));
    return -1;
  }
  if (!result) {
    log_error("OnWakeupTask, ReturnValue=NULL");
    // The task is still resumed, with the empty text, as it would otherwise go on waiting; the
    // caller gets -1 all the same.
    ResumeTask(t, u"");
    return -1;
  }
  ResumeTask(t, result);
  return 0;
}

// An answer asked for under generation 3 is dropped once the task has ended and the count stands
// at 4. An unknown number falls through to OnWakeupTask, which logs it.
int OnWakeupTaskGen(int n, std::uint32_t generation, const char16_t* result) {
  TaskContext* t = task_by_number(n);
  if (t && t->generation != generation) {
    if (trace_builtins_on())
      log_printf("OnWakeupTask(pid=%d): answer of an ended task dropped, generation %u, now %u\n", n,
                 static_cast<unsigned>(generation), static_cast<unsigned>(t->generation));
    return -1;
  }
  return OnWakeupTask(n, result);
}

// Without a handler (onsignal 0) the signal is ignored. A task not in Exec is only marked, and
// ResumeTask delivers the signal later.
void JumpToOnsignal(TaskContext* t) {
  if (t->onsignal == 0) return;
  if (t->state != TaskState::Exec) {
    t->flags |= kTaskHangupPending;
    return;
  }
  if (trace_drivers_on()) log_printf("JumpToOnsignal(%d)\n", t->number);
  // Inside its own call the task goes to the handler when the call returns,
  // with the call's value on the stack.
  if (in_call_of(t)) {
    g_call.atEnd |= kCallToHandler;
    return;
  }
  task_enter_onsignal(t);
}

void task_enter_onsignal(TaskContext* t) {
  // The handler may change what the interrupted steps borrowed.
  task_keep_borrowed(t);
  task_save_signal(t);
  t->pc = t->onsignal;
  // An assignment, not an or: all other flags are cleared on entry.
  t->flags = kTaskInOnsignal;
}

int task_state(int n, TaskState* out) {
  TaskContext* t = task_by_number(n);
  if (!t) return 8;
  *out = t->state;
  return 0;
}

// Returns 8 for no live task, 9 for no such variable and 10 for a cut text. bufChars counts the
// terminator: five characters into a buffer of 4 give three, the end and 10.
int task_get_var(int n, int var, char16_t* buf, int bufChars) {
  TaskContext* t = task_by_number(n);
  if (!t || t->state == TaskState::Stop) return 8;
  if (var < 0 || var >= t->varCount) return 9;
  if (bufChars <= 0) return 10;
  const char16_t* v = task_var_text(t, static_cast<unsigned>(var));
  std::size_t len = u16len(v);
  std::size_t n2 = std::min(len, static_cast<std::size_t>(bufChars - 1));
  std::memcpy(buf, v, n2 * 2);
  buf[n2] = 0;
  return n2 < len ? 10 : 0;
}

int task_set_var(int n, int var, const char16_t* text) {
  TaskContext* t = task_by_number(n);
  if (!t || t->state == TaskState::Stop) return 8;
  if (var < 0 || var >= t->varCount) return 9;
  std::size_t cap = t->varLengths[var];
  std::size_t len = u16len(text);
  std::size_t n2 = std::min(len, cap);
  char16_t* v = t->vars[static_cast<std::size_t>(var)];
  // Stack items may borrow this variable's text, so they get their own copy before it is
  // overwritten.
  task_keep_borrowed(t);
  std::memmove(v, text, n2 * 2);
  v[n2] = 0;
  // Forgets the remembered number, which would otherwise be read instead of the new text.
  t->varNumbers[static_cast<std::size_t>(var)] = VarNumber{};
  return n2 < len ? 10 : 0;
}

bool task_errors_on() {
  // With no current task, errors count as on.
  if (g_cur_task_nr < 0 || g_cur_task_nr >= static_cast<int>(g_errors_off.size())) return true;
  return g_errors_off[static_cast<std::size_t>(g_cur_task_nr)] == 0;
}

void task_set_errors_off(int n, bool off) {
  if (n >= 0 && n < static_cast<int>(g_errors_off.size())) g_errors_off[static_cast<std::size_t>(n)] = off;
}

std::u16string task_info(int n) {
  TaskContext* t = task_by_number(n);
  if (!t || t->state == TaskState::Stop) return {};
  std::u16string out;
  std::uint32_t f = t->frame;
  while (f != 0) {
    if (f >= t->depth || t->items[f].kind != kItemLink || f < 1 || t->items[f - 1].kind != kItemReturn)
      return u"[??]";
    // The link packs two numbers: 0x00020005 means 2 arguments and the caller's frame at 5. With f
    // at 9, the return item is 8 and the arguments are 6 and 7.
    unsigned nargs = t->items[f].aux >> 16;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04x(", t->items[f - 1].aux);
    out += u16(buf);
    if (nargs > 16) return out + u"[?]";
    if (nargs > f - 1) return u"[??]";
    for (unsigned k = 0; k < nargs; ++k) {
      if (k) out += u",";
      out += item_text(t, t->items[f - 1 - nargs + k]);
    }
    out += u");";
    f = t->items[f].aux & 0xFFFF;
  }
  return out + u"prog";
}
