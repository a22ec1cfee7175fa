// The driver adapter's trace lines against the recording fake of the call
// control library: adapter calls with and without a raw code, call-control
// lines with the cause text of their line device, and the structure dumps
// of a read/write block and of a play's transfer and termination tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "adapter_engine.h"
#include "du_trace.h"
#include "engine/console.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "engine_fixture.h"
#include "rwb.h"
#include "vendor/voice.h"
#include "vendorfake.h"

namespace {

// The fake cc_ResultMsg hands out this pointer, so the text needs static storage and, for the
// char** it goes through, must not be const.
char g_cause[] = "Normal clearing";

// The added newline fixes the end of the line, so a trailing blank counts: "= -1 " and "= -1" are
// different results. The start is left open because a stamp may stand before the text.
bool has_line(const std::string& log, const std::string& line) { return log.find(line + "\n") != std::string::npos; }

// The log's lines from 'from' on, up to the next stamped line.
std::string block_after(const std::string& log, const std::string& from) {
  // Only the first occurrence counts, and 'from' may be just the start of the call's text.
  std::size_t at = log.find(from);
  // A missing line gives this marker, while a line without a dump gives an empty string, so the
  // two cases cannot be confused.
  if (at == std::string::npos) return "<no " + from + ">";
  at = log.find('\n', at) + 1;
  std::string out;
  // Dump lines begin directly with @T or @S; a stamped line does not, and so ends the block.
  for (std::size_t end; at < log.size() && (log.compare(at, 2, "@T") == 0 || log.compare(at, 2, "@S") == 0);
       at = end + 1) {
    end = log.find('\n', at);
    out += log.substr(at, end - at + 1);
  }
  return out;
}

// Holds for the calls that follow, so the test switches between its groups of calls.
void switches(bool layer, bool structs) {
  TraceSet set;
  set.on[TrLayer] = layer;
  set.on[TrStructs] = structs;
  trace_apply(&set, &set, false);
}

}  // namespace

// Starts the engine on the first call only. The RunDir is never deleted, because the engine keeps
// using its folder until the process ends.
RunDir& adapter_engine() {
  static RunDir* d = [] {
    auto* dir = new RunDir;
    const char* fakes = std::getenv("VAPI_FAKES");
    // An ASSERT would return without a value, which this lambda does not allow; hence EXPECT and
    // the separate test of the pointer.
    EXPECT_NE(fakes, nullptr);
    // The library path has to be in the environment before the engine starts, or the fakes would
    // not be found.
    if (fakes) setenv("QEL_LIBPATH", fakes, 1);
    start_engine_in_process(*dir, "[GUI]\nStopIfNoTasks=0\n");
    // The test reads the console's text at its end, so there must be a console before the first
    // trace.
    console().allocate();
    return dir;
  }();
  return *d;
}

// Every trace is written first, then the log read.
TEST(AdapterTraces, LinesCausesAndDumps) {
  RunDir& d = adapter_engine();
  vfake_reset();
  // The second argument is the address for the line device. The 7 written there must turn up later
  // in the recorded cc_CauseValue(7).
  vfake_set_action("cc_CRN2LineDev", [](const uint64_t* args, int) { *reinterpret_cast<int*>(args[1]) = 7; });
  vfake_set_result("cc_CauseValue", 16);
  vfake_set_action("cc_ResultMsg", [](const uint64_t* args, int) { *reinterpret_cast<char**>(args[2]) = g_cause; });

  // Without the Layer trace only failures are written (no task: errors on).
  switches(false, true);
  du_trace(0, "clrdtmf(%u)", 1u);
  // 0x1000 + 100 is a result with a raw code inside: the line shows the whole as 4196 and the raw
  // part as 0x64. As a failure it is written even without the Layer trace.
  du_trace(0x1000 + 100, "stopch(%u)", 2u);
  du_trace_line(0, 5, "cc_SetEvtMsk(%d)", 5);
  du_io_trace(nullptr, nullptr, 0, "getdtmfs(%u)", 3u);

  switches(true, true);
  du_trace(0, "wink(%u)", 1u);
  // 12 is below 0x1000, so its line has no Raw part.
  du_trace(12, "sethook(%u, %u)", 1u, 2u);
  du_trace_line(0, 5, "cc_SetParm(%d)", 5);
  du_trace_line(-1, 5, "cc_GetParm(%d)", 5);
  // Line device 0 gives no cause to ask for, so the line ends right after the result.
  du_trace_line(-1, 0, "cc_SetChanState(%d)", 0);
  du_trace_crn(-1, 0x20, "cc_DropCall(0x%lx)", 0x20L);
  // From here the line device of a call reference cannot be found, so the cc_AnswerCall line ends
  // with an empty cause text.
  vfake_set_result("cc_CRN2LineDev", -1);
  du_trace_crn(-1, 0x21, "cc_AnswerCall(0x%lx)", 0x21L);
  // With this board type the call-control lines are not written, though the Layer trace is on and
  // both calls fail.
  du_set_cc_board_type(kCcBoardGlobalCall);
  du_trace_line(-1, 5, "gc_SetParm(%d)", 5);
  du_trace_crn(-1, 0x22, "gc_DropCall(0x%lx)", 0x22L);
  du_set_cc_board_type(kCcBoardIsdn);
  du_trace_line(-2, 6, "cc_Close(%d)", 6);
  // The board type is global state, so it goes back to 0 for whatever runs next in the process.
  du_set_cc_board_type(0);

  Rwb rwb;
  rwb.filehndl = 3;
  rwb.maxdtmf = 4;
  rwb.maxsec = 5;
  rwb.termdtmf = '#';
  rwb.isxrwb = 1;
  rwb.intrdig = 2;
  sc_rwb_trace(rwb, 0, "getdtmfs(%u, &RWB)", 1u);
  // The entry marked IO_EOT is the last one dumped. The third entry of each table lies behind that
  // mark and must not appear.
  DX_IOTT iott[3] = {};
  iott[0].io_type = IO_DEV;
  iott[0].io_fhandle = 7;
  iott[0].io_offset = 24;
  iott[0].io_length = 800;
  iott[1].io_type = IO_DEV | IO_EOT;
  iott[1].io_fhandle = 7;
  // The dump pads numbers to four places, sign included, so -1 is expected as -001.
  iott[1].io_length = -1;
  iott[2].io_type = IO_DEV;
  DV_TPT tpt[3] = {};
  tpt[0] = {IO_CONT, DX_MAXDTMF, 4, TF_MAXDTMF, 0, 0, nullptr};
  tpt[1] = {IO_EOT, DX_TONE, 251, TF_TONE, DX_TONEON, 0, nullptr};
  tpt[2] = {IO_CONT, DX_MAXSIL, 30, TF_MAXSIL, 0, 0, nullptr};
  du_io_trace(iott, tpt, 0, "xplayf(%u, %u, %s)", 1u, 1u, "&RWB");
  // Both recfile calls write the same text; the check for a missing dump looks at the first of
  // them.
  switches(true, false);
  du_io_trace(iott, tpt, 0, "recfile(%u, %s, %u)", 1u, "&RWB", 0u);
  sc_rwb_trace(rwb, 0, "recfile(%u, &RWB, %u)", 1u, 0u);
  // The log is read from its file, so pending lines have to be written out first.
  log_flush_all();
  const std::string log = d.log();

  struct Case {
    const char* line;
    bool written;
  } cases[] = {
      {"@T clrdtmf(1) = 0", false},
      {"@T stopch(2) = 4196 (Raw=0x64) ", true},
      {"@T cc_SetEvtMsk(5) = 0", false},
      {"@T getdtmfs(3)", false},
      {"@T wink(1) = 0", true},
      {"@T sethook(1, 2) = 12", true},
      {"@T cc_SetParm(5) = 0", true},
      {"@T cc_GetParm(5) = -1 Normal clearing", true},
      {"@T cc_SetChanState(0) = -1", true},
      {"@T cc_DropCall(0x20) = -1 Normal clearing", true},
      {"@T cc_AnswerCall(0x21) = -1 ", true},
      {"@T gc_SetParm(5)", false},
      {"@T gc_DropCall(0x22)", false},
      {"@T cc_Close(6) = -2 Normal clearing", true},
  };
  for (const Case& c : cases) EXPECT_EQ(has_line(log, c.line), c.written) << c.line << "\n" << log;
  // The 7 proves that the cause was asked for the device behind the call reference 0x20, as the
  // line calls above name device 5.
  EXPECT_NE(std::string(vfake_calls()).find("cc_CauseValue(7)"), std::string::npos)
      << "the call reference's line device\n"
      << vfake_calls();

  EXPECT_EQ(block_after(log, "@T getdtmfs(1, &RWB)"),
            "@S   filehndl  3\n@S    xferoff  0x0000\n@S    xferseg  0x0000\n@S   maxbyteh  0\n@S    maxbyte  0\n"
            "@S     maxsec  5\n@S    maxdtmf  4\n@S   termdtmf  #\n@S     maxsil  0\n@S    loopsig  0\n"
            "@S   indexoff  0x0000\n@S   indexseg  0x0000\n@S   rwbflags  0x0000\n@S   rwbdata1  0\n"
            "@S    amxterm  0\n@S     curpos  0\n@S    curposh  0\n@S     isxrwb  1\n@S    emsmode  0\n"
            "@S     dtinit  0\n@S     dtterm  0\n@S    intrdig  2\n@S    maxnsil  0\n@S   emsthrsh  0\n"
            "@S trmdig_cnt  0\n@S trmdig_ofs  0x0000\n@S trmdig_seg  0x0000\n@S toneon_cnt  0\n"
            "@S toneon_ofs  0x0000\n@S toneon_seg  0x0000\n@S tonoff_cnt  0\n@S tonoff_ofs  0x0000\n"
            "@S tonoff_seg  0x0000\n");
  // IO_DEV has the value 0 and no name in the dump, hence "Unknown Type". The tone entry's length
  // 251 shows as 0x00fb, and its flags 0x000b are listed by every name that matches. Only the tone
  // entry has a tp_data line.
  EXPECT_EQ(block_after(log, "@T xplayf(1, 1, &RWB)"),
            "@T     IottNr  0\n@T    io_type  0x0000  Unknown Type\n@T io_fhandle  0007  \n@T  io_offset  0024  \n"
            "@T  io_length  0800  \n@T    io_bufp  0x0000  \n@T     IottNr  1\n@T    io_type  0x0004  IO_EOT\n"
            "@T io_fhandle  0007  \n@T  io_offset  0000  \n@T  io_length  -001  \n@T    io_bufp  0x0000  \n"
            "@T      TptNr  0\n@T    tp_type  0x0001  IO_CONT\n@T  tp_termno  0x0001  DX_MAXDTMF\n"
            "@T  tp_length  0x0004  \n@T   tp_flags  0x0009  TF_MAXDTMF\n@T      TptNr  1\n"
            "@T    tp_type  0x0004  IO_EOT\n@T  tp_termno  0x000c  DX_TONE\n@T  tp_length  0x00fb  \n"
            "@T   tp_flags  0x000b  TF_LCOFF, TF_TONE\n@T    tp_data  0x0001  DX_TONEON\n");
  EXPECT_EQ(block_after(log, "@T recfile(1, &RWB, 0)"), "") << "no dumps without the Structs trace";
  // This call was made with the Layer trace off and did not fail, so even its own line is absent.
  EXPECT_EQ(block_after(log, "@T getdtmfs(3)"), "<no @T getdtmfs(3)>");

  // The console shows the call texts, a failure with its result.
  const std::string shown = console_text();
  // On the console a success appears without its result: "wink(1)" ends the line there, while the
  // log has "= 0" after it.
  for (const char* line :
       {"stopch(2) = 4196 (Raw=0x64)", "sethook(1, 2) = 12", "wink(1)\n", "@T cc_GetParm(5) = -1 Normal clearing"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
}
