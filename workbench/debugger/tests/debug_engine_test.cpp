// Debugging runs on the engine's debugging build, through the server and
// the workbench's run manager, with the KDM messages as the workbench's
// reader gets them.
#include <gtest/gtest.h>

#include <algorithm>

#include "debug_fixture.h"
#include "debugger/debug_client.h"
#include "kx/kxfile.h"

namespace dbgtest {
namespace {

// Line numbers below are the source's.
constexpr const char* kLoop = R"(dec
  var i : 5, total : 10, r : 5;
enddec
program
  i = 1;
  total = 0;
  while (i < 6)
    total = add(total, i);
    i = i + 1;
  endwhile
endprogram

func add(a, b)
  r = a + b;
  return r;
endfunc
)";
constexpr int kCallLine = 8, kIncrementLine = 9;

constexpr const char* kFaults = R"(dec
  var k : 3, s : 3;
  var arr[1..3] : 5;
enddec
program
  k = 4;
  arr[k] = 1;
  s = "abcdef";
  watchvar(k, s);
  k = 2;
endprogram
)";

constexpr const char* kRunaway = R"(program
  deeper(1);
endprogram

func deeper(n)
  return deeper(n + 1);
endfunc
)";

// A loop on one line jumps back past its only line mark. It is the
// program's first line, so a break however early stops there: a task
// loaded a moment before Break All may not have reached the loop yet.
constexpr const char* kSpin = R"(dec
  var i : 12;
enddec
program
  for (i = 0; i < 2000000000; i++) endfor
endprogram
)";
constexpr int kSpinLine = 5;

// A loop whose body calls a recursion (within the default stack's depth):
// a pause may come in either.
constexpr const char* kDeep = R"(dec
  var i : 12, n : 12;
enddec
program
  n = 2000000000;
  for (i = 0; i < n; i++) deep(12); endfor
endprogram
func deep(k)
  if (k > 0) deep(k - 1); endif
endfunc
)";
constexpr int kDeepLines[] = {6, 9, 10};

// Runs a compiled program under the debugging build and opens the same .kx file beside it, so that
// offsets in the stop records can be checked against source lines. A test calls Start first and
// then takes messages from the sink in the order they arrive.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { project_.UseDebugLibrary(Env("QEL_ENGINED")); }
  void TearDown() override {
    // The server answers the stop once the runtime has ended and its thread is joined.
    EXPECT_EQ(DebugStop(), dbg::kDbgOk);
    manager_.EndDebugging();
  }

  // The file is compiled, opened and its symbols loaded before the run starts, since Mark and Var
  // look things up in kx_. The manager is given the path of the .ks source, not of the compiled
  // file.
  void Start(const std::string& name, const char* source) {
    std::string kx = project_.Compile(name, source);
    ASSERT_TRUE(kx_.Open(kx)) << kx_.GetLastErrorText();
    ASSERT_TRUE(kx_.LoadSymbolTable()) << kx_.GetLastErrorText();
    manager_.StartDebugging((project_.Dir() / (name + ".ks")).string());
    ASSERT_TRUE(manager_.DebuggingActive());
  }
  // Gives the offset of the first mark found for the line. A line without one fails the test and
  // gives -1, so the caller can still go on.
  std::int32_t Mark(int line) const {
    for (const kx::LineMark& m : kx_.LineMarks())
      if (m.line == static_cast<std::uint32_t>(line)) return static_cast<std::int32_t>(m.offset);
    ADD_FAILURE() << "no mark on line " << line;
    return -1;
  }
  std::int32_t Var(const char16_t* name) const { return kx_.FindVar(name, -1); }
  // The buffer has the full size set for a value, and c_str() ends the result at the first null,
  // so the unused rest is dropped.
  std::string Value(std::int32_t task, std::int32_t var) {
    std::u16string buffer(dbg::kValueBufferUnits, u'\0');
    EXPECT_EQ(DebugGetVarValue(task, var, buffer.data()), dbg::kDbgOk);
    return Narrow(buffer.c_str());
  }
  // With no record in time the test is marked as failed, and the -1 fields let the caller's
  // comparisons go on without touching an empty optional.
  kdm::StopRecord NextStop() {
    auto stop = shell_.sink.NextStop();
    EXPECT_TRUE(stop.has_value()) << "no stop record";
    return stop.value_or(kdm::StopRecord{-1, -1, -1});
  }

  // The order matters: the shell keeps a reference to the project, and the manager is built on the
  // shell and the options, so each is declared after what it uses and destroyed before it.
  Project project_;
  ShellDouble shell_{project_};
  OptionsDouble options_;
  CDebugManager manager_{shell_, options_};
  CKxFile kx_;
};

TEST_F(EngineTest, BreakpointsStepsValuesAndTheEndOfATask) {
  Start("loop", kLoop);
  // Every option is on when none is stored: the task waits before its first line.
  kdm::StopRecord first = NextStop();
  std::int32_t task = first.task;
  std::int32_t below, above;
  ASSERT_TRUE(kx_.FindMark(first.offset, below, above));
  EXPECT_EQ(below, first.offset) << "a stop stands at a line mark";
  EXPECT_EQ(Value(task, Var(u"i")), "");

  dbg::BreakpointSpec atCall{dbg::kBreakpointTypeLine, task, Mark(kCallLine), 0};
  ASSERT_EQ(DebugSetBreakpoint(&atCall), dbg::kDbgOk);
  // The breakpoint's line is reached with i at 1, 2 and 3, so the third stop shows 3.
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(DebugResumeTask(task), dbg::kDbgOk);
    kdm::StopRecord s = NextStop();
    EXPECT_EQ(s.offset, Mark(kCallLine));
    EXPECT_NE(s.inBody, 0);
  }
  EXPECT_EQ(Value(task, Var(u"i")), "3");

  ASSERT_EQ(DebugStepNext(task), dbg::kDbgOk);
  EXPECT_EQ(NextStop().offset, Mark(kIncrementLine)) << "the call runs whole";

  ASSERT_EQ(DebugResumeTask(task), dbg::kDbgOk);
  // One round later i is 4 and total is 1 + 2 + 3 = 6, which are the arguments the stack shows for
  // add below.
  EXPECT_EQ(NextStop().offset, Mark(kCallLine));
  ASSERT_EQ(DebugStepInto(task), dbg::kDbgOk);
  kdm::StopRecord inside = NextStop();
  EXPECT_EQ(kx_.FuncFromOffset(inside.offset), kx_.FindFunc(u"add"));
  EXPECT_EQ(inside.inBody, 0) << "a step out is possible";

  // The call itself only answers ok; the stack comes separately, as an event through the sink.
  ASSERT_EQ(DebugGetStack(task), dbg::kDbgOk);
  auto stack = shell_.sink.NextEvent();
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->kind, dbg::kEventCallStack);
  ASSERT_EQ(stack->frames.size(), 2u);
  EXPECT_EQ(stack->offset, inside.offset);
  kx::CallRecord call;
  // The frames go from the innermost outwards: frame 0 is the call of add, whose offset leads back
  // to its call record, and frame 1 is the program body, which nobody called.
  ASSERT_TRUE(kx_.GetCallInfo(stack->frames[0].callOffset, call)) << kx_.GetLastErrorText();
  EXPECT_EQ(call.func, kx_.FindFunc(u"add"));
  EXPECT_EQ(stack->frames[0].args, (std::vector<std::u16string>{u"6", u"4"}));
  EXPECT_EQ(stack->frames[1].callOffset, -1) << "the program body";

  ASSERT_EQ(DebugStepOut(task), dbg::kDbgOk);
  kdm::StopRecord back = NextStop();
  EXPECT_EQ(back.offset, Mark(kIncrementLine));
  EXPECT_NE(back.inBody, 0);

  // The loop still has its round with i = 5 to go, so a breakpoint left in place would stop the
  // task again before its end.
  ASSERT_EQ(DebugClearBreakpoint(&atCall), dbg::kDbgOk);
  ASSERT_EQ(DebugResumeTask(task), dbg::kDbgOk);
  auto ended = shell_.sink.NextTaskList([task](const kdm::TaskList& l) {
    return l.tasks.size() > static_cast<std::size_t>(task) && l.tasks[task].state == dbg::kTaskStopped;
  });
  ASSERT_TRUE(ended) << "no task list with the task stopped";
  // An ended task keeps its entry in the list but no longer names a program, and its variables can
  // no longer be read.
  EXPECT_EQ(ended->tasks[task].program, -1);
  EXPECT_EQ(DebugGetVarValue(task, Var(u"i"), std::u16string(dbg::kValueBufferUnits, u'\0').data()),
            dbg::kDbgBadArgs);
}

TEST_F(EngineTest, ALoadedTaskWaitsBeforeItsFirstLineWhileOthersRun) {
  Start("loop", kLoop);
  kdm::StopRecord first = NextStop();
  std::u16string program = (project_.Dir() / "loop").u16string();
  ASSERT_EQ(DebugLoadTask(program.c_str(), 0, nullptr, true), dbg::kDbgOk);
  kdm::StopRecord second = NextStop();
  EXPECT_NE(second.task, first.task);
  EXPECT_EQ(second.offset, first.offset);
  EXPECT_EQ(Value(second.task, Var(u"i")), "");
  // NextStop has thrown away the messages that came before the second stop, so this list was
  // delivered after it.
  auto list = shell_.sink.NextTaskList([](const kdm::TaskList& l) { return l.tasks.size() == 2; });
  ASSERT_TRUE(list);
  ASSERT_EQ(list->programs.size(), 1u);
  EXPECT_EQ(Narrow(list->programs[0]), (project_.Dir() / "loop.kx").string());
  for (const kdm::TaskEntry& e : list->tasks) {
    EXPECT_EQ(e.state, dbg::kTaskPaused);
    EXPECT_EQ(e.program, 0);
    EXPECT_EQ(e.offset, first.offset + kdm::kPausedOffsetBias);
  }

  ASSERT_EQ(DebugLoadTask(program.c_str(), 0, nullptr, false), dbg::kDbgOk);
  auto ran = shell_.sink.NextTaskList([](const kdm::TaskList& l) {
    return l.tasks.size() == 3 && l.tasks[2].state == dbg::kTaskStopped;
  });
  ASSERT_TRUE(ran) << "the third task ran to its end";
  EXPECT_EQ(ran->tasks[0].state, dbg::kTaskPaused);
  EXPECT_EQ(ran->tasks[1].state, dbg::kTaskPaused);
}

TEST_F(EngineTest, AutomaticBreaksSendTheirEventAndStopAtTheNextLine) {
  // With the option on, the task would wait before its first line and need a resume before it
  // could send the first event.
  options_.values = {{"NewTasksPaused", 0}};
  Start("faults", kFaults);
  struct Expected {
    std::uint32_t kind;
    std::int32_t number, index;
    std::string text;
    int stopLine;
  };
  // The truncation has already happened when watchvar runs, so its text shows k as 4 and s as abc.
  const Expected expected[] = {
      {dbg::kEventIndexRange, 0, 4, "", 8},
      {dbg::kEventVarTruncated, Var(u"s"), 0, "abc", 9},
      {dbg::kEventBuiltinError, 0, 0, "watchvar(4,abc): 341 Requires Debug version of QEL", 10},
  };
  for (const Expected& e : expected) {
    // The event is sent ahead of its stop. Asking for the stop first would throw the event away,
    // since Next drops what it passes over.
    auto event = shell_.sink.NextEvent();
    ASSERT_TRUE(event) << "no event of kind " << e.kind;
    EXPECT_EQ(event->kind, e.kind);
    EXPECT_EQ(event->number, e.number);
    EXPECT_EQ(event->index, e.index);
    EXPECT_EQ(Narrow(event->text), e.text);
    EXPECT_EQ(event->frames.size(), 1u);
    kdm::StopRecord s = NextStop();
    EXPECT_EQ(s.offset, Mark(e.stopLine)) << "event of kind " << e.kind;
    ASSERT_EQ(DebugResumeTask(s.task), dbg::kDbgOk);
  }
}

TEST_F(EngineTest, AnErrorThatEndsATaskIsSentAsItsText) {
  options_.values = {{"NewTasksPaused", 0}};
  Start("runaway", kRunaway);
  auto error = shell_.sink.Next([](const KdmMessage& m) { return m.type == kdm::kTypeRuntimeError; });
  ASSERT_TRUE(error);
  std::string why;
  std::string text = Narrow(kdm::ParseRuntimeError(error->Body(), why).value_or(u""));
  EXPECT_EQ(text.rfind("513 Stack depth overflow ", 0), 0u) << text;
  EXPECT_NE(text.find("--task stopped"), std::string::npos) << text;
  EXPECT_TRUE(shell_.sink.NextTaskList([](const kdm::TaskList& l) { return l.tasks[0].state == dbg::kTaskStopped; }));
}

TEST_F(EngineTest, BreakAndBreakAllStopTasksSpinningOnALineOfTheirOwn) {
  options_.values = {{"NewTasksPaused", 0}};
  Start("spin", kSpin);
  ASSERT_TRUE(shell_.sink.NextTaskList(
      [](const kdm::TaskList& l) { return !l.tasks.empty() && l.tasks[0].state == dbg::kTaskExecuting; }))
      << "no task list with the task running";
  ASSERT_EQ(DebugBreakTask(0), dbg::kDbgOk);
  kdm::StopRecord first = NextStop();
  EXPECT_EQ(first.task, 0);
  EXPECT_EQ(first.offset, Mark(kSpinLine));

  ASSERT_EQ(DebugResumeTask(0), dbg::kDbgOk);
  std::u16string program = (project_.Dir() / "spin").u16string();
  ASSERT_EQ(DebugLoadTask(program.c_str(), 0, nullptr, false), dbg::kDbgOk);
  // Break All has to meet two running tasks, so the resumed one and the new one must both show as
  // executing first.
  ASSERT_TRUE(shell_.sink.NextTaskList([](const kdm::TaskList& l) {
    return l.tasks.size() == 2 && l.tasks[0].state == dbg::kTaskExecuting && l.tasks[1].state == dbg::kTaskExecuting;
  })) << "no task list with both tasks running";
  ASSERT_EQ(DebugClient().BreakAllTasks(), dbg::kDbgOk);
  std::vector<std::int32_t> stopped;
  for (int k = 0; k < 2; ++k) {
    kdm::StopRecord s = NextStop();
    stopped.push_back(s.task);
    EXPECT_EQ(s.offset, Mark(kSpinLine)) << "task " << s.task;
  }
  // The two tasks may report their stops in either order.
  std::sort(stopped.begin(), stopped.end());
  EXPECT_EQ(stopped, (std::vector<std::int32_t>{0, 1}));
  EXPECT_FALSE(Value(0, Var(u"i")).empty()) << "the first task ran its loop";
}

TEST_F(EngineTest, BreakStopsATaskInALoopOfCallsOrDeepInItsRecursion) {
  options_.values = {{"NewTasksPaused", 0}};
  Start("deep", kDeep);
  std::vector<std::int32_t> marks;
  for (int line : kDeepLines) marks.push_back(Mark(line));
  // The second round shows that a task resumed after a break can be stopped again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(shell_.sink.NextTaskList(
        [](const kdm::TaskList& l) { return !l.tasks.empty() && l.tasks[0].state == dbg::kTaskExecuting; }))
        << "no task list with the task running";
    ASSERT_EQ(DebugBreakTask(0), dbg::kDbgOk);
    kdm::StopRecord s = NextStop();
    EXPECT_EQ(s.task, 0);
    EXPECT_NE(std::find(marks.begin(), marks.end(), s.offset), marks.end())
        << "stopped at " << s.offset << ", on none of the loop's or the function's lines";
    auto paused = shell_.sink.NextTaskList([](const kdm::TaskList& l) { return l.tasks[0].state == dbg::kTaskPaused; });
    ASSERT_TRUE(paused) << "no task list with the task paused";
    EXPECT_EQ(paused->tasks[0].offset, s.offset + kdm::kPausedOffsetBias) << "the list shows the stop's line";
    ASSERT_EQ(DebugResumeTask(0), dbg::kDbgOk);
  }
}

}  // namespace
}  // namespace dbgtest
