// The debugger's task list in the main window: snapshots, queries, the
// Current Task bar's entries and the task commands.
#include <gtest/gtest.h>

#include "wbtasks/debug_task_list.h"
#include "wbtasks/task_commands.h"

namespace {

using wb::CDebugTaskList;

// An entry holds the index of its program in 'programs', its state and its offset. The position in
// 'tasks' is the task's number.
kdm::TaskList Snapshot(std::vector<std::u16string> programs, std::vector<kdm::TaskEntry> tasks) {
  return {std::move(programs), std::move(tasks)};
}

// The block as the debugger's reader hands it over: the message body.
std::vector<std::uint8_t> Block(const kdm::TaskList& list) {
  std::vector<std::uint8_t> message = kdm::BuildTaskList(list);
  // OnTaskListBlock expects the body alone, so the header is cut off.
  return {message.begin() + kdm::kHeaderBytes, message.end()};
}

// Stands in for the connection to the debugged program. Each call is recorded even when 'answer'
// is false, so a test can tell a call that failed from one that was never made.
class Caller : public wb::TaskCaller {
 public:
  bool CallTask(wb::TaskCall call, int task) override {
    calls.emplace_back(call, task);
    return answer;
  }
  void LostCommunication(const std::string& text) override { lost = text; }
  std::vector<std::pair<wb::TaskCall, int>> calls;
  bool answer = true;
  std::string lost;
};

class TaskList : public testing::Test {
 protected:
  // A fatal failure here keeps the test's body from running on a list that was not filled.
  void SetUp() override {
    // Two programs, three tasks: running, paused at the mark before 105, stopped.
    ASSERT_TRUE(list.OnTaskListBlock(
        Block(Snapshot({u"/p/main.kx", u"/p/util.kx"}, {{0, wb::kTaskExecuting, 0}, {1, wb::kTaskPaused, 105},
                                                       {0, wb::kTaskStopped, 0}}))));
  }
  CDebugTaskList list;
};

TEST_F(TaskList, ASnapshotGivesTheTasksTheirProgramsAndStopOffsets) {
  EXPECT_EQ(list.programCount(), 2u);
  EXPECT_EQ(list.taskCount(), 3u);
  // The snapshot reports 105 and the list keeps the mark before it, 5 lower. A task that is not
  // paused has -1.
  EXPECT_EQ(list.GetDebugTask(1)->stopOffset, 100);
  EXPECT_EQ(list.GetDebugTask(0)->stopOffset, -1);
  EXPECT_TRUE(list.IsTaskAtBreak(1));
  EXPECT_EQ(list.GetDebugTaskName(1), "/p/util.kx");
  // The entry of the stopped task names program 0, yet the list gives it no program, and its name
  // reads like that of a number out of range.
  EXPECT_EQ(list.GetDebugTask(2)->program, nullptr);
  EXPECT_EQ(list.GetDebugTaskName(2), "?");
  EXPECT_EQ(list.GetDebugTaskName(9), "?");
  EXPECT_EQ(list.GetDebugTaskState(9), wb::kTaskNone);
  // A program that cannot be read stays listed, without its file.
  EXPECT_EQ(list.GetDebugTaskKxFile(0), nullptr);
}

TEST_F(TaskList, StoppedTasksAreNotInTheCurrentTaskBar) {
  std::vector<wb::TaskBarEntry> bar = list.BarEntries();
  // Three tasks, one of them stopped, leave two entries. Each carries its own task number, so its
  // place in the bar need not be relied on.
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].text, "  0   /p/main.kx");
  EXPECT_EQ(bar[1].task, 1);
}

TEST_F(TaskList, ProgramPathsDifferingInCaseShareOneRecord) {
  // Kept to show that the next snapshot uses the same record again, not an equal new one.
  wb::CPymProg* before = list.FindProgram("/p/main.kx");
  list.Apply(Snapshot({u"/P/MAIN.KX"}, {{0, wb::kTaskExecuting, 0}}));
  // Programs stay although the new snapshot names just one, while the tasks are replaced: three
  // become one.
  EXPECT_EQ(list.programCount(), 2u);
  EXPECT_EQ(list.GetDebugTask(0)->program, before);
  EXPECT_EQ(list.taskCount(), 1u);
}

TEST_F(TaskList, ABlockWhoseCountsPassItsLengthIsDroppedAndTheListKept) {
  std::vector<std::uint8_t> block = Block(Snapshot({u"/p/other.kx"}, {{0, wb::kTaskExecuting, 0}}));
  block[2] = 40;  // forty tasks in a block that holds one
  EXPECT_FALSE(list.OnTaskListBlock(block));
  // Here the block is cut after three bytes, so it ends before its contents do.
  EXPECT_FALSE(list.OnTaskListBlock(std::span<const std::uint8_t>(block.data(), 3)));
  EXPECT_EQ(list.taskCount(), 3u);
  EXPECT_EQ(list.programCount(), 2u);
  // A refused block leaves no trace, not even the program it named.
  EXPECT_EQ(list.FindProgram("/p/other.kx"), nullptr);
}

TEST_F(TaskList, CommandsFollowTheCurrentTasksState) {
  struct Case {
    int state;
    bool pause, resume, step, kill;
  };
  // While a task steps into a function it can only be killed; when stepping out or to the next
  // line it can also be paused.
  const Case cases[] = {
      {wb::kTaskExecuting, true, false, false, true},   {wb::kTaskPaused, false, true, true, true},
      {wb::kTaskSteppingInto, false, false, false, true}, {wb::kTaskSteppingOut, true, false, false, true},
      {wb::kTaskSteppingNext, true, false, false, true},
  };
  list.SelectDebugTask(0);
  for (const Case& c : cases) {
    // Set directly in the record, so no stop is reported and Step Out has to stay off in each of
    // these states.
    list.GetDebugTask(0)->state = c.state;
    EXPECT_EQ(wb::TaskCommandEnabled(wb::kCmdPause, list), c.pause) << c.state;
    EXPECT_EQ(wb::TaskCommandEnabled(wb::kCmdResume, list), c.resume) << c.state;
    EXPECT_EQ(wb::TaskCommandEnabled(wb::kCmdStepNext, list), c.step) << c.state;
    EXPECT_EQ(wb::TaskCommandEnabled(wb::kCmdKillTask, list), c.kill) << c.state;
    EXPECT_FALSE(wb::TaskCommandEnabled(wb::kCmdStepOut, list)) << c.state;
  }
  // Step Out follows the stops: inside a function, then in the body.
  list.OnTaskStopped(0, 40, true);
  EXPECT_TRUE(wb::TaskCommandEnabled(wb::kCmdStepOut, list));
  list.OnTaskStopped(0, 60, false);
  EXPECT_FALSE(wb::TaskCommandEnabled(wb::kCmdStepOut, list));
  // Without a readable program there is nothing to inspect.
  EXPECT_FALSE(wb::TaskCommandEnabled(wb::kCmdInspectVariable, list));
}

TEST_F(TaskList, ResumingClearsTheStopLineMarkAndAFailedCallEndsTheRun) {
  std::vector<int> cleared;
  // Receives the offset at which the mark stood, which is 100 here and not the reported 105.
  list.onStopMarkCleared = [&](const wb::CDebugTask&, int offset) { cleared.push_back(offset); };
  list.SelectDebugTask(1);
  Caller caller;
  EXPECT_TRUE(wb::RunTaskCommand(wb::kCmdResume, list, caller));
  EXPECT_EQ(cleared, std::vector<int>{100});
  EXPECT_EQ(list.GetDebugTask(1)->state, wb::kTaskExecuting);
  // The handler was given the offset before it was reset, as the check above shows.
  EXPECT_EQ(list.GetDebugTask(1)->stopOffset, -1);
  ASSERT_EQ(caller.calls.size(), 1u);
  EXPECT_EQ(caller.calls[0].first, wb::TaskCall::Resume);

  // Pause is offered, since the task is running again, so the call is made and its failure is what
  // gets reported.
  caller.answer = false;
  EXPECT_FALSE(wb::RunTaskCommand(wb::kCmdPause, list, caller));
  EXPECT_EQ(caller.lost, wb::kLostCommunication);
  EXPECT_EQ(list.GetDebugTask(1)->state, wb::kTaskExecuting) << "the call failed: the state it had";
  // Pause is not offered while the task steps in; nothing is called.
  list.SetTaskState(1, wb::kTaskSteppingInto);
  EXPECT_FALSE(wb::RunTaskCommand(wb::kCmdPause, list, caller));
  // Resume and the failed Pause make two; the Pause refused for its state did not reach the
  // caller.
  EXPECT_EQ(caller.calls.size(), 2u);
}

TEST_F(TaskList, AStepOutLastsWhileTheTaskStaysWhereItStopped) {
  list.OnTaskStopped(1, 100, true);
  // A reported stop also makes its task the current one, which the command checks below depend on.
  EXPECT_EQ(list.current(), 1);
  ASSERT_TRUE(wb::TaskCommandEnabled(wb::kCmdStepOut, list));
  // A snapshot of the same stop keeps it; one of another stop does not.
  const kdm::TaskList same = Snapshot({u"/p/main.kx"}, {{0, wb::kTaskExecuting, 0}, {0, wb::kTaskPaused, 105}});
  list.Apply(same);
  EXPECT_TRUE(wb::TaskCommandEnabled(wb::kCmdStepOut, list));
  list.Apply(Snapshot({u"/p/main.kx"}, {{0, wb::kTaskExecuting, 0}, {0, wb::kTaskPaused, 125}}));
  EXPECT_FALSE(wb::TaskCommandEnabled(wb::kCmdStepOut, list));
  list.OnTaskStopped(1, 100, true);
  Caller caller;
  EXPECT_TRUE(wb::RunTaskCommand(wb::kCmdStepOut, list, caller));
  EXPECT_FALSE(list.GetDebugTask(1)->hasCaller) << "running again";
  // The snapshot alone does not bring Step Out back, even at the same offset: the command cleared
  // the caller, and it takes a new OnTaskStopped to set it.
  list.Apply(same);
  EXPECT_FALSE(wb::TaskCommandEnabled(wb::kCmdStepOut, list));
}

TEST_F(TaskList, SelectingFromInsideASelectionIsIgnored) {
  std::vector<int> selected;
  list.onSelect = [&](int task) {
    selected.push_back(task);
    // If this inner call took effect, task 2 would become current and the handler would be entered
    // again.
    list.SelectDebugTask(2);
  };
  list.SelectDebugTask(1);
  // -1 names no task: the selection stays and the handler is not called.
  list.SelectDebugTask(-1);
  EXPECT_EQ(selected, std::vector<int>{1});
  EXPECT_EQ(list.current(), 1);
}

}  // namespace
