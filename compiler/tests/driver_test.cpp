// Command-line forms of the compiler.
#include "driver.h"

#include <gtest/gtest.h>

namespace qelc {
namespace {

TEST(Driver, CommandLineForms) {
  struct Case {
    std::vector<std::string> args;
    bool valid;
    const char* source;
    const char* settings;
  } cases[] = {
      {{"prog"}, true, "prog.ks", ""},
      {{"prog.ks"}, true, "prog.ks", ""},
      {{"PROG.KS"}, true, "PROG.KS", ""},
      {{"dir.v2/prog"}, true, "dir.v2/prog.ks", ""},
      {{"prog.txt"}, false, "", ""},
      {{".ks"}, false, "", ""},
      {{"prog.ks", "settings.pym"}, true, "prog.ks", "settings.pym"},
      {{"settings.pym", "prog.ks"}, true, "prog.ks", "settings.pym"},
      {{"settings.PYM", "anything"}, true, "anything", "settings.PYM"},
      {{"prog.ks", "settings.ini"}, false, "", ""},
      {{"settings.pym"}, false, "", ""},
      {{}, false, "", ""},
      {{"a.ks", "b.pym", "c"}, false, "", ""},
  };
  for (const Case& c : cases) {
    CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.valid, c.valid) << (c.args.empty() ? "" : c.args[0]);
    if (!c.valid) continue;
    EXPECT_EQ(cl.source, c.source);
    EXPECT_EQ(cl.settings, c.settings);
  }
}

TEST(Driver, OutputName) {
  EXPECT_EQ(outputNameFor("prog.ks"), "prog.kx");
  EXPECT_EQ(outputNameFor("dir/p.KS"), "dir/p.Kx");
}

}  // namespace
}  // namespace qelc
