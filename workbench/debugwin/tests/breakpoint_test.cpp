/*
 * Checks how breakpoints describe themselves, what they send to the server and how the list
 * removes them. The fixture writes a small compiled program to a temporary directory and loads its
 * symbols, so lines can be turned into real code offsets. Server calls and margin marks go to
 * recorders, whose counts the tests compare.
 */
#include "debugwin/breakpoint_list.h"

#include <gtest/gtest.h>

#include "debugwin_fixture.h"

namespace {

using namespace dwtest;

// Counts the mark requests without drawing anything, for both showing and hiding.
class NoMarks : public BreakpointMarks {
 public:
  void ShowBreakpointMark(const CBreakpoint&, bool) override { ++shown; }
  int shown = 0;
};

// Answers for no task.
class NoPrograms : public TaskFiles {
 public:
  CKxFile* TaskKxFile(std::int32_t) override { return nullptr; }
};

class BreakpointTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program_.LoadSymbols(dir_.Dir().string())); }
  int OffsetOf(int file, int line) {
    // Stays -1 when the line has no code; the test is then already marked as failed.
    int offset = -1;
    EXPECT_TRUE(program_.File().SourceToOffset(file, line, offset));
    return offset;
  }

  // Order matters here: the directory must exist before the program is written into it, and the
  // list is built on the two recorders above it.
  ProgramDir dir_;
  std::string kx_ = dir_.WriteProgram();
  CPymProg program_{u"loop.kx"};
  OneProgram files_{program_};
  RecordingCalls calls_;
  NoMarks marks_;
  BreakpointList list_{calls_, marks_};
};

TEST_F(BreakpointTest, Texts) {
  // With no symbol file to ask, a line breakpoint falls back to its offset and a variable to its
  // number, as in Var9 with function "?".
  NoPrograms none;
  const int offset = OffsetOf(kInc, 2);
  struct Case {
    CBreakpoint bp;
    TaskFiles* files;
    const char* text;
  } cases[] = {
      {CBreakpoint::Line(4, offset), &files_, "Task   4   inc.ks(2)"},
      {CBreakpoint::Line(4, 0x1234), &files_, "Task   4 Offset 0x1234"},
      {CBreakpoint::Line(4, offset), &none, "Task   4 Offset 0x" },
      {CBreakpoint::VarChange(CWatchVar::Variable(2, kVarN)), &files_, "Task   2 (Func f)   n changed"},
      {CBreakpoint::VarChange(CWatchVar::Variable(2, kVarI)), &files_, "Task   2   i changed"},
      {CBreakpoint::VarChange(CWatchVar::Variable(2, 9)), &none, "Task   2 (Func ?)   Var9 changed"},
  };
  // Only as many characters as the expected text has are compared, so "Offset 0x" matches whatever
  // digits follow.
  for (auto& c : cases) EXPECT_EQ(c.bp.Text(*c.files).substr(0, std::string(c.text).size()), c.text);
}

TEST_F(BreakpointTest, SpecsAndEquality) {
  CBreakpoint line = CBreakpoint::Line(3, 40);
  dbg::BreakpointSpec s = line.Spec();
  EXPECT_EQ(s.type, dbg::kBreakpointTypeLine);
  EXPECT_EQ(s.offset, 40);
  // The field that does not belong to the breakpoint's type goes out as 0.
  EXPECT_EQ(s.var, 0);
  CBreakpoint var = CBreakpoint::VarChange(CWatchVar::Variable(3, kVarName));
  s = var.Spec();
  EXPECT_EQ(s.type, dbg::kBreakpointTypeVar);
  EXPECT_EQ(s.task, 3);
  EXPECT_EQ(s.var, kVarName);
  EXPECT_EQ(s.offset, 0);

  EXPECT_EQ(line, CBreakpoint::Line(3, 40));
  EXPECT_FALSE(line == CBreakpoint::Line(4, 40));
  EXPECT_FALSE(line == CBreakpoint::Line(3, 41));
  EXPECT_EQ(var, CBreakpoint::VarChange(CWatchVar::Variable(3, kVarName)));
  EXPECT_FALSE(var == CBreakpoint::VarChange(CWatchVar::Variable(3, kVarI)));
}

TEST_F(BreakpointTest, RemovingByTaskClearsEachOnTheServer) {
  list_.Add(CBreakpoint::Line(1, OffsetOf(kLoop, 3)));
  list_.Add(CBreakpoint::Line(2, OffsetOf(kLoop, 7)));
  list_.Add(CBreakpoint::VarChange(CWatchVar::Variable(1, kVarI)));
  EXPECT_EQ(marks_.shown, 2) << "only line breakpoints are marked";
  EXPECT_TRUE(list_.Has(CBreakpoint::Line(2, OffsetOf(kLoop, 7))));

  list_.RemoveTask(1);
  // Task 1 had a line and a variable breakpoint, and each is cleared by its own call.
  EXPECT_EQ(calls_.clears.size(), 2u);
  ASSERT_EQ(list_.Entries().size(), 1u);
  EXPECT_EQ(list_.Entries()[0]->Task(), 2);
  EXPECT_FALSE(list_.Remove(CBreakpoint::Line(1, OffsetOf(kLoop, 3))));
  list_.RemoveTask(-1);
  EXPECT_TRUE(list_.Entries().empty());
  // Two clears for task 1 and one for task 2; the Remove that found nothing sent none.
  EXPECT_EQ(calls_.clears.size(), 3u);
}

}  // namespace
