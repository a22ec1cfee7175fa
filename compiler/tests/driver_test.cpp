// Command-line forms of the compiler.
#include "driver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "kx/kxfile.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "testing/waits.h"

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

// Runs the compiler in a folder of its own, as its main() runs it, under a
// file-size limit when one is given, its standard output into a file of the
// folder when one is named.
class FolderCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelc_driver_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int Compile(const std::vector<std::string>& args, rlim_t maxFileSize = RLIM_INFINITY,
              const char* output = nullptr) {
    qeltest::Child child(::fork());
    if (child.pid() == 0) {
      plat::IgnoreFileSizeSignal();
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = maxFileSize;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      if (output && !std::freopen((dir_ / output).c_str(), "w", stdout)) ::_exit(98);
      int code = ::chdir(dir_.c_str()) == 0 ? runCompiler(args) : 99;
      std::fflush(stdout);
      ::_exit(code);
    }
    const std::optional<int> status = child.Wait("the compiler's run");
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  std::string Read(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

// A program file that the limit cuts short fails the compilation: the old
// program file stays as it was and no temporary is left beside it.
TEST_F(FolderCompile, ProgramFileCutShortFailsAndKeepsTheOldOne) {
  std::ofstream(dir_ / "p.ks") << "dec var x : 10; enddec\nprogram\n  x = \"a text\";\nendprogram\n";
  ASSERT_EQ(Compile({"p.ks"}), 0) << "the program compiles";
  std::ofstream(dir_ / "p.kx") << "the old program";
  EXPECT_EQ(Compile({"p.ks"}, 16), 1);
  EXPECT_EQ(Read("p.kx"), "the old program");
  std::size_t files = 0;
  for (auto it = std::filesystem::directory_iterator(dir_); it != std::filesystem::directory_iterator(); ++it) ++files;
  EXPECT_EQ(files, 2u) << "only the source and the old program file";
}

// The messages' file of the settings cut short fails the compilation too,
// though the program file was written whole.
TEST_F(FolderCompile, ListFileCutShortFails) {
  std::string source = "dec var x : 10; enddec\nprogram\n";
  for (int k = 0; k < 100; ++k) source += "  if (x = 1) x = 2; endif\n";
  std::ofstream(dir_ / "p.ks") << source + "endprogram\n";
  std::ofstream(dir_ / "p.pym") << "[KLC]\nListFileName=p.lst\n";
  ASSERT_EQ(Compile({"p.ks", "p.pym"}), 0) << "warnings only";
  const std::size_t program = Read("p.kx").size(), messages = Read("p.lst").size();
  ASSERT_LT(2 * program, messages) << "a limit that only the messages pass";
  EXPECT_EQ(Compile({"p.ks", "p.pym"}, (program + messages) / 2), 1);
  EXPECT_EQ(Read("p.kx").size(), program);
}

// Verbose 4 tells the symbol table's steps and dumps the table as it was
// written: the header's fields and each entry, the functions newest first.
TEST_F(FolderCompile, VerboseFourDumpsTheSymbolTableAsWritten) {
  std::ofstream(dir_ / "p.ks") << "dec var total : 8; enddec\nprogram\n  total = add2(1, 2);\nendprogram\n"
                                  "func add2(a, b)\n  return a + b;\nendfunc\n";
  std::ofstream(dir_ / "p.pym") << "[KLC]\nVerbose=4\nGenerateDebugSymbols=1\n";
  ASSERT_EQ(Compile({"p.ks", "p.pym"}, RLIM_INFINITY, "out.txt"), 0);
  const std::string out = Read("out.txt");
  std::size_t at = 0;
  for (const char* step : {"Writing symbol table header\n", "Writing string table\n", "Writing var table\n",
                           "Writing array table\n", "Writing func table\n", "Writing source file table\n",
                           "\nSymbol table header:\n"}) {
    at = out.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << " in order in\n" << out;
  }
  CKxFile kx;
  ASSERT_TRUE(kx.Open((dir_ / "p.kx").string())) << kx.GetLastErrorText();
  const auto h = kx.SymTab();
  ASSERT_TRUE(h);
  const auto newest = kx.FuncInfo(0), oldest = kx.FuncInfo(1);
  ASSERT_TRUE(newest && oldest);
  EXPECT_EQ(newest->number, 1u) << "add2, defined after the program, is written first";
  const auto line = [](const char* format, long value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  for (const std::string& expected :
       {line("Magic            0x%04lx\n", h->Magic), line("posFuncTable     %ld\n", h->posFuncTable),
        line("NrFuncs          %ld\n", h->NrFuncs), line("offCurrDir       %ld\n", h->offCurrDir),
        "Current directory " + dir_.string() + "\n",
        line("Var 0 size 8 FuncNr 0 offset=%ld name=total\n", kx.VarInfo(0)->name),
        line("Func 1 Args 2 Offset %ld FileNr 0 LineNr 5 ", newest->offset) +
            line("offStr=%ld name=add2\nFunc 0 Args 0 ", newest->name),
        line("Source File 0 offset=%ld name=p.ks\n", kx.FileInfo(0)->name)})
    EXPECT_NE(out.find(expected, at), std::string::npos) << expected << "in\n" << out.substr(at);
}

}  // namespace
}  // namespace qelc
