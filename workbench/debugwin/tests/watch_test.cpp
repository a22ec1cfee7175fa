/*
 * Tests the watch list, the rows shown from it and the model behind the Inspect dialog. Watches
 * are kept by task and number; names come from the program's symbol table and values from
 * RecordingCalls, which fails for a variable without a prepared value. InspectModel works on the
 * same watch list and on a breakpoint list, so its tests call its commands and then look at those
 * lists. Open comes before names, range or buttons are read.
 */
#include "debugwin/inspect_range.h"
#include "debugwin/watch_list.h"

#include <gtest/gtest.h>

#include "debugwin_fixture.h"

namespace {

using namespace dwtest;

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program_.LoadSymbols(dir_.Dir().string())); }

  // The folder comes first because kx_ writes the program into it, and SetUp then loads that file.
  ProgramDir dir_;
  std::string kx_ = dir_.WriteProgram();
  CPymProg program_{u"loop.kx"};
  OneProgram files_{program_};
  RecordingCalls calls_;
  WatchList list_;
};

TEST_F(WatchTest, WatchingTwiceKeepsOneEntry) {
  list_.Add(CWatchVar::Variable(1, kVarI));
  list_.Add(CWatchVar::Variable(1, kVarI));
  list_.Add(CWatchVar::Variable(2, kVarI));
  EXPECT_EQ(list_.Entries().size(), 2u);
  EXPECT_EQ(list_.Entries()[0]->Task(), 2) << "newest first";
  list_.RemoveTask(1);
  EXPECT_EQ(list_.Entries().size(), 1u);
  EXPECT_FALSE(list_.Remove(CWatchVar::Variable(1, kVarI)));
}

TEST_F(WatchTest, WholeArrayRangeIsLimitedToItsBounds) {
  // The last argument adds the range when true and removes it when false. 0 to 255 is cut to the
  // array's 1 to 10, giving ten entries; removing 3 and 4 later leaves eight.
  WatchRange(list_, files_, 1, kArr, {0, 255}, true);
  ASSERT_EQ(list_.Entries().size(), 10u);
  EXPECT_TRUE(list_.Has(CWatchVar::Element(1, kArr, 1)));
  EXPECT_TRUE(list_.Has(CWatchVar::Element(1, kArr, 10)));
  EXPECT_FALSE(list_.Has(CWatchVar::Element(1, kArr, 0)));
  // A range given backwards is swapped, 9 to 2 becoming 2 to 9.
  ElementRange reversed{9, 2};
  ASSERT_TRUE(ClampRange(files_, 1, kArr, reversed));
  EXPECT_EQ(reversed.first, 2);
  EXPECT_EQ(reversed.last, 9);
  WatchRange(list_, files_, 1, kArr, {3, 4}, false);
  EXPECT_EQ(list_.Entries().size(), 8u);
}

TEST_F(WatchTest, NamesFromTheSymbolTableOrNumbers) {
  // Without a symbol table the names are made from the numbers and the function is a question
  // mark.
  struct NoFile : TaskFiles {
    CKxFile* TaskKxFile(std::int32_t) override { return nullptr; }
  } none;
  struct Case {
    CWatchVar var;
    TaskFiles* files;
    const char16_t *name, *func;
  } cases[] = {
      {CWatchVar::Variable(1, kVarI), &files_, u"i", u"program"},
      {CWatchVar::Variable(1, kVarN), &files_, u"n", u"f"},
      {CWatchVar::Element(1, kArr, 7), &files_, u"arr[  7]", u"program"},
      {CWatchVar::Variable(1, 5), &none, u"Var5", u"?"},
      {CWatchVar::Element(1, 2, 3), &none, u"Array2[3]", u"?"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.var.GetName(*c.files), c.name);
    EXPECT_EQ(c.var.GetFunctionName(*c.files), c.func);
  }
}

TEST_F(WatchTest, RowsFetchEachValueOnceAndSortByColumn) {
  // The variable n has no value here, so its fetch fails with 901 and its row shows the error
  // text. That fetch still counts among the three calls.
  calls_.values = {{kVarI, u"3"}, {kVarName, u"abc"}};
  list_.Add(CWatchVar::Variable(1, kVarName));
  list_.Add(CWatchVar::Variable(1, kVarI));
  list_.Add(CWatchVar::Variable(2, kVarN));
  WatchRows rows;
  rows.Fill(list_, files_, calls_);
  EXPECT_EQ(calls_.valueCalls, 3);
  ASSERT_EQ(rows.Rows().size(), 3u);
  EXPECT_EQ(rows.Rows()[0].name, u"i");
  EXPECT_EQ(rows.Rows()[0].task, u"001");
  EXPECT_EQ(rows.Rows()[1].value, u"(Error 901 getting value)");

  rows.SortBy(WatchColumn::Value);  // first click on Value: descending
  EXPECT_EQ(rows.Rows()[0].value, u"abc");
  // A second click on the column turns the order round; the error text comes first because its
  // bracket sorts before digits and letters.
  rows.SortBy(WatchColumn::Value);
  EXPECT_EQ(rows.Rows()[0].value, u"(Error 901 getting value)");
  rows.SortBy(WatchColumn::Task);
  EXPECT_EQ(rows.Rows()[2].taskNumber, 2);
  EXPECT_EQ(calls_.valueCalls, 3) << "sorting asks the server nothing";
}

}  // namespace

#include "debugwin/inspect_model.h"

namespace {

using namespace dwtest;

// Adds an inspect model for task 1. The order of the members matters: marks_ is handed to
// breakpoints_, and that to model_.
class InspectTest : public WatchTest {
 protected:
  struct NoMarks : BreakpointMarks {
    void ShowBreakpointMark(const CBreakpoint&, bool) override {}
  } marks_;
  BreakpointList breakpoints_{calls_, marks_};
  InspectModel model_{1, files_, list_, breakpoints_, calls_};
};

std::vector<std::u16string> NamesOf(const InspectModel& m) {
  std::vector<std::u16string> out;
  for (const InspectName& n : m.Names()) out.push_back(n.name);
  return out;
}

TEST_F(InspectTest, NamesByScopeFunctionAndType) {
  ASSERT_TRUE(model_.Open(u"f"));
  EXPECT_EQ(model_.Functions(), (std::vector<std::u16string>{u"f", u"program"}));
  EXPECT_EQ(NamesOf(model_), std::vector<std::u16string>{u"n"});
  model_.SetScope(InspectScope::Task);
  // The names are rebuilt here after the change of scope, as they are below after the change of
  // type.
  model_.FillNames();
  EXPECT_EQ(model_.function, u"program") << "the task's scope is the program body";
  EXPECT_EQ(NamesOf(model_), (std::vector<std::u16string>{u"i", u"name"}));
  EXPECT_FALSE(model_.ElementsEnabled());
  model_.type = InspectType::Array;
  model_.FillNames();
  EXPECT_EQ(NamesOf(model_), std::vector<std::u16string>{u"arr"});
  EXPECT_TRUE(model_.ElementsEnabled());

  struct NoFile : TaskFiles {
    CKxFile* TaskKxFile(std::int32_t) override { return nullptr; }
  } none;
  InspectModel without(1, none, list_, breakpoints_, calls_);
  EXPECT_FALSE(without.Open(u"?")) << "Cannot get source info";
}

TEST_F(InspectTest, ArrayRangeWatchesAndButtons) {
  ASSERT_TRUE(model_.Open(u"program"));
  model_.type = InspectType::Array;
  model_.FillNames();
  model_.ChooseName(0);
  EXPECT_EQ(model_.range.first, 1);
  EXPECT_EQ(model_.range.last, 10);
  EXPECT_FALSE(model_.Current()) << "all elements: no single entry";
  EXPECT_FALSE(model_.Value());
  InspectButtons b = model_.Buttons();
  EXPECT_TRUE(b.startWatch);
  EXPECT_FALSE(b.endWatch);
  EXPECT_FALSE(b.setShown || b.clearShown) << "no variable-change breakpoint on arrays";
  model_.StartWatch();
  EXPECT_EQ(list_.Entries().size(), 10u);
  EXPECT_TRUE(model_.WatchChanged());
  b = model_.Buttons();
  EXPECT_FALSE(b.startWatch);
  EXPECT_TRUE(b.endWatch);

  model_.elements = InspectElements::One;
  model_.one = 40;
  // Index 40 is past the upper bound, so Clamp brings it to 10. EndWatch then removes element 10
  // alone: ten entries become nine, and that element can be watched again.
  model_.Clamp();
  EXPECT_EQ(model_.one, 10);
  model_.EndWatch();
  EXPECT_EQ(list_.Entries().size(), 9u);
  EXPECT_TRUE(model_.Buttons().startWatch);
}

TEST_F(InspectTest, VariableChangeBreakpointSetAndCleared) {
  calls_.values = {{kVarI, u"3"}};
  ASSERT_TRUE(model_.Open(u"program"));
  ASSERT_EQ(NamesOf(model_)[0], u"i");
  EXPECT_EQ(model_.Value(), std::u16string(u"3"));
  EXPECT_TRUE(model_.Buttons().setShown);
  model_.SetBreakpoint();
  // The breakpoint is already there, so the list keeps one entry and nothing more is sent.
  model_.SetBreakpoint();
  EXPECT_EQ(breakpoints_.Entries().size(), 1u);
  EXPECT_EQ(calls_.sets.size(), 1u);
  EXPECT_TRUE(model_.Buttons().clearShown);
  EXPECT_FALSE(model_.Buttons().setShown);
  model_.ClearBreakpoint();
  EXPECT_TRUE(breakpoints_.Entries().empty());
  EXPECT_EQ(calls_.clears.size(), 1u);
}

}  // namespace
