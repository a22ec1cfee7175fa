// The step log as the Output window shows it.
#include <gtest/gtest.h>

#include "wbbuild/compile_log.h"
#include "wbbuild/log_tail.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using Lines = std::vector<std::string>;

// 'bytes' is a std::string because the UTF-16 case holds zero bytes, which would end a C string
// early.
struct LogCase {
  const char* name;
  std::string bytes;
  Lines shown;
  int errors;
};

TEST(CompileLog, BannerAndEmptyLinesGoAndErrorLinesAreCounted) {
  // The UTF-16 text gives its length, 22: two bytes of mark and ten characters of two bytes each.
  // Its literal is split after \xFE because the E that follows is a hex digit and would be read as
  // part of the escape.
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
  // The same first line would be dropped by ScanCompileLog as part of the banner.
  wb::LogLines scan = wb::ScanRunLog("Copyright line\r\n\r\nengine: stopped\n");
  EXPECT_EQ(scan.lines, (Lines{"Copyright line", "engine: stopped"}));
}

TEST(CompileLog, TheRuntimesErrorLinesAreItsAtELines) {
  // The log is built as UTF-16: the mark first, then a zero byte after each ASCII character. So
  // this covers the decoding as well as the pattern.
  const std::string log = std::string("\xFF\xFE", 2) + [] {
    std::string wide;
    for (char c : std::string("261216 105258.42 main:0069[1] digits @E in text\r\n"
                              "261216 105300.99 @E Velim Resource Manager error:Win32:SimTrunk0 gone\r\n"
                              "261216 105300.99 main:0072[1] @E 617 array index =4 out of bounds\r\n"
                              "261216 105301.00 QEL stopped.\r\n"))
      wide.append(1, c).append(1, '\0');
    return wide;
  }();
  // The first entry has its "@E" inside the message, after "digits", and the last has none. The
  // two that remain show the mark with and without a task before it.
  EXPECT_EQ(wb::RuntimeErrorLines(log), (Lines{"261216 105300.99 @E Velim Resource Manager error:Win32:SimTrunk0 gone",
                                                "261216 105300.99 main:0072[1] @E 617 array index =4 out of bounds"}));
}

TEST(CompileLog, APlugInTheCompilerCouldNotLoadIsNamedWithItsReason) {
  wb::PluginLoadFailure found = wb::FindPluginLoadFailure(
      {"Compiling...", "Error: Error 126 loading /opt/qel/lib/my plug.dll, Module not found"});
  EXPECT_EQ(found.plugin, "/opt/qel/lib/my plug.dll");
  EXPECT_EQ(found.reason, "Module not found");
  EXPECT_TRUE(wb::FindPluginLoadFailure({"main.ks(3) : Error: unknown word"}).plugin.empty());
}

// A running program's log as it grows: whole lines only, each once; the
// unended last line once the program has ended; a log made anew from its start.
TEST(LogTail, GivesEachEndedLineOnceAsTheLogGrows) {
  // mkdtemp writes the final name into this array, so it cannot be a constant.
  char pattern[] = "/tmp/wblogtailXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/workbench.Log";
  wb::LogTail tail(path);
  EXPECT_EQ(tail.NewLines(), Lines{}) << "no log yet";
  std::ofstream out(path, std::ios::binary);
  // Without the flush the text could still sit in this stream's buffer, and the tail, which opens
  // the file on its own, would not see it.
  out << "Simulated Phone: Cannot start\r\n\r\npart" << std::flush;
  EXPECT_EQ(tail.NewLines(), Lines{"Simulated Phone: Cannot start"});
  // Nothing was added, and the held "part" must not be given yet.
  EXPECT_EQ(tail.NewLines(), Lines{});
  out << "ial line\nlast" << std::flush;
  // "part" from the earlier write and "ial line" from this one make a single line.
  EXPECT_EQ(tail.NewLines(), Lines{"partial line"});
  EXPECT_EQ(tail.NewLines(true), Lines{"last"});
  EXPECT_TRUE(tail.gaveLines());
  out.close();
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next read. The new file has 6 bytes against the 50 already read, and this is how the tail
  // notices the restart.
  std::ofstream(path, std::ios::binary) << "again\n";
  EXPECT_EQ(tail.NewLines(), Lines{"again"});
  std::filesystem::remove_all(pattern);
}

}  // namespace
