// Programs that declare objects of the sample counter class: members called,
// properties read and written, events run as calls in the task, failures
// logged with the member and the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "com/classreg.h"
#include "engine_fixture.h"
#include "event_fixture.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run directory with the sample class registered and its type information
// next to the sources.
struct ObjectRun {
  RunDir d;
  // The directories are put in the environment before the class is registered, so that the
  // registration and the later host run work with the same ones.
  ObjectRun() {
    setenv("QEL_WINDIR", d.win.c_str(), 1);
    setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
    EXPECT_EQ(com::RegisterServerLibrary(std::getenv("QEL_COM_SAMPLE_LIB")), S_OK);
    copy_sample_typeinfo(d);
  }
  // The configuration starts objs.kx, so the source has to be compiled under the name "objs". The
  // run is expected to end by itself with exit code 0, after which the whole log is returned for
  // the tests to search.
  std::string run(const std::string& source) {
    d.write("app.pym", "[AutoStart]\nKXProgram1=objs.kx\n[GUI]\nStopIfNoTasks=1\n");
    d.compile("objs", source);
    EXPECT_EQ(d.run(testhost_path(), {"app.pym"}), 0);
    return d.log();
  }
};

// Count starts at 0 and becomes 7, Add(5) makes it 12 and Add(1, 3) adds 1 * 3 for 15, so an
// omitted second argument counts as 1. Fail leaves r empty, and the program still goes on to its
// last line.
const char* kCounter = R"(dec
  var r : 60;
  typelib "counter.tinfo";
  object c : Counter;
enddec
program
  c.Count = 7;
  pymlog("count " & c.Count);
  r = c.Add(5);
  pymlog("add " & r);
  r = c.Add(1, 3);
  pymlog("times " & r);
  c.Label = "hello";
  pymlog("label " & c.Label);
  c.Slot(2) = 9;
  pymlog("slot " & c.Slot(2));
  r = c.Fail("boom");
  pymlog("fail [" & r & "]");
  pymlog("end");
endprogram

func c.Changed(old, new)
  pymlog("changed " & old & "->" & new);
endfunc

func c.Named(text)
  pymlog("named " & text);
endfunc
)";

}  // namespace

TEST(EngineObjects, MembersPropertiesAndEventsOfTheSampleCounter) {
  ObjectRun run;
  std::string log = run.run(kCounter);
  struct Case {
    const char* what;
    const char* line;
  } cases[] = {
      {"a property put fires Changed, run in the task", "changed 0->7"},
      {"a property get", "count 7"},
      {"a method with an omitted optional argument", "add 12"},
      {"the event of the method ran", "changed 7->12"},
      {"a method with every argument", "times 15"},
      {"a text property and its event", "named hello"},
      {"a text property read back", "label hello"},
      {"an indexed property", "slot 9"},
      {"a failing method gives an empty result", "fail []"},
      {"the failure is logged with the member and result", "@IM c.[0x06](boom)=DISP_E_EXCEPTION"},
      {"the program ran to its end", "end"},
  };
  // These checks do not stop the test, so one run shows every missing line, each with the full
  // log.
  for (const Case& c : cases) EXPECT_TRUE(has(log, c.line)) << c.what << "\n" << log;
  // The order shows that a handler runs to its end before the task goes on: its line comes before
  // the one logged by the statement after the put or the call.
  EXPECT_LT(log.find("changed 0->7"), log.find("count 7"));
  EXPECT_LT(log.find("changed 7->12"), log.find("add 12"));
}

namespace {

// Slot(9) = 1 fails, and as an expression it gives the name of the result. In the second half
// events are deferred: the puts of 3 and 4 queue two, which are cleared, and the put of 5 queues
// one that waits for doevent. The property itself changes at once, so that last event reads 4->5
// and not 0->5.
const char* kErrors = R"(dec
  var r : 80;
  typelib "counter.tinfo";
  object c : Counter;
enddec
program
  r = c.Slot(9) = 1;
  pymlog("put [" & r & "]");
  pymlog("error [" & AX_error(0) & "] " & AX_error(0, 1) & " " & AX_error(0, 4));
  AX_clearerror(0);
  pymlog("cleared [" & AX_error(0) & "] " & AX_error(0, 1));
  pymlog("defer " & AX_deferevents(1));
  c.Count = 3;
  c.Count = 4;
  pymlog("queued " & AX_eventcount());
  AX_clearevents();
  pymlog("cleared " & AX_eventcount());
  c.Count = 5;
  pymlog("defer " & AX_deferevents(0));
  doevent;
  pymlog("end");
endprogram

func c.Changed(old, new)
  pymlog("changed " & old & "->" & new);
endfunc
)";

}  // namespace

TEST(EngineObjects, FailuresLastErrorsAndDeferredEvents) {
  ObjectRun run;
  std::string log = run.run(kErrors);
  struct Case {
    const char* what;
    const char* line;
  } cases[] = {
      {"a failed put gives the result's name", "put [DISP_E_EXCEPTION]"},
      {"the put's failure is logged", "@IP c.0x03(9)=1"},
      {"the exception's source and text", "error [QelTest.Counter: "},
      {"cleared error fields", "cleared [] 0"},
      {"events wait while deferred", "queued 2"},
      {"the queue can be emptied", "cleared 0"},
      {"a deferred event runs at doevent", "changed 4->5"},
      {"the program ran to its end", "end"},
  };
  for (const Case& c : cases) EXPECT_TRUE(has(log, c.line)) << c.what << "\n" << log;
  // The two cleared events must not turn up later either, when deferring is switched off and
  // doevent runs what is left.
  EXPECT_FALSE(has(log, "changed 0->3")) << log;
  EXPECT_FALSE(has(log, "changed 3->4")) << log;
  // The last "end" is the program's own line (a path in the log may hold the word too).
  EXPECT_LT(log.find("changed 4->5"), log.rfind("end"));
}

// The steps of ObjectRun::run are written out here because the class has to be unregistered
// between compiling the program and running it.
TEST(EngineObjects, AClassNoLongerRegisteredFailsEveryCall) {
  ObjectRun run;
  run.d.write("app.pym", "[AutoStart]\nKXProgram1=objs.kx\n[GUI]\nStopIfNoTasks=1\n");
  run.d.compile("objs", R"(dec
  typelib "counter.tinfo";
  object c : Counter;
enddec
program
  pymlog("get [" & c.Count & "]");
  pymlog("create [" & AX_create(0) & "]");
  pymlog("end");
endprogram
)");
  // The program is already compiled, so the missing class shows only at run time, when the object
  // is to be created.
  ASSERT_EQ(com::UnregisterServerLibrary(std::getenv("QEL_COM_SAMPLE_LIB")), S_OK);
  EXPECT_EQ(run.d.run(testhost_path(), {"app.pym"}), 0);
  std::string log = run.d.log();
  // Neither failure ends the program: the property reads as empty text, AX_create returns the name
  // of the error, and the last line is still logged.
  for (const char* line : {"CoCreateInstance({3E3FB0D1-F7E2-4C7D-80E7-8A360D77A141})=REGDB_E_CLASSNOTREG",
                           "Failed to create object REGDB_E_CLASSNOTREG", "get []",
                           "create [REGDB_E_CLASSNOTREG]", "end"})
    EXPECT_TRUE(has(log, line)) << line << "\n" << log;
}

namespace {

// b has no handlers of its own: after b = a it carries a's event sink.
const char* kAssigned = R"(dec
  typelib "counter.tinfo";
  object a : Counter;
  object b : Counter;
enddec
program
  b = a;
  b.Count = 3;
  pymlog("own object " & b.Count & " " & a.Count);
  a.Count = 1;
  b = a;
  b.Count = 5;
  pymlog("shared " & a.Count);
  AX_delete(0);
  b.Count = 6;
  pymlog("after delete " & b.Count);
  pymlog("assigned run over");
endprogram

func a.Changed(old, new)
  pymlog("changed " & old & "->" & new);
endfunc
)";

// The search resumes one character after each hit. The count matters because a handler that ran
// twice would pass a plain search for its line.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// The first b = a comes before either object is used, so b.Count = 3 leaves a.Count at 0: two
// objects, with a's handler hearing both. The second b = a comes after a.Count = 1 and shares that
// object, so b.Count = 5 is seen through a as a change from 1 to 5. AX_delete(0) releases a; b
// keeps the object and can still set it to 6, but no handler runs.
TEST(EngineObjects, AnAssignedObjectCarriesTheSourcesEventSink) {
  ObjectRun run;
  std::string log = run.run(kAssigned);
  struct Case {
    const char* what;
    const char* line;
    std::size_t times;
  } cases[] = {
      {"b's own new object reports through a's sink", "changed 0->3", 1},
      {"a's object is separate", "own object 3 0", 1},
      {"a's own change", "changed 0->1", 1},
      {"a change through b of the shared object runs a's handler once", "changed 1->5", 1},
      {"the shared object", "shared 5", 1},
      {"after a lets go, its sink no longer hears the object", "changed 5->6", 0},
      {"b still holds the object", "after delete 6", 1},
      {"the program ran to its end", "assigned run over", 1},
  };
  // Exact counts are compared: 1 shows that the shared object does not report twice although two
  // variables hold it, and 0 that the sink went away with a.
  for (const Case& c : cases) EXPECT_EQ(count_of(log, c.line), c.times) << c.what << "\n" << log;
}

namespace {

// Later posts its text to the engine window from a thread of its own; with a
// wait it pumps the engine's messages inside the call and then fires Changed.
const char* kLater = R"(dec
  var r : 60;
  rll "tplugw.dll";
  typelib "counter.tinfo";
  object c : Counter;
enddec
program
  c.Later(getpid(), "late result");
  r = wi_wait();
  pymlog("resumed with " & r);
  r = c.Later(getpid(), "queued result", 400);
  pymlog("after the call " & r);
  pymlog("later run over");
endprogram

func c.Changed(old, new)
  pymlog("changed " & old & "->" & new);
endfunc
)";

}  // namespace

// The first call returns and the task waits in wi_wait until the posted text resumes it. In the
// second call the text arrives while the call is still pumping messages, and the Changed handler
// has to run as well. The text is kept until that handler returns and then ends up in r, which is
// why "after the call" shows "queued result". The configuration is written here because this
// program also needs the plug-in listed under [RLLs].
TEST(EngineObjects, AResultPostedFromAnObjectThreadResumesTheTaskOrWaitsForTheHandlersReturn) {
  ObjectRun run;
  run.d.write("app.pym", "[AutoStart]\nKXProgram1=objs.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=tplugw.dll\n");
  run.d.compile("objs", kLater);
  EXPECT_EQ(run.d.run(testhost_path(), {"app.pym"}), 0);
  std::string log = run.d.log();
  struct Case {
    const char* what;
    const char* line;
  } cases[] = {
      {"the waiting task resumes with the posted text", "resumed with late result"},
      {"the event of the call runs after it", "changed 0->1"},
      {"the text that came during the call is pushed at the handler's return", "after the call queued result"},
      {"the program ran to its end", "later run over"},
  };
  for (const Case& c : cases) EXPECT_TRUE(has(log, c.line)) << c.what << "\n" << log;
  // The engine logs OnObjResumeTask when it refuses a result for a task that is not awaiting one;
  // here both results have to be accepted.
  EXPECT_FALSE(has(log, "OnObjResumeTask")) << log;
  // The handler runs before the statement after the call, so its line has to come first.
  EXPECT_LT(log.find("changed 0->1"), log.find("after the call"));
}
