// Command-line forms of the compiler.
#include "driver.h"

#include <gtest/gtest.h>

#include <string_view>

#include "settings/settings.h"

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

// Every "Key=" line of the usage text names a key of its section that the
// settings table has, so a user who copies it is read.
TEST(Driver, UsageNamesTheKeysThatAreRead) {
  std::string section;
  int keys = 0;
  for (std::string_view line : usageLines()) {
    size_t open = line.find('['), close = line.find(']');
    if (line.rfind("  [", 0) == 0 && close != std::string_view::npos) {
      section = std::string(line.substr(open + 1, close - open - 1));
      continue;
    }
    size_t eq = line.find('=');
    if (section.empty() || line.rfind("  ", 0) != 0 || eq == std::string_view::npos || line.find("...") != std::string_view::npos)
      continue;
    std::string key(line.substr(2, eq - 2));
    bool known = setting_find_int(section, key) >= 0 || setting_find_bool(section, key) >= 0 ||
                 setting_find_string(section, key) >= 0;
    EXPECT_TRUE(known) << "[" << section << "] " << key;
    ++keys;
  }
  EXPECT_GE(keys, 10);
}

TEST(Driver, OutputName) {
  EXPECT_EQ(outputNameFor("prog.ks"), "prog.kx");
  EXPECT_EQ(outputNameFor("dir/p.KS"), "dir/p.Kx");
}

}  // namespace
}  // namespace qelc
