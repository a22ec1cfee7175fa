/*
 * Feeds task lists to DebugRun and checks what they do to the task tree and the task bar. A list
 * holds program names and one entry per task, whose position is the task number. Items are
 * inserted, moved or removed to follow the list, and the listener hears of it. Several tests apply
 * two lists in a row and look at what the second one changed.
 */
#include "debugwin/debug_run.h"

#include <gtest/gtest.h>

#include "debugwin/task_pictures.h"
#include "debugwin_fixture.h"

namespace {

using namespace dwtest;

class RecordingListener : public TaskTreeListener {
 public:
  void ItemInserted(CTaskTreeItem&) override { ++inserted; }
  void ItemRemoving(CTaskTreeItem&) override { ++removed; }
  void ForgetTask(CDebugTask& task) override { forgotten.push_back(task.number); }
  int inserted = 0, removed = 0;
  std::vector<int> forgotten;
};

// The program is an index into the list's program names, or -1 for a task that has none.
kdm::TaskEntry Entry(std::int16_t program, std::int32_t state, std::int32_t offset = 0) {
  return {program, state, offset};
}

class TaskTreeTest : public ::testing::Test {
 protected:
  void Apply(std::vector<std::u16string> programs, std::vector<kdm::TaskEntry> tasks) {
    run_.ApplyTaskList({std::move(programs), std::move(tasks)}, tree_, bar_);
  }
  std::u16string Parent(int task) {
    CTaskTreeItem* item = tree_.TaskItem(task);
    return item ? item->parent->text : u"";
  }

  // Members are built in this order: loop_ writes the program into dir_, and tree_ is given
  // listener_, so dir_ and listener_ must come earlier.
  ProgramDir dir_;
  std::u16string loop_ = [this] {
    std::string p = dir_.WriteProgram();
    return std::u16string(p.begin(), p.end());
  }();
  RecordingListener listener_;
  TaskTree tree_{listener_};
  TaskBar bar_;
  DebugRun run_;
};

TEST_F(TaskTreeTest, TaskItemsCarryTheProgramsSourceFiles) {
  Apply({loop_}, {Entry(0, dbg::kTaskPaused, 105)});
  CTaskTreeItem* task = tree_.TaskItem(0);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->text, u"Task   0");
  EXPECT_EQ(task->picture, kPicTaskPaused);
  EXPECT_EQ(task->parent->picture, kPicProgramClosed);
  ASSERT_EQ(task->children.size(), 2u);
  EXPECT_EQ(task->children[0]->text, u"inc.ks") << "sorted by name";
  EXPECT_EQ(task->children[1]->text, u"loop.ks");
  // The entry gave 105; the task keeps 100 as its stop offset.
  EXPECT_EQ(run_.Task(0)->stopOffset, 100);
  EXPECT_NE(tree_.SourceItem(0, kLoop), nullptr);
}

TEST_F(TaskTreeTest, UnchangedTasksKeepTheirItems) {
  Apply({u"A"}, {Entry(0, dbg::kTaskExecuting), Entry(0, dbg::kTaskExecuting)});
  CTaskTreeItem* first = tree_.TaskItem(0);
  // Counted after the first list, so the check below sees only insertions made by the second.
  int inserted = listener_.inserted;
  Apply({u"A"}, {Entry(0, dbg::kTaskPaused, 5), Entry(0, dbg::kTaskExecuting)});
  EXPECT_EQ(tree_.TaskItem(0), first);
  EXPECT_EQ(listener_.inserted, inserted);
  EXPECT_EQ(listener_.removed, 0);
  EXPECT_EQ(first->picture, kPicTaskPaused);
  ASSERT_EQ(tree_.Root().children.size(), 1u);
  EXPECT_EQ(tree_.Root().children[0]->picture, kPicProgramNoSymbols);
}

TEST_F(TaskTreeTest, ExpandingShowsOpenPicturesAndCollapsesWhatIsBelow) {
  Apply({loop_}, {Entry(0, dbg::kTaskExecuting)});
  CTaskTreeItem& program = *tree_.Root().children[0];
  // The program is expanded first so that expanding the root has something to collapse.
  tree_.SetExpanded(program, true);
  EXPECT_EQ(program.picture, kPicProgramOpen);
  tree_.SetExpanded(tree_.Root(), true);
  EXPECT_EQ(tree_.Root().picture, kPicRootOpen);
  EXPECT_FALSE(program.expanded) << "items below are collapsed first";
  EXPECT_EQ(program.picture, kPicProgramClosed);
}

TEST_F(TaskTreeTest, StoppedTaskLeavesTreeAndBar) {
  Apply({u"A"}, {Entry(0, dbg::kTaskExecuting), Entry(0, dbg::kTaskExecuting)});
  ASSERT_EQ(bar_.Entries().size(), 2u);
  // Task 1 keeps its place in the list, but its stopped state and program -1 take it out of tree
  // and bar.
  Apply({u"A"}, {Entry(0, dbg::kTaskExecuting), Entry(-1, dbg::kTaskStopped)});
  EXPECT_EQ(tree_.TaskItem(1), nullptr);
  ASSERT_EQ(bar_.Entries().size(), 1u);
  EXPECT_EQ(bar_.Entries()[0].task, 0);
  EXPECT_EQ(listener_.forgotten, std::vector<int>{1});
}

TEST_F(TaskTreeTest, TaskMovingToAnotherProgramMovesItsItem) {
  std::vector<kdm::TaskEntry> tasks(4, Entry(0, dbg::kTaskExecuting));
  Apply({u"A", u"B"}, tasks);
  EXPECT_EQ(Parent(3), u"A");
  // Only the last entry changes, so task 3 alone is forgotten and task 2 keeps its parent.
  tasks[3] = Entry(1, dbg::kTaskExecuting);
  Apply({u"A", u"B"}, tasks);
  EXPECT_EQ(Parent(3), u"B");
  EXPECT_EQ(listener_.forgotten, std::vector<int>{3}) << "its windows, watches and breakpoints go";
  EXPECT_EQ(Parent(2), u"A");
}

TEST_F(TaskTreeTest, ProgramNamesAreMatchedWithoutCaseAndLongOnesRefused) {
  // Both spellings give one item, shown with a capital first letter and the rest small.
  Apply({u"prog", u"PROG"}, {});
  EXPECT_EQ(tree_.Root().children.size(), 1u);
  EXPECT_EQ(tree_.Root().children[0]->text, u"Prog");
  CPymProg longName(std::u16string(300, u'x'));
  EXPECT_EQ(tree_.InsertProgram(longName), nullptr);
  EXPECT_EQ(tree_.Root().children.size(), 1u);
}

TEST_F(TaskTreeTest, TaskBarChoosesTheNearestTask) {
  std::vector<kdm::TaskEntry> tasks(10, Entry(-1, dbg::kTaskNone));
  tasks[5] = tasks[9] = Entry(0, dbg::kTaskExecuting);
  Apply({u"A"}, tasks);
  // Only tasks 5 and 9 are listed. 7 is two away from both and goes to the lower, and 8 is nearer
  // to 9. Text that is no number ends on 5 here.
  const struct {
    const char16_t* typed;
    int chosen;
  } cases[] = {{u"7", 5}, {u"8", 9}, {u"9", 9}, {u"0", 5}, {u"x", 5}};
  for (auto c : cases) {
    bar_.ChooseTyped(c.typed);
    EXPECT_EQ(bar_.Current(), c.chosen) << "typed " << std::string(c.typed, c.typed + 1);
  }
  EXPECT_EQ(bar_.Entries()[0].text, u"  5   A");
}

TEST_F(TaskTreeTest, TaskBarAddsAnUnlistedTask) {
  Apply({u"A"}, {Entry(0, dbg::kTaskExecuting)});
  bar_.SelectTask(4);
  EXPECT_EQ(bar_.Current(), 4);
  ASSERT_EQ(bar_.Entries().size(), 2u);
  EXPECT_EQ(bar_.Entries()[1].text, u"  4   ???");
}

}  // namespace
