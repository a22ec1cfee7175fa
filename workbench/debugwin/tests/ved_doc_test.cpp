/*
 * Tests the document behind a source window: its cursor mark, breakpoints and current statement.
 * The line marks come from the program's symbols, so a toggled line becomes an offset that
 * BreakpointList sends through RecordingCalls. The list reports back through BreakpointMarks,
 * which here flags the line in the one open document.
 */
#include "debugwin/ved_doc.h"

#include <gtest/gtest.h>

#include "debugwin_fixture.h"

namespace {

using namespace dwtest;

// Line marks drawn in one open window of task 1 (as the Tasks window does).
class OneWindowMarks : public BreakpointMarks {
 public:
  // Does nothing when no window is open, when the breakpoint has no source position or when it
  // lies in another file. Source lines count from 1 and the array from 0, hence the minus one. The
  // pointer kept is to the caller's breakpoint and is dropped when the mark goes off.
  void ShowBreakpointMark(const CBreakpoint& bp, bool on) override {
    int file = 0, line = 0;
    if (!doc || !bp.GetSourcePos(*files, file, line) || file != doc->FileNumber()) return;
    CLineInfo& info = doc->GetLineInfo(static_cast<std::size_t>(line - 1));
    info.hasBreakpoint = on;
    info.breakpoint = on ? &bp : nullptr;
  }
  CVedDoc* doc = nullptr;
  TaskFiles* files = nullptr;
};

class VedDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.LoadSymbols(dir_.Dir().string())) << program_.ErrorText();
    task_.number = 1;
    task_.program = &program_;
    task_.SetState(dbg::kTaskPaused);
    // Fourteen lines reach past the last line mark, on 13.
    doc_.SetLines(std::vector<std::u16string>(14, u"x = x + 1"));
    doc_.Bind(task_, u"loop.ks");
    marks_.doc = &doc_;
    marks_.files = &files_;
  }

  ProgramDir dir_;
  // Writes the program while the members are built, so the file is there when SetUp loads its
  // symbols.
  std::string kx_ = dir_.WriteProgram();
  CPymProg program_{u"loop.kx"};
  CDebugTask task_;
  CVedDoc doc_{program_, kLoop};
  OneProgram files_{program_};
  RecordingCalls calls_;
  OneWindowMarks marks_;
  BreakpointList list_{calls_, marks_};
};

TEST_F(VedDocTest, CursorMarkGoesToTheNearestMarkedLine) {
  // A caret above the first mark goes to 3 and one below the last to 13; 5 lies two lines from
  // both 3 and 7 and goes to 3.
  const struct {
    int caret, mark;
  } cases[] = {{5, 3}, {1, 3}, {9, 7}, {3, 3}, {7, 7}, {12, 12}, {20, 13}};
  for (auto c : cases) {
    doc_.SetCursorMark(c.caret);
    EXPECT_TRUE(doc_.CursorMarkValid());
    EXPECT_EQ(doc_.CursorMarkLine(), c.mark) << "caret on " << c.caret;
    int flagged = 0;
    for (std::size_t i = 0; i < doc_.LineCount(); ++i) flagged += doc_.GetLineInfo(i).cursorMark;
    EXPECT_EQ(flagged, 1) << "one cursor mark at a time";
  }
}

TEST_F(VedDocTest, TitleNamesFileAndTask) { EXPECT_EQ(doc_.Title(), u"loop.ks [1]"); }

TEST_F(VedDocTest, TogglingTwiceSetsThenClearsOnTheServer) {
  doc_.SetCursorMark(12);
  doc_.ToggleBreakpoint(list_);
  ASSERT_EQ(calls_.sets.size(), 1u);
  EXPECT_EQ(calls_.sets[0].type, dbg::kBreakpointTypeLine);
  EXPECT_EQ(calls_.sets[0].task, 1);
  EXPECT_TRUE(doc_.GetLineInfo(11).hasBreakpoint);
  doc_.ToggleBreakpoint(list_);
  EXPECT_EQ(calls_.sets.size(), 1u);
  ASSERT_EQ(calls_.clears.size(), 1u);
  EXPECT_EQ(calls_.clears[0].offset, calls_.sets[0].offset);
  EXPECT_FALSE(doc_.GetLineInfo(11).hasBreakpoint);
  EXPECT_TRUE(list_.Entries().empty());
}

TEST_F(VedDocTest, WindowOpenedLaterShowsAndResendsBreakpoints) {
  doc_.SetCursorMark(7);
  doc_.ToggleBreakpoint(list_);
  int offset = 0;
  ASSERT_TRUE(program_.File().SourceToOffset(kLoop, 12, offset));
  task_.stopOffset = offset;
  marks_.doc = nullptr;  // the later window was not open when the breakpoint came

  CVedDoc later(program_, kLoop);
  later.SetLines(std::vector<std::u16string>(14, u"x"));
  later.Bind(task_, u"loop.ks");
  later.ApplyBreakpoints(list_, files_);
  EXPECT_TRUE(later.GetLineInfo(6).hasBreakpoint);
  EXPECT_NE(later.GetLineInfo(6).breakpoint, nullptr);
  EXPECT_TRUE(later.GetLineInfo(11).currentStatement);
  EXPECT_EQ(calls_.sets.size(), 2u) << "sent again on opening";
}

TEST_F(VedDocTest, ProgramWithoutSymbolsHasNoMarks) {
  CPymProg missing(u"nowhere");
  EXPECT_FALSE(missing.LoadSymbols(dir_.Dir().string()));
  EXPECT_EQ(missing.ErrorText(), "Nowhere.kx: File not found");
  EXPECT_EQ(missing.SourceFileText(0), u"(No symbols)");
  EXPECT_EQ(missing.CompileDirText(), u"(Dir==NULL)");
  CVedDoc doc(missing, 0);
  doc.Bind(task_, u"x.ks");
  // Without symbols there is no marked line to go to, so the mark stays invalid and the toggle
  // sends nothing.
  doc.SetCursorMark(3);
  EXPECT_FALSE(doc.CursorMarkValid());
  doc.ToggleBreakpoint(list_);
  EXPECT_TRUE(calls_.sets.empty());
}

TEST_F(VedDocTest, AProgramNamesItsSourcesAndItsFolderForDisplay) {
  EXPECT_EQ(program_.SourceFileText(0), u"loop.ks");
  EXPECT_EQ(program_.SourceFileText(99), u"(Error)") << "a number the symbol table does not hold";
  EXPECT_EQ(program_.CompileDirText(), program_.File().GetCurrDir());
  EXPECT_NE(program_.CompileDirText(), u"(Dir==NULL)");
}

TEST_F(VedDocTest, LineArrayGrowsOnDemand) {
  // Index 40 lies past the 14 lines set, and asking for it extends the array to 41 entries.
  doc_.GetLineInfo(40).currentStatement = true;
  EXPECT_EQ(doc_.LineCount(), 41u);
}

}  // namespace
