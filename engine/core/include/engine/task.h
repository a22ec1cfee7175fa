// Tasks: one running instance of a compiled program each, with its variables,
// value stack, program counter and scheduling state. Everything here runs on
// the engine thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/string_area.h"
#include "engine/task_memory.h"

enum class TaskState : std::uint8_t { None = 0, Exec = 1, Stop = 2, Sleep = 3, WaitR4Event = 4, Wait = 5, Break = 6 };

// Task flags.
constexpr std::uint8_t kTaskHangupDeferred = 0x01, kTaskHangupPending = 0x02,
                       kTaskInOnsignal = 0x04, kTaskKillPending = 0x10;

// Item kinds of the value stack. A number item is a text item whose integer
// reading is also held in 'aux', so arithmetic need not read the text again.
// A value item is a number whose text is the decimal writing of 'aux' (and
// 'len' its length); room for it is kept when it is pushed, but it is written
// only when first read, when it becomes a written value item. So arithmetic
// writes no digits. A borrowed item is a variable's or an element's text of
// 'len' characters read where it lies ('aux': its offset in the variable
// block), for a builtin or an append that only reads it; its room in the
// string area is kept as a copy's would be, and task_keep_borrowed writes the
// copy there when the variable may change while the item lives. Kinds from
// kItemNumber on carry a number.
constexpr std::uint32_t kItemString = 1, kItemReturn = 2, kItemLink = 3, kItemBorrowed = 4, kItemNumber = 5,
                        kItemValue = 6, kItemValueWritten = 7;

// One value-stack item. 'str' is an offset into the string area (offset 0
// always holds an empty text, so any item can be read as a text); 'mark' is
// the string top before the item was pushed; 'len' the text's length when
// known (whoever changes the text in place keeps it or sets kLenUnknown).
constexpr std::uint32_t kLenUnknown = 0xFFFFFFFF;
struct StackItem {
  std::uint32_t str;
  std::uint32_t mark;
  std::uint32_t aux;   // return: code offset; link: previous frame | arg count << 16; number: value
  std::uint32_t kind;
  std::uint32_t len = kLenUnknown;
};

// What the interpreter knows of a variable's or an array element's number.
// Text: only the text. Sized: only the text, of 'value' characters.
// Reading: the text reads as 'value'. Written: the text is the decimal writing
// of 'value'. Unwritten: the same, but the text is written only when read
// (task_var_text). Whoever else writes a variable's text sets Text.
enum class VarKnown : std::uint8_t { Text, Sized, Reading, Written, Unwritten };
struct VarNumber {
  std::int32_t value = 0;
  VarKnown known = VarKnown::Text;
  std::uint8_t len = 0;   // Written, Unwritten: the decimal writing's length, or 0 not counted yet
};

// An array as a task reaches it: element 'low' and what is known of its
// number, the others following (each text takes elemLen + 1 characters).
struct ArrayView {
  char16_t* text = nullptr;
  VarNumber* numbers = nullptr;
  std::uint16_t elemLen = 0;
  std::uint8_t low = 0;
  std::uint16_t high = 0;
};

// A joined step's operands as the loader read them from the code, so that
// the step does not decode its instructions again on every run.
struct JoinedStep {
  std::uint32_t next = 0;   // where control goes on after the step
  std::uint32_t jump = 0;   // a test's taken jump: where control goes
  std::uint32_t test = 0;   // an increment's: the test that follows it
  std::int32_t k = 0;       // a literal; a test's lowest value in range
  std::int32_t high = 0;    // a test's highest value in range
  std::uint16_t var = 0;    // the second variable (or an element's index)
  std::uint16_t var2 = 0;   // a third variable
  std::uint8_t op = 0;      // the arithmetic instruction (its file code) whose result the step keeps
  std::uint8_t op2 = 0;     // an arithmetic code before it; a test: 1 when it jumps for values in range
  std::uint8_t array = 0;
  std::uint8_t form = 0;    // how the step's value is made, as the step's code tells
  // A loop's test (of a variable, or a for loop's step and test) whose loop
  // runs as one (1; 0 none) from the micro-code at 'stretch' (see loop_ops.h).
  std::uint8_t loop = 0;
  std::uint16_t stretch = 0;
};

// A micro-instruction of an expression step (the interpreter's).
struct ExprOp {
  std::uint8_t code;
  std::uint8_t small;  // an argument's index, an array's number
  std::uint16_t var;
  std::int32_t k;
};

class LoadedProgram;
struct TaskContext;
using WakeCallback = void (*)(TaskContext* task);

struct TaskList;

// The fields a step and the scheduler's pass reach come first, in the
// record's first two cache lines: with thousands of runnable tasks each
// pass reaches every record, and the lines it reaches are what it costs.
// Records and their areas come from the task memory, side by side.
struct alignas(64) TaskContext {
  static void* operator new(std::size_t bytes) { return task_memory::take(bytes); }
  static void operator delete(void* p, std::size_t bytes) { task_memory::give_back(p, bytes); }

  TaskContext* next = nullptr;
  TaskList* list = nullptr;              // the list the task is on, or null
  const std::uint8_t* code = nullptr;
  const JoinedStep* joined = nullptr;     // the program's, as LoadedProgram holds them
  const std::uint16_t* joinedAt = nullptr;
  std::uint32_t pc = 0;
  std::uint32_t depth = 0;
  std::uint32_t strTop = 1;
  std::uint32_t frame = 0;
  std::uint32_t stackCapacity = 0;
  int number = 0;
  // Below these depth and string top, the pushes of any joined step and of
  // any step with micro-code fit (see task_lay_out).
  std::uint32_t quickDepth = 0, quickStrTop = 0;
  std::uint32_t instrStart = 0;
  TaskState state = TaskState::None;
  std::uint8_t flags = 0;
  std::uint8_t deferDepth = 0;
  std::uint8_t argCount = 0;
  const ExprOp* exprOps = nullptr;        // the program's, as LoadedProgram holds them
  const std::uint16_t* varLengths = nullptr;
  TaskVector<StackItem> items;           // value-stack items
  TaskVector<VarNumber> varNumbers;      // what the interpreter knows of each variable, then of each element
  std::uint32_t stringCapacity = 0;      // characters usable in the string area, beside the area
  StringArea strings;                    // string area (index 0 stays empty)
  TaskVector<char16_t*> vars;            // variable pointer table
  TaskVector<ArrayView> arrays;          // array table
  TaskContext* prev = nullptr;
  LoadedProgram* program = nullptr;
  std::uint16_t varCount = 0, arrayCount = 0;
  TaskVector<char16_t> varBlock;         // values of variables and arrays
  std::uint32_t baseDepth = 0, baseStrTop = 1;
  std::uint32_t onsignal = 0;
  std::uint32_t savedPc = 0, savedDepth = 0, savedFrame = 0, savedStrTop = 0;
  int parent = -1;
  std::int64_t wakeTime = 0;
  std::uint64_t sleepOrder = 0;          // on the sleep list: tasks of equal wake time wake in this order
  std::uint32_t sleepPlace = 0;          // on the sleep list: the task's place in it
  std::uint32_t runPlace = 0;            // on the run list: its place in the run order (run_order.h)
  WakeCallback wakeCallback = nullptr;
  bool noResult = false;
  bool waitingEvent = false;
  std::uint8_t partition = 255;          // reserved record of a PART.PAR partition, 255 none
  // Set when a signal handler's end put the depth back: the handler may have
  // written over the frames below, so a return checks its whole frame. A
  // frame is otherwise whole wherever its link lies below the top, as only
  // calls write links, each with its return below it.
  bool frameDoubt = false;
  std::uint16_t line = 0;                // the board line its line builtins mean by line 0, 0 none
  // Raised each time plug-ins are told the task ended, so an answer meant
  // for an earlier task of the same number is known as such.
  std::uint32_t generation = 0;
};

struct ArrayDesc {
  std::uint16_t elemLen;
  std::uint8_t low;
  std::uint16_t high;
};

class LoadedProgram {
 public:
  std::vector<std::uint8_t> code;
  // Joined steps' operands, and by code offset the number of a step's (0: none).
  std::vector<JoinedStep> joined;
  std::vector<std::uint16_t> joinedAt;
  std::vector<ExprOp> exprOps;    // expression steps' micro-code
  std::vector<char16_t> texts;    // the literal texts their builtins read, each ended by 0
  // The line marks' offsets in order, where the interpreter stops at them
  // (the debugging build); empty otherwise.
  std::vector<std::uint32_t> lineMarks;
  std::vector<std::uint16_t> varLengths;
  std::vector<ArrayDesc> arrayDescs;
  std::uint32_t varChars = 0;     // characters of all variable and array values
  std::uint32_t stackDepth = 0;
  std::uint32_t stringChars = 0;
  std::uint32_t slotRoom = 12;    // characters the push of any variable or element takes at most
  // The most items and characters the plain instructions of any step with
  // micro-code push, a number given back below it counted.
  std::uint32_t stepItems = 0, stepChars = 0;
  std::uint32_t onsignal = 0;
  int taskCount = 0;
  std::uint8_t partition = 255;  // reserved record of a PART.PAR partition, 255 none
  std::u16string name;           // as prog_short_name gives it
  std::u16string path;           // full path of the file
};

// Value-stack operations (also used by builtins and the monitor window).
bool task_push_str(TaskContext* t, const char16_t* s);
bool task_push_strn(TaskContext* t, const char16_t* s, std::size_t n);
bool task_pop(TaskContext* t, std::uint32_t n);
const char16_t* task_top(TaskContext* t, std::uint32_t k);
const char16_t* task_arg(TaskContext* t, std::uint32_t k);
void task_save_base(TaskContext* t);
// A started task's arguments: the program name first, then the arguments;
// false when they do not fit its stack (the task is stopped).
bool task_push_args(TaskContext* t, const std::u16string& name, const std::vector<std::u16string>& args);
// Points the task's record at a program: code, variables and arrays laid out
// in its variable block, stacks empty.
void task_lay_out(TaskContext* t, LoadedProgram* p);
void task_restore_base(TaskContext* t);
void task_save_signal(TaskContext* t);
void task_restore_signal(TaskContext* t);
// The text of a variable or of an item, written first when it is a number
// kept unwritten.
const char16_t* task_var_text(TaskContext* t, unsigned v);
const char16_t* item_write_value(TaskContext* t, StackItem& it);
inline const char16_t* item_text(TaskContext* t, StackItem& it) {
  if (it.kind == kItemValue) return item_write_value(t, it);
  if (it.kind == kItemBorrowed) return t->varBlock.data() + it.aux;
  return t->strings.data() + it.str;
}
// Gives every borrowed item of the task's stack (and the arguments of the
// builtin it runs) its own copy: before anything but the task's own steps
// changes a variable or runs code of the task between its steps.
void task_keep_borrowed(TaskContext* t);
// The same for items from .. to - 1 (above the depth too).
void task_keep_items(TaskContext* t, std::uint32_t from, std::uint32_t to);
// Pushes the value of the builtin, plug-in or object call the task waits in
// or was interrupted in (a wake-up's result, the empty text a hang-up
// gives). While that call still runs, the value is pushed when it returns:
// nothing goes on the stack while the call may still read its arguments
// above it.
bool task_push_call_value(TaskContext* t, const char16_t* s);

// Task manager.
bool TaskOnPymStart();
void TaskOnPymStop();
bool ProgOnPymStart();
void ProgOnPymStop();
int load_program(const std::u16string& path, LoadedProgram** out);
std::u16string prog_short_name(const std::u16string& path, bool whole);
std::u16string prog_stamp_name(const LoadedProgram* p);   // base name, at most 8 characters
int MakeTask(LoadedProgram* p, TaskContext** out, int parent);
void StopTask(TaskContext* t, const char16_t* result);
int KillTask(int n);
void ResumeTask(TaskContext* t, const char16_t* result);
int OnWakeupTask(int n, const char16_t* result);
// The same for an answer to the task of that number and generation; an
// answer to an ended generation reaches nobody (-1).
int OnWakeupTaskGen(int n, std::uint32_t generation, const char16_t* result);
void JumpToOnsignal(TaskContext* t);
// The entry into the handler, the task's state already checked.
void task_enter_onsignal(TaskContext* t);
int task_state(int n, TaskState* out);
int task_get_var(int n, int var, char16_t* buf, int bufChars);
int task_set_var(int n, int var, const char16_t* text);
bool task_errors_on();
void task_set_errors_off(int n, bool off);
std::u16string task_info(int n);
void task_reset(TaskContext* t);
void task_cleanup(TaskContext* t, bool restarting, bool chaining);
TaskContext* task_by_number(int n);
int tasks_created();
int tasks_running();
int max_string_length();

// Lists of the scheduler: run list newest first, free list. A sleeping task's
// 'list' is g_sleep_list, which links nothing itself: the sleep list keeps its
// tasks in order of wake time (scheduler.h); list_unlink takes them off it.
struct TaskList {
  TaskContext* head = nullptr;
  TaskContext* tail = nullptr;
};
extern TaskList g_run_list, g_free_list, g_sleep_list;
void list_push_front(TaskList& l, TaskContext* t);
void list_unlink(TaskContext* t);

// Current task, -1 / null between passes.
extern TaskContext* g_cur_task;
extern int g_cur_task_nr;

// Load-time limits for the verifier.
unsigned builtin_count();
