#include "debugwin/inspect_range.h"
#include "debugwin/watch_list.h"

#include <gtest/gtest.h>

#include "debugwin_fixture.h"

namespace {

using namespace dwtest;

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program_.LoadSymbols(dir_.Dir().string())); }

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
  WatchRange(list_, files_, 1, kArr, {0, 255}, true);
  ASSERT_EQ(list_.Entries().size(), 10u);
  EXPECT_TRUE(list_.Has(CWatchVar::Element(1, kArr, 1)));
  EXPECT_TRUE(list_.Has(CWatchVar::Element(1, kArr, 10)));
  EXPECT_FALSE(list_.Has(CWatchVar::Element(1, kArr, 0)));
  ElementRange reversed{9, 2};
  ASSERT_TRUE(ClampRange(files_, 1, kArr, reversed));
  EXPECT_EQ(reversed.first, 2);
  EXPECT_EQ(reversed.last, 9);
  WatchRange(list_, files_, 1, kArr, {3, 4}, false);
  EXPECT_EQ(list_.Entries().size(), 8u);
}

TEST_F(WatchTest, NamesFromTheSymbolTableOrNumbers) {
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
  rows.SortBy(WatchColumn::Value);
  EXPECT_EQ(rows.Rows()[0].value, u"(Error 901 getting value)");
  rows.SortBy(WatchColumn::Task);
  EXPECT_EQ(rows.Rows()[2].taskNumber, 2);
  EXPECT_EQ(calls_.valueCalls, 3) << "sorting asks the server nothing";
}

}  // namespace
