// A long variable that an append or a builtin's call only reads is read
// where it lies, not copied; a change from outside the interpreter between
// the push and the step that reads it must not reach that step: a change by
// the monitor, by the onsignal handler or an object's event handler entered
// between the steps, or while a builtin waits to run again.
#include <gtest/gtest.h>

#include "engine/builtins.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine_fixture.h"
#include "event_fixture.h"

namespace {

bool top_borrowed(TaskContext* t) { return t->depth > 0 && t->items[t->depth - 1].kind == kItemBorrowed; }

const char* kOneEngine = "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=4\n";

// A comparison, or a builtin that only computes, reads a variable in one
// step and pushes nothing: the tests read it through strupr's stand-in, an
// echo that runs as a call of its own.
void borrowed_echo() { bi_ret_str(bi_arg(0)); }
void echo_as_strupr() { bi_register(Builtin::strupr, borrowed_echo); }
const char* kComparison = "  if (strupr(a) streq c) b = \"kept\"; else b = \"changed\"; endif\n";

// a is variable 0, b variable 1. The handler named comes after the program.
std::string comparison(const std::string& declarations, const std::string& handler) {
  return "dec\n var a : 40, b : 40, c : 40;\n" + declarations +
         "enddec\nprogram\n"
         "  a = \"abcdefghijklmnopqrstuvwxyz\";\n  c = a;\n" + std::string(kComparison) +
         "  while (1)\n    c = \"x\";\n  endwhile\nendprogram\n" +
         handler;
}

// Runs the comparison's task to the push of a, lets 'change' change a, and
// runs it on to the store of b, which tells what strupr read.
void compare_across(TaskContext* t, const std::function<void()>& change) {
  ASSERT_TRUE(step_until([t] { return top_borrowed(t); })) << "the push of a";
  change();
  ASSERT_TRUE(step_until([t] { return !var_text(t, 1).empty(); })) << "the store of b";
  EXPECT_EQ(var_text(t, 1), u"kept");
}

}  // namespace

// One engine per process: each test walks through its cases.
TEST(BorrowedTexts, AVariableChangedAfterItsPushKeepsThePushedText) {
  RunDir d;
  start_engine_in_process(d, kOneEngine);
  echo_as_strupr();
  // a is variable 0, b variable 1.
  LoadedProgram* p = load_in_process(d, "borrow",
                                     "dec\n var a : 40, b : 40, c : 40;\nenddec\nprogram\n"
                                     "  a = \"abcdefghijklmnopqrstuvwxyz\";\n  c = a;\n" + std::string(kComparison) +
                                     "  b = b & a;\n  while (1)\n    a = \"x\";\n  endwhile\nendprogram\n");
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);

  // strupr's argument a, then a new a before the call.
  ASSERT_TRUE(step_until([t] { return top_borrowed(t); })) << "the push of a";
  ASSERT_EQ(task_set_var(t->number, 0, u"0123456789"), 0);
  ASSERT_TRUE(step_until([t] { return !var_text(t, 1).empty(); })) << "the store of b";
  EXPECT_EQ(var_text(t, 1), u"kept");

  // The append's left operand b, then a new b before the append.
  ASSERT_TRUE(step_until([t] { return top_borrowed(t); })) << "the push of b";
  ASSERT_EQ(task_set_var(t->number, 1, u"XY"), 0);
  ASSERT_TRUE(step_until([t] { return var_text(t, 1) != u"XY"; })) << "the append to b";
  EXPECT_EQ(var_text(t, 1), u"kept0123456789");
  StopTask(t, nullptr);
}

// A hang-up between the push and the call sends the task to its handler,
// which changes a and returns to the call.
TEST(BorrowedTexts, TheOnsignalHandlerChangesAVariableAfterItsPush) {
  RunDir d;
  start_engine_in_process(d, kOneEngine);
  echo_as_strupr();
  LoadedProgram* p =
      load_in_process(d, "signal", comparison("", "onsignal\n  a = \"0123456789\";\nendonsignal\n"));
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);
  compare_across(t, [t] {
    JumpToOnsignal(t);
    ASSERT_TRUE(step_until([t] { return var_text(t, 0) == u"0123456789"; })) << "the handler's store";
  });
  StopTask(t, nullptr);
}

// An object's event between the push and the call runs its handler in the
// task, which changes a and returns to the call.
TEST(BorrowedTexts, AnObjectsEventHandlerChangesAVariableAfterItsPush) {
  RunDir d;
  start_engine_in_process(d, kOneEngine);
  echo_as_strupr();
  copy_sample_typeinfo(d);
  LoadedProgram* p = load_in_process(d, "event",
                                     comparison("  typelib \"counter.tinfo\";\n  object k : Counter;\n",
                                                "func k.Changed(old, new)\n  a = \"0123456789\";\nendfunc\n"));
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);
  compare_across(t, [t] {
    fire_first_event(t);
    ASSERT_TRUE(step_until([t] { return var_text(t, 0) == u"0123456789"; })) << "the handler's store";
  });
  StopTask(t, nullptr);
}

namespace {

// strupr's stand-in: the first call waits, as a builtin queued for a
// device does; the call made again gives its argument.
int g_calls = 0;
void wait_then_echo() {
  if (g_calls++ == 0) {
    list_unlink(g_cur_task);
    g_cur_task->state = TaskState::Wait;
    return;
  }
  bi_ret_str(bi_arg(0));
}

}  // namespace

// A builtin that waits and is then made again reads its argument again: a
// change of the variable meanwhile does not reach it.
TEST(BorrowedTexts, ABuiltinMadeAgainReadsTheTextItWasCalledWith) {
  RunDir d;
  start_engine_in_process(d, kOneEngine);
  bi_register(Builtin::strupr, wait_then_echo);
  LoadedProgram* p = load_in_process(d, "again",
                                     "dec\n var a : 40, b : 40;\nenddec\nprogram\n"
                                     "  a = \"abcdefghijklmnopqrstuvwxyz\";\n  b = strupr(a);\n"
                                     "  while (1)\n    a = \"x\";\n  endwhile\nendprogram\n");
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);
  ASSERT_TRUE(step_until([t] { return t->state == TaskState::Wait; })) << "the first call's wait";
  ASSERT_EQ(task_set_var(t->number, 0, u"0123456789"), 0);
  RewindBuiltin(t->number);
  ASSERT_TRUE(step_until([t] { return !var_text(t, 1).empty(); })) << "the store of the call made again";
  EXPECT_EQ(var_text(t, 1), u"abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(g_calls, 2);
  StopTask(t, nullptr);
}
