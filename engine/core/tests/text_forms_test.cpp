// A builtin whose texts form or piece form the loader wrote into a step
// and a loop may be given a plain handler afterwards (a module's start step
// installs its own): the steps then call that handler as the builtin.
#include <gtest/gtest.h>

#include "bi_modules.h"
#include "engine/builtins.h"
#include "engine/task.h"
#include "engine_fixture.h"

namespace {

void position_stand_in() { bi_ret_int(77); }
void piece_stand_in() { bi_ret_str(u"re"); }

}  // namespace

TEST(TextForms, AHandlerInstalledAfterLoadingRunsInPlaceOfTheForms) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n");
  register_text_builtins();
  // a is variable 0, b 1, n 2, m 3.
  LoadedProgram* p = load_in_process(d, "forms",
                                     "dec\n var a : 40, b : 40, n : 10, m : 10, i : 4;\nenddec\nprogram\n"
                                     "  a = \"abcdef\";\n  b = \"d\";\n  n = strpos(a, b);\n  a = substr(a, 2);\n"
                                     "  for (i = 0; i < 3; i++)\n    n = n + strpos(a, b);\n    b = strend(a, 1);\n"
                                     "  endfor\n  m = 1;\n  while (1)\n    m = 2;\n  endwhile\nendprogram\n");
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);
  // The first steps run with the forms.
  ASSERT_TRUE(step_until([t] { return var_text(t, 0) == u"bcdef"; })) << "the store of a's piece";
  EXPECT_EQ(var_text(t, 2), u"4");
  bi_register(Builtin::strpos, position_stand_in);
  bi_register(Builtin::strend, piece_stand_in);
  ASSERT_TRUE(step_until([t] { return !var_text(t, 3).empty(); })) << "the store of m after the loop";
  EXPECT_EQ(var_text(t, 2), u"235");
  EXPECT_EQ(var_text(t, 1), u"re");
  StopTask(t, nullptr);
  register_text_builtins();
}
