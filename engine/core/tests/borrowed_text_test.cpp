// A long variable that a comparison or an append only reads is read where
// it lies, not copied; a change from outside the interpreter between the
// push and the step that reads it must not reach that step.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine_fixture.h"

namespace {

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
  // a is variable 0, b variable 1.
  LoadedProgram* p = load_in_process(d, "borrow",
                                     "dec\n var a : 40, b : 40;\nenddec\nprogram\n"
                                     "  a = \"abcdefghijklmnopqrstuvwxyz\";\n"
                                     "  if (a streq \"abcdefghijklmnopqrstuvwxyz\") b = \"kept\"; else b = \"changed\"; endif\n"
                                     "  b = b & a;\n  while (1)\n    a = \"x\";\n  endwhile\nendprogram\n");
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);

  // streq's operand a, then a new a before the comparison.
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
