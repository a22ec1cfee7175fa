/*
 * Checks how the fields of the load dialog become the argument list and the full program path.
 */
#include "debugwin/load_task.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadTaskTest, ArgumentsUpToTheLastFilledField) {
  // Empty fields before a filled one are kept and trailing ones dropped, so four empty fields give
  // no arguments.
  const struct {
    std::array<std::u16string, kLoadTaskArgFields> fields;
    std::vector<std::u16string> passed;
  } cases[] = {
      {{u"", u"", u"c", u""}, {u"", u"", u"c"}},
      {{u"", u"", u"", u""}, {}},
      {{u"a", u"", u"", u"d"}, {u"a", u"", u"", u"d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadTaskArguments(c.fields), c.passed);
}

TEST(LoadTaskTest, NameBecomesFullPathWithoutExtension) {
  EXPECT_EQ(LoadTaskProgramName(u"prog", "/home/u/App"), u"/home/u/App/prog");
  // Backslashes become slashes.
  EXPECT_EQ(LoadTaskProgramName(u"Sub\\Prog.kx", "/p"), u"/p/Sub/Prog");
  EXPECT_EQ(LoadTaskProgramName(u"/abs/Run.KX", "/p"), u"/abs/Run.KX") << "the search for .kx keeps case";
}

}  // namespace
