// Builtins with a numeric form registered again (a plug-in's form, or a
// handler without one), before a program is loaded or after: the program's
// steps call what the table holds when they run, not the forms they were
// written with. (Loops do not run as one in the test process; the fuzz
// comparisons and the builtin scripts cover those.)
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/builtins.h"
#include "engine/numeric_forms.h"
#include "engine/task.h"
#include "engine_fixture.h"

namespace {

std::int32_t sum(std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
void plain_sum() { bi_ret_int(sum(bi_int(0, 0), bi_int(1, 0))); }

// As the engine's start registers them (the engine of the test process
// registers only its core builtins).
void register_own() {
#define QEL_OWN_ROW(name) numeric_builtin<numeric_forms::name>(Builtin::name),
  bi_register({QEL_OWN_NUMERIC_FORMS(QEL_OWN_ROW)});
#undef QEL_OWN_ROW
}
void register_sum_form() {
#define QEL_SUM_ROW(name) numeric_builtin<sum>(Builtin::name),
  bi_register({QEL_OWN_NUMERIC_FORMS(QEL_SUM_ROW)});
#undef QEL_SUM_ROW
}
void register_plain_sum() {
#define QEL_PLAIN_ROW(name) bi_register(Builtin::name, plain_sum);
  QEL_OWN_NUMERIC_FORMS(QEL_PLAIN_ROW)
#undef QEL_PLAIN_ROW
}

// x, y, z are variables 0 to 2: the bit operations on a variable and a
// number, on the value put aside, on a variable, and on a number.
const char* kProgram = R"(dec
  var x : 12, y : 12, z : 12, i : 10, done : 1;
enddec
program
  x = 5;
  y = 0;
  z = 0;
  for (i = 0; i < 4; i++)
    x = bit_and(bit_shl(x, 1), 1000) + i;
    y = bit_xor(y, bit_shl(x, 2));
    z = bit_or(z, x);
  endfor
  done = 1;
  while (1)
    i = 0;
  endwhile
endprogram
)";

}  // namespace

TEST(NumericForms, StepsCallWhatTheTableHolds) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n");
  register_own();
  struct Case {
    const char* what;
    std::function<void()> before, after;  // registered before the load, after it
    const char16_t *x, *y, *z;
  } cases[] = {
      {"the engine's own forms", [] {}, [] {}, u"3", u"32", u"11"},
      {"another form, before the load", register_sum_form, [] {}, u"4015", u"10048", u"10040"},
      {"another form, after the load", [] {}, register_sum_form, u"4015", u"10048", u"10040"},
      {"a handler without a form, before the load", register_plain_sum, [] {}, u"4015", u"10048", u"10040"},
      {"a handler without a form, after the load", [] {}, register_plain_sum, u"4015", u"10048", u"10040"},
  };
  int n = 0;
  for (const Case& c : cases) {
    c.before();
    LoadedProgram* p = load_in_process(d, "forms" + std::to_string(++n), kProgram);
    ASSERT_NE(p, nullptr) << c.what;
    c.after();
    TaskContext* t = nullptr;
    ASSERT_EQ(MakeTask(p, &t, -1), 0) << c.what;
    ASSERT_TRUE(step_until([t] { return var_text(t, 4) == u"1"; })) << c.what << ": the loop's end";
    EXPECT_EQ(var_text(t, 0), c.x) << c.what;
    EXPECT_EQ(var_text(t, 1), c.y) << c.what;
    EXPECT_EQ(var_text(t, 2), c.z) << c.what;
    StopTask(t, nullptr);
    register_own();
  }
}
