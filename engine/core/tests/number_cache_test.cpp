// The interpreter keeps the integer reading of variables beside their texts;
// a variable changed outside the interpreter must be read afresh.
#include <gtest/gtest.h>

#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine_fixture.h"

namespace {

void run_passes(int n) {
  for (int i = 0; i < n; ++i) schedule_passes(16);
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
}

}  // namespace

// One engine per process: one test walks through the cases.
TEST(NumberCache, VariablesWrittenFromOutsideAreReadAgain) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=4\n");
  // i is variable 0, s variable 1. The literal store keeps i's reading ("5");
  // afterwards only the test writes i, between instructions.
  LoadedProgram* p = load_in_process(d, "follow",
                                     "dec\n var i : 12, s : 12;\nenddec\nprogram\n  i = 5;\n  while (1)\n    s = i + 1;\n"
                                     "  endwhile\nendprogram\n");
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);
  run_passes(8);
  EXPECT_EQ(var_text(t, 1), u"6");

  struct Case {
    const char16_t* set;
    const char16_t* expect;
  } cases[] = {{u"50", u"51"},  {u"5", u"6"},     {u"", u"1"},      {u"5x", u"6"},
               {u"  5", u"6"},  {u"-5", u"-4"},   {u"05", u"6"},    {u"2147483647", u"-2147483648"},
               {u"abc", u"1"},  {u"41", u"42"},   {u"5", u"6"}};
  for (const Case& c : cases) {
    ASSERT_EQ(task_set_var(t->number, 0, c.set), 0);
    run_passes(8);
    EXPECT_EQ(var_text(t, 1), c.expect) << utf8(c.set);
  }
  StopTask(t, nullptr);
}
