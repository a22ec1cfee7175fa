// The step log as the Output window shows it.
#include <gtest/gtest.h>

#include "wbbuild/compile_log.h"

namespace {

using Lines = std::vector<std::string>;

struct LogCase {
  const char* name;
  std::string bytes;
  Lines shown;
  int errors;
};

TEST(CompileLog, BannerAndEmptyLinesGoAndErrorLinesAreCounted) {
  const LogCase cases[] = {
      {"banner", "QEL Compiler v2\r\nCopyright (c) maker\r\nAll rights reserved\r\n\r\nmain.ks compiled\r\n",
       {"main.ks compiled"}, 0},
      {"errors", "main.ks(3) Error: unknown word\nmain.ks(5) Error: missing endprogram\nwarning\n",
       {"main.ks(3) Error: unknown word", "main.ks(5) Error: missing endprogram", "warning"}, 2},
      {"lower-case mark is no error", "main.ks(3) error: no\n", {"main.ks(3) error: no"}, 0},
      {"last line without end", "a\nb Error: c", {"a", "b Error: c"}, 1},
      {"UTF-16 with BOM", std::string("\xFF\xFE" "E\0r\0r\0o\0r\0:\0 \0x\0\r\0\n\0", 22), {"Error: x"}, 1},
      {"8-bit text", "caf\xE9 Error: x\n", {"caf\xC3\xA9 Error: x"}, 1},
      {"long line kept whole", std::string(600, 'x') + "\n", {std::string(600, 'x')}, 0},
  };
  for (const LogCase& c : cases) {
    wb::LogLines scan = wb::ScanCompileLog(c.bytes);
    EXPECT_EQ(scan.lines, c.shown) << c.name;
    EXPECT_EQ(scan.errors, c.errors) << c.name;
  }
}

TEST(CompileLog, ARunLogKeepsItsBannerLikeLinesAndDropsEmptyOnes) {
  wb::LogLines scan = wb::ScanRunLog("Copyright line\r\n\r\nengine: stopped\n");
  EXPECT_EQ(scan.lines, (Lines{"Copyright line", "engine: stopped"}));
}

TEST(CompileLog, APlugInTheCompilerCouldNotLoadIsNamedWithItsReason) {
  wb::PluginLoadFailure found = wb::FindPluginLoadFailure(
      {"Compiling...", "Error: Error 126 loading /opt/qel/lib/my plug.dll, Module not found"});
  EXPECT_EQ(found.plugin, "/opt/qel/lib/my plug.dll");
  EXPECT_EQ(found.reason, "Module not found");
  EXPECT_TRUE(wb::FindPluginLoadFailure({"main.ks(3) : Error: unknown word"}).plugin.empty());
}

}  // namespace
