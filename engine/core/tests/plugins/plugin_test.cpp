// Plug-ins loaded from the settings and called by compiled programs: function
// numbers across plug-ins, 8-bit and Unicode calls, completion on a worker
// thread, task variables and hang-up from a worker, load failures.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"

namespace {

// Runs compiled programs in a separate engine process and judges the plug-in interface by what the
// log then holds. The settings text names the plug-ins to load, the program text calls their
// functions, and the tests search the finished log for expected lines and compare positions where
// order matters. The order of the RLL entries is significant: it has to agree with the list the
// program was compiled with, or the engine logs warning 713.
const std::string kPlugins = "[RLLs]\nRLL1=tplugn.dll\nRLL2=tplugw.dll\n";

// StopIfNoTasks=1 ends the engine once the program is done, so a run needs no stop from outside.
std::string pym(const std::string& plugins = kPlugins) {
  return "[AutoStart]\nKXProgram1=calls.kx\n[GUI]\nStopIfNoTasks=1\n" + plugins;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The order of declarations and calls matters. wi_vars works on task variables by number, 0 being
// s and 1 being u, so s = "hello" comes back as "HELLO" in u. Doubling the 100 digits gives na_len
// a text of 200 characters, past the 127 that the 8-bit plug-in receives. The two rll lines follow
// the order of kPlugins. wi_hangup_self comes last, so its handler's "signal" is the last one in
// the log.
const char* kCalls = R"(dec
  var s : 20;
  var u : 20;
  var a : 300;
  var r : 40;
  rll "tplugn.dll";
  rll "tplugw.dll";
enddec
program
  a = "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";
  a = a & a;
  pymlog("len " & na_len(a, "abc"));
  pymlog("join " & wi_join("p", "q", "r"));
  pymlog("later " & wi_later("7"));
  s = "hello";
  r = wi_vars();
  pymlog("vars " & r & ";" & u);
  pymlog("register " & wi_register());
  pymlog("links " & wi_links());
  pymlog(wi_links_worker());
  pymlog("generation " & wi_generation());
  r = wi_hangup();
  pymlog("after " & r);
  s = "the argument";
  r = "[" & wi_hangup_self(s) & "]";
  pymlog("after itself " & r);
endprogram

onsignal
  pymlog("signal");
  return;
endonsignal
)";

}  // namespace

TEST(EnginePlugins, ProgramsCallPluginFunctionsByNumberAcrossPlugins) {
  RunDir d;
  d.write("app.pym", pym());
  d.compile("calls", kCalls);
  EXPECT_EQ(d.run(testhost_path(), {"app.pym"}), 0);
  std::string log = d.log();
  struct Case {
    const char* what;
    const char* line;
  } cases[] = {
      {"the start function ran while loading", "narrow plug-in started"},
      {"the load is listed", "Loaded UNICODE RLL tplugw.dll"},
      {"rows of the table are listed with their kinds", "na_exit,x"},
      {"an 8-bit version-1 plug-in gets 127 characters", "len 127/3"},
      {"the cut is logged", "truncated to 127 characters"},
      {"a Unicode plug-in gets all arguments", "join p|q|r"},
      {"a worker thread completes the call", "later done:7"},
      {"a worker reads and writes task variables", "vars 0,0;HELLO"},
      {"a second registration of the same function is no error", "register 0,0"},
      {"a hang-up from a worker reaches the task's handler", "signal"},
      {"the hung-up task still gets its result", "after hangup=1"},
      {"a task hung up inside its own call: the call still reads its argument", "hung up itself (0), argument the argument"},
      {"the handler's entry gives the call the empty text", "after itself []"},
      {"the exit function runs at stop", "narrow plug-in exit"},
      {"RLLExit runs after it", "narrow plug-in RLLExit"},
      {"the library is released at unload", "narrow plug-in unloaded"},
      {"by name: getpid is the task number while the C library's stays the process id; a line the engine "
       "lacks refuses a wait and a hang-up; console lines in both text forms",
       "links task=0 process=1 suspterm=-1 hangup=-1 console=11"},
      {"the refused wait is logged", "631 suspterm(3): Invalid line number"},
      {"pymlogW formats its line", "formatted=3"},
      {"from a worker the line hang-up goes to the engine thread, the others are refused",
       "worker hangup=-1 suspterm=-1 task=-1"},
      {"a console line from a worker is refused", "Call to vid_write() from background thread in RLL"},
      {"an answer for another generation of the task number reaches nobody",
       "generation fresh, the other gave -1"},
      {"a line wait from a worker is refused", "Call to suspterm() from background thread in RLL"},
  };
  // The whole log goes into the failure message because the run happened in another process and
  // leaves no other trace here.
  for (const Case& c : cases) EXPECT_TRUE(has(log, c.line)) << c.what << "\n" << log;
  EXPECT_FALSE(has(log, "713 RLL")) << "the plug-ins match the program's library list\n" << log;
  // Stopping goes through the exit function, then RLLExit, then the release of the library. A text
  // that is absent on the left gives npos, the largest value, and fails the comparison too.
  EXPECT_LT(log.find("narrow plug-in exit"), log.find("narrow plug-in RLLExit"));
  EXPECT_LT(log.find("narrow plug-in RLLExit"), log.find("narrow plug-in unloaded"));
  EXPECT_LT(log.find("narrow plug-in unloaded"), log.find("QEL stopped."));
  EXPECT_LT(log.find("signal"), log.find("after hangup=1"));
  // Both hang-ups log "signal": find gives the one from wi_hangup, rfind the one from
  // wi_hangup_self. In the second case the plug-in function logs its argument before the handler
  // runs, and the program goes on after it.
  EXPECT_LT(log.find("hung up itself"), log.rfind("signal"));
  EXPECT_LT(log.rfind("signal"), log.find("after itself"));
}

TEST(EnginePlugins, ALoadFailureStopsTheStart) {
  struct Case {
    const char* plugins;
    const char* text;
  } cases[] = {
      {"[RLLs]\nRLL1=nosuchplug.dll\n", "Failed to load RLL nosuchplug.dll"},
      {"[RLLs]\nRLL1=engine.dll\n", "does not export RLLInfo, is not a valid RLL"},
  };
  for (const Case& c : cases) {
    RunDir d;
    d.write("app.pym", pym(c.plugins));
    // The program is compiled with settings that name no plug-in, so the compiler does not meet
    // the bad entry and the failure belongs to the engine's start.
    d.write("plain.pym", pym(""));
    d.compile("calls", "program pymlog(\"ran\"); endprogram\n", "plain.pym");
    EXPECT_NE(d.run(testhost_path(), {"app.pym"}), 0) << c.plugins;
    std::string log = d.log();
    EXPECT_TRUE(has(log, c.text)) << log;
    EXPECT_FALSE(has(log, "ran")) << log;
  }
}

TEST(EnginePlugins, APluginListDifferingFromTheProgramsIsWarnedAbout) {
  // The call to na_len is compiled in but not reached, since r is not "never". That lets the
  // program finish even in the case where no plug-in is loaded.
  const char* program = "dec var r : 20; enddec\nprogram\n  if (r = \"never\") r = na_len(\"a\"); endif\n"
                        "  pymlog(\"ran\");\nendprogram\n";
  struct Case {
    const char* plugins;
    bool warned;
  } cases[] = {
      {"[RLLs]\nRLL1=tplugn.dll\n", false},
      {"[RLLs]\nRLL1=tplugw.dll\nRLL2=tplugn.dll\n", true},
      {"", true},
  };
  for (const Case& c : cases) {
    RunDir d;
    // This list is what the program expects at run time; app.pym then gives the engine the same
    // list, another order or none.
    d.write("build.pym", pym("[RLLs]\nRLL1=tplugn.dll\n"));
    d.write("app.pym", pym(c.plugins));
    d.compile("calls", program, "build.pym");
    // A differing list only warns: the exit code stays 0 and the program runs in each case.
    EXPECT_EQ(d.run(testhost_path(), {"app.pym"}), 0) << c.plugins;
    std::string log = d.log();
    EXPECT_TRUE(has(log, "ran")) << log;
    EXPECT_EQ(has(log, "713 RLL tplugn missing, wrong version or loaded in wrong order"), c.warned)
        << c.plugins << "\n" << log;
  }
}
