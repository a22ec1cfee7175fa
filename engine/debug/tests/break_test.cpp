// Break and Break All in the debugging build, the engine's parts inside the
// test process: a running task stops within a bounded number of passes
// wherever it spins (a loop on one line that jumps back past its only line
// mark, one the optimised engine runs as one, a loop whose body calls, a
// recursion), at the line of the place it stopped, and runs on when resumed.
// With two tasks the engine takes one step of each in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugwire/dbg_types.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine_fixture.h"
#include "kx/kxfile.h"
#include "task_control.h"

namespace {

using dbgengine::DebugOf;

// Each program spins with i growing; a pause stops it on one of 'lines'
// (1-based): the loop's, or a called function's.
struct Spin {
  const char* name;
  const char* source;
  std::vector<int> lines;
};

constexpr const char* kHead = "dec\n  var i : 12, n : 12, s : 12;\nenddec\nprogram\n  n = 2000000000;\n";

const Spin kSpins[] = {
    {"oneline", "  for (i = 0; i < n; i++) endfor\nendprogram\n", {6}},
    {"asone", "  for (i = 0; i < n; i++) s = s + i % 7; endfor\nendprogram\n", {6}},
    {"whiles", "  while (i < n) i = i + 1; endwhile\nendprogram\n", {6}},
    {"calls",
     "  for (i = 0; i < n; i++) s = s + twice(i) % 5; endfor\nendprogram\nfunc twice(k)\n  return k + k;\nendfunc\n",
     {6, 9, 10}},
    {"deep",
     "  for (i = 0; i < n; i++) deep(200); endfor\nendprogram\nfunc deep(k)\n  if (k > 0) deep(k - 1); endif\nendfunc\n",
     {6, 9, 10}},
};

// Passes of 16 steps each a task may take to show what is waited for.
constexpr int kPassLimit = 20000;
// A lone task asked to pause stops within this many steps (a few rounds of
// its loop, a few calls) of a stretch that could run far more.
constexpr std::uint32_t kStepsToPause = 64, kStretch = 5000;

class BreakTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new RunDir;
    start_engine_in_process(*dir_, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=16\n[KLC]\nStackDepth=1000\n");
  }

  void TearDown() override {
    for (TaskContext* t : tasks_)
      if (t->state != TaskState::Stop) StopTask(t, nullptr);
    g_cur_task = nullptr;
    g_cur_task_nr = -1;
  }

  // A task of the program, running (not held before its first line).
  TaskContext* Start(const Spin& s) {
    LoadedProgram* p = load_in_process(*dir_, s.name, std::string(kHead) + s.source);
    if (!p) return nullptr;
    CKxFile kx;
    EXPECT_TRUE(kx.Open(dir_->path(std::string(s.name) + ".kx")) && kx.LoadSymbolTable()) << kx.GetLastErrorText();
    marks_.clear();
    for (const kx::LineMark& m : kx.LineMarks())
      for (int line : s.lines)
        if (m.line == static_cast<std::uint32_t>(line)) marks_.push_back(m.offset);
    dbgengine::HoldNextTask(0);
    TaskContext* t = nullptr;
    EXPECT_EQ(MakeTask(p, &t, -1), 0);
    if (t) tasks_.push_back(t);
    return t;
  }

  static std::int64_t Counter(TaskContext* t) { return text_to_int(var_text(t, 0).c_str()); }

  // Passes until 'done'; false when the limit came first.
  template <class Done>
  static bool RunUntil(Done done) {
    for (int pass = 0; pass < kPassLimit; ++pass) {
      if (done()) return true;
      schedule_passes(16);
    }
    return done();
  }

  // Runs until t's counter has moved past 'from'.
  static bool RunsOn(TaskContext* t, std::int64_t from) {
    return RunUntil([t, from] { return t->state == TaskState::Exec && Counter(t) > from; });
  }

  // Whether t stopped at one of the lines it spins on.
  ::testing::AssertionResult AtASpinLine(TaskContext* t) const {
    const std::uint32_t mark = DebugOf(t->number)->mark;
    for (std::uint32_t m : marks_)
      if (m == mark) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "stopped at the line mark at " << mark << ", on none of its lines (";
    for (std::uint32_t m : marks_) failure << " " << m;
    return failure << " )";
  }

  static RunDir* dir_;
  std::vector<TaskContext*> tasks_;
  std::vector<std::uint32_t> marks_;  // of the lines it spins on
};

RunDir* BreakTest::dir_ = nullptr;

TEST_F(BreakTest, ARunningTaskStopsAtTheLineItSpinsOnAndRunsOnWhenResumed) {
  for (const Spin& s : kSpins) {
    SCOPED_TRACE(s.name);
    TaskContext* t = Start(s);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunsOn(t, 0)) << "the task running";
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(dbgengine::Pause(t->number), dbg::kDbgOk);
      const std::uint32_t ran = schedule_passes(1, kStretch);
      ASSERT_EQ(t->state, TaskState::Break) << "the pause, round " << round;
      EXPECT_LT(ran, kStepsToPause) << "the steps run before the pause";
      EXPECT_TRUE(DebugOf(t->number)->paused);
      EXPECT_TRUE(AtASpinLine(t));
      EXPECT_EQ(dbgengine::StateOf(t->number), dbg::kTaskPaused);
      const std::int64_t at = Counter(t);
      schedule_passes(16);
      EXPECT_EQ(Counter(t), at) << "a paused task takes no step";
      ASSERT_EQ(dbgengine::Resume(t->number, dbgengine::RunMode::Run), dbg::kDbgOk);
      ASSERT_TRUE(RunsOn(t, at)) << "the task running on after the resume";
    }
    // The next program runs alone.
    StopTask(t, nullptr);
  }
}

TEST_F(BreakTest, TwoTasksStepByStepStopOneAtATimeAndAllTogether) {
  TaskContext* a = Start(kSpins[0]);
  TaskContext* b = Start(kSpins[0]);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(RunsOn(a, 0) && RunsOn(b, 0)) << "both tasks running";
  ASSERT_EQ(dbgengine::Pause(a->number), dbg::kDbgOk);
  ASSERT_TRUE(RunUntil([a] { return a->state == TaskState::Break; })) << "the pause of the first task";
  EXPECT_TRUE(AtASpinLine(a));
  ASSERT_TRUE(RunsOn(b, Counter(b))) << "the second task running on";

  ASSERT_EQ(dbgengine::Resume(a->number, dbgengine::RunMode::Run), dbg::kDbgOk);
  ASSERT_EQ(dbgengine::PauseAll(), dbg::kDbgOk);
  ASSERT_TRUE(RunUntil([a, b] { return a->state == TaskState::Break && b->state == TaskState::Break; }))
      << "the pause of both tasks";
  EXPECT_TRUE(AtASpinLine(a));
  EXPECT_TRUE(AtASpinLine(b));
}

}  // namespace
