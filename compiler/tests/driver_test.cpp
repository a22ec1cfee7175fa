// Command-line forms of the compiler.
#include "driver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/process.h"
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

// A program file that the file-size limit cuts short fails the compilation:
// the old program file stays as it was and no temporary is left beside it.
TEST(Driver, ProgramFileOverTheSizeLimitFailsAndKeepsTheOldOne) {
  char tmpl[] = "/tmp/qelc_driver_test.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  std::ofstream(dir / "p.ks") << "dec var x : 10; enddec\nprogram\n  x = \"a text\";\nendprogram\n";
  auto compile = [&](rlim_t maxFileSize) {
    pid_t child = ::fork();
    if (child == 0) {
      plat::IgnoreFileSizeSignal();   // as main() does
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = maxFileSize;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::_exit(runCompiler({(dir / "p.ks").string()}));
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
  };
  ASSERT_EQ(compile(RLIM_INFINITY), 0) << "the program compiles";
  std::ofstream(dir / "p.kx") << "the old program";
  int status = compile(16);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
  std::ifstream kx(dir / "p.kx", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kx), {}), "the old program");
  std::size_t files = 0;
  for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++files;
  EXPECT_EQ(files, 2u) << "only the source and the old program file";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qelc
