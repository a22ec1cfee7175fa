// Diagnostics written into the log: structure dumps and the call chain.
#include <gtest/gtest.h>

#include <string>

#include "engine/console.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "engine/voice_tables.h"
#include "engine_fixture.h"
#include "settings/settings.h"

namespace {

// Matches whole lines only, with a newline on both sides, so trailing blanks in the expected text
// count. The very first line of a log can never match.
bool has_line(const std::string& log, const std::string& line) {
  return log.find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

// One engine per process: one test writes every dump, then reads the log.
TEST(Diagnostics, DumpsAndCallChainGoToTheLog) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n");
  DV_TPT tpt[3] = {};
  tpt[0] = {IO_CONT, 1, 5, 9, 0, 0, nullptr};
  // IO_EOT ends the table here. The row after it is filled in on purpose: if the walk went on,
  // "TptNr  2" would show up in the log.
  tpt[1] = {IO_EOT | IO_UIO, 12, 0, 11, 1, 0, nullptr};
  tpt[2] = {IO_CONT, 2, 3, 8, 0, 0, nullptr};
  dump_tpt(tpt);
  // An all-zero row has neither an end mark nor a type, and the call after it gets no table at
  // all. The dump must return from both.
  DV_TPT empty[1] = {};
  dump_tpt(empty);
  dump_tpt(nullptr);
  DX_IOTT iott[2] = {};
  iott[0].io_type = IO_CONT;
  iott[0].io_fhandle = 7;
  iott[0].io_length = 1024;
  iott[1].io_type = IO_EOT;
  dump_iott(iott);
  R4Rwb rwb{};
  rwb.filehndl = 3;
  rwb.xferoff = 0x12;
  rwb.termdtmf = '#';
  rwb.tonoff_seg = 0xBEEF;
  dump_rwb(&rwb);
  // With termdtmf left at zero the dump still writes the label, followed by nothing, where the
  // first block shows "#".
  R4Rwb noDigit{};
  noDigit.maxsil = 9;
  dump_rwb(&noDigit);
  log_printf("after the dumps\n");
  log_call_chain();
  // The test reads the log from its file, so lines still held back must be written out first.
  log_flush_all();
  std::string log = d.log();

  // The expected values show the form of each field: type 0x0014 is spelled out as IO_EOT |
  // IO_UIO, and 12 appears as 0x000c, while the handle and length of an IOTT row stay decimal.
  for (const char* line : {"@T      TptNr  0", "@T    tp_type  0x0001  IO_CONT", "@T  tp_termno  0x0001  DX_MAXDTMF",
                           "@T  tp_length  0x0005  ", "@T   tp_flags  0x0009  TF_MAXDTMF", "@T      TptNr  1",
                           "@T    tp_type  0x0014  IO_EOT | IO_UIO", "@T  tp_termno  0x000c  DX_TONE",
                           "@T   tp_flags  0x000b  TF_LCOFF, TF_TONE", "@T    tp_data  0x0001  DX_TONEON",
                           "@T     IottNr  0", "@T io_fhandle  0007  ", "@T  io_length  1024  ", "@T     IottNr  1",
                           "@T    io_type  0x0004  IO_EOT", "@S   filehndl  3", "@S    xferoff  0x0012",
                           "@S   termdtmf  #", "@S tonoff_seg  0xbeef", "@S   termdtmf  ", "@S     maxsil  9"})
    EXPECT_TRUE(has_line(log, line)) << line << "\n" << log;
  EXPECT_EQ(log.find("TptNr  2"), std::string::npos) << "the walk stops after the end row";
  EXPECT_EQ(log.find("@T    tp_data  0x0000"), std::string::npos) << "zero fields are left out";
  EXPECT_EQ(log.find("IottNr  2"), std::string::npos);

  // Trace lines reach the console only with [Trace] OutputToPymBox.
  console().allocate();
  struct Case {
    bool toBox;
    const char* text;
  } cases[] = {{false, "hidden trace\n"}, {true, "first trace\r\nsecond trace\n"}};
  // The hidden line comes first, so any leak would show as an extra row in the console text.
  // "\r\n" must end a row just as "\n" does. All three lines must still reach the log.
  for (const Case& c : cases) {
    setting_set_bool(setting_row::Trace_OutputToPymBox, c.toBox);
    trace_printf("%s", c.text);
  }
  EXPECT_EQ(console_text(), "first trace\nsecond trace\n");
  log_flush_all();
  log = d.log();
  for (const char* line : {"hidden trace", "first trace", "second trace"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // The search starts at the marker printed just before log_call_chain, so earlier lines of the
  // log cannot satisfy the checks.
  std::string chain = log.substr(log.find("after the dumps"));
  EXPECT_NE(chain.find("Stack trace:"), std::string::npos) << chain;
  EXPECT_NE(chain.find("engine_tests"), std::string::npos) << "the caller's module is named\n" << chain;
}
