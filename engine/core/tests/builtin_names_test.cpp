// Builtin names for numbers without a builtin, and the builtins the core
// installs itself.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins.h"

TEST(BuiltinNames, NumbersWithoutABuiltinReadBiAndTheNumber) {
  int gaps = 0;
  for (int n = 0; n < kBuiltinCount; ++n)
    if (!kx::kBuiltinSlots[n].name[0]) {
      ++gaps;
      EXPECT_EQ(std::string(builtin_name(n)), "bi_" + std::to_string(n));
    }
  // Without a gap the loop would have compared no names and still passed.
  EXPECT_GT(gaps, 0);
  // One past the last slot, the name takes the same form as a gap's; the literal also ties this
  // test to a count of 763.
  EXPECT_EQ(std::string(builtin_name(kBuiltinCount)), "bi_763");
}

TEST(BuiltinNames, CoreBuiltinsAreInstalled) {
  register_core_builtins();
  for (Builtin b : {Builtin::trace, Builtin::watchvar, Builtin::log_save})
    EXPECT_NE(bi_handler(static_cast<int>(b)), nullptr) << builtin_name(static_cast<int>(b));
  // The first number past the table must be refused.
  EXPECT_FALSE(bi_register(static_cast<Builtin>(kBuiltinCount), nullptr));
}
