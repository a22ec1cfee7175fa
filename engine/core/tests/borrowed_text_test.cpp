// A long variable that a builtin or an append only reads is read where it
// lies, not copied; a change from outside the interpreter between the push
// and the step that reads it must not reach that step.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine_fixture.h"

namespace {

std::u16string var_text(TaskContext* t, int var) {
  char16_t buf[64] = {};
  EXPECT_EQ(task_get_var(t->number, var, buf, 64), 0);
  return buf;
}

// Runs the lone task one step at a time until 'done' holds; false after 'limit' steps.
bool step_until(const std::function<bool()>& done, int limit = 100) {
  for (int i = 0; i < limit && !done(); ++i) schedule_passes(1);
  bool held = done();
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  return held;
}

bool top_borrowed(TaskContext* t) { return t->depth > 0 && t->items[t->depth - 1].kind == kItemBorrowed; }

}  // namespace

// One engine per process: one test walks through the cases.
TEST(BorrowedTexts, AVariableChangedAfterItsPushKeepsThePushedText) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=4\n");
  // s is variable 0, r variable 1.
  LoadedProgram* p = load_in_process(d, "borrow",
                                     "dec\n var s : 40, r : 40;\nenddec\nprogram\n"
                                     "  s = \"abcdefghijklmnopqrstuvwxyz\";\n  r = substr(s, 2, 3);\n"
                                     "  r = r & s;\n  while (1)\n    s = \"x\";\n  endwhile\nendprogram\n");
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);

  // substr's argument s, then a new s before the call.
  ASSERT_TRUE(step_until([t] { return top_borrowed(t); })) << "the push of s";
  ASSERT_EQ(task_set_var(t->number, 0, u"0123456789"), 0);
  ASSERT_TRUE(step_until([t] { return !var_text(t, 1).empty(); })) << "the store of r";
  EXPECT_EQ(var_text(t, 1), u"bcd");

  // The append's left operand r, then a new r before the append.
  ASSERT_TRUE(step_until([t] { return top_borrowed(t); })) << "the push of r";
  ASSERT_EQ(task_set_var(t->number, 1, u"XY"), 0);
  ASSERT_TRUE(step_until([t] { return var_text(t, 1) != u"XY"; })) << "the append to r";
  EXPECT_EQ(var_text(t, 1), u"bcd0123456789");
  StopTask(t, nullptr);
}
