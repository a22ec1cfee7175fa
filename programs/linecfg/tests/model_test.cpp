/*
 * Checks the rules that need neither a window nor a database: merging and expanding trunk rows,
 * the refusals for ranges and phone numbers, list positions and the command line. Most tests run a
 * table of cases through one function, and the message names the case that failed. In the refusal
 * tables a null text means that the entry is accepted.
 */
#include <gtest/gtest.h>

#include "command_line.h"
#include "number_assignment.h"
#include "trunk_range.h"

namespace linecfg {
namespace {

using Rows = std::vector<linedb::LineRow>;
using Ranges = std::vector<TrunkRange>;

TEST(TrunkRows, MergeConsecutiveRowsOfOneProgramOnly) {
  struct Case {
    const char* what;
    Rows rows;
    Ranges ranges;
  };
  // Only a number exactly one higher continues a range, so a gap, a repeated trunk or a descending
  // pair stays apart. INT32_MAX followed by INT32_MIN guards the step at the top: adding one in 32
  // bits would overflow, and a wrapped result would join the two rows.
  const Case cases[] = {
      {"program changes", {{1, "Fixed", "A"}, {2, "Fixed", "A"}, {3, "Fixed", "A"}, {4, "Fixed", "B"}},
       {{1, 3, "Fixed", "A"}, {4, 4, "Fixed", "B"}}},
      {"gap", {{5, "Fixed", "A"}, {7, "Fixed", "A"}}, {{5, 5, "Fixed", "A"}, {7, 7, "Fixed", "A"}}},
      {"same trunk twice", {{5, "Fixed", "A"}, {5, "Fixed", "A"}}, {{5, 5, "Fixed", "A"}, {5, 5, "Fixed", "A"}}},
      {"type changes", {{1, "ANI", ""}, {2, "DNIS", ""}}, {{1, 1, "ANI", ""}, {2, 2, "DNIS", ""}}},
      {"descending", {{2, "ANI", ""}, {1, "ANI", ""}}, {{2, 2, "ANI", ""}, {1, 1, "ANI", ""}}},
      {"past 16 bits", {{40000, "ANI", ""}, {40001, "ANI", ""}}, {{40000, 40001, "ANI", ""}}},
      {"top of the range", {{INT32_MAX, "ANI", ""}, {INT32_MIN, "ANI", ""}},
       {{INT32_MAX, INT32_MAX, "ANI", ""}, {INT32_MIN, INT32_MIN, "ANI", ""}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MergeTrunkRows(c.rows), c.ranges) << c.what;
}

TEST(TrunkRows, RangesAreWrittenInListOrderAscendingWithin) {
  // The range 9-8 has its first trunk above its last and yields no rows, so it is also missing
  // after merging back.
  Rows rows = TrunkRows({{10, 12, "Fixed", "A"}, {1, 2, "ANI", ""}, {9, 8, "ANI", ""}});
  std::vector<std::int32_t> numbers;
  for (const auto& r : rows) numbers.push_back(r.number);
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{10, 11, 12, 1, 2}));
  EXPECT_EQ(MergeTrunkRows(rows), (Ranges{{10, 12, "Fixed", "A"}, {1, 2, "ANI", ""}}));
}

TEST(TrunkRangeRules, AddProposesTheTrunkAfterTheHighest) {
  EXPECT_EQ(ProposeTrunkRange({}), (TrunkRange{0, 0, "", ""}));
  // The highest last trunk, 12, belongs to the first range in the list, so taking the last range's
  // end would wrongly propose 5.
  EXPECT_EQ(ProposeTrunkRange({{10, 12, "ANI", ""}, {1, 4, "ANI", ""}}), (TrunkRange{13, 13, "", ""}));
}

TEST(TrunkRangeRules, RefusalsInOrder) {
  const Ranges model = {{3, 5, "Fixed", "A"}, {20, 30, "ANI", ""}};
  struct Case {
    TrunkRange entered;
    std::optional<std::size_t> self;
    const char* text;  // null: accepted
  };
  // 12-3 also lacks a program, yet the range error comes first. 5-5 shares just one trunk with
  // 3-5, which is enough, as both ends belong to a range. With position 0 being edited, 3-7 may
  // cover its own old trunks, while 25-40 still collides with 20-30.
  const Case cases[] = {
      {{12, 3, "Fixed", ""}, {}, "Trunk Range 12-3 is not valid.\nPlease correct the range before continuing."},
      {{5, 5, "ANI", ""}, {}, "Trunk Range 5-5 overlapps Trunk Range 3-5.\nPlease correct the range before continuing."},
      {{6, 9, "Fixed", ""}, {}, "A program is required.\nPlease select a program before continuing.\nIf no programs are "
                               "available, it means none have been added to the project."},
      {{1, 10, "Fixed", "A"}, {}, "Trunk Range 1-10 overlapps Trunk Range 3-5.\nPlease correct the range before continuing."},
      {{25, 40, "ANI", ""}, 0, "Trunk Range 25-40 overlapps Trunk Range 20-30.\nPlease correct the range before continuing."},
      {{6, 9, "Fixed", "A"}, {}, nullptr},
      {{3, 7, "Fixed", "A"}, 0, nullptr},
      {{5, 5, "ANI", ""}, 0, nullptr},
      // Another range starting on the same trunk is no excuse.
      {{3, 4, "ANI", ""}, 1, "Trunk Range 3-4 overlapps Trunk Range 3-5.\nPlease correct the range before continuing."},
  };
  for (const Case& c : cases) {
    auto error = CheckTrunkRange(c.entered, model, c.self);
    if (!c.text) {
      // The text is read only when the check fails, which is when there is an error to read.
      EXPECT_FALSE(error) << error->text;
      continue;
    }
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->text, c.text);
  }
}

TEST(TrunkRangeRules, ListLine) {
  EXPECT_EQ(TrunkRangeLine({1, 12345, "Fixed", "Sales"}), "0001 - 12345\tFixed\tSales");
  EXPECT_EQ(TrunkRangeLine({7, 7, "ANI", ""}), "0007 - 0007\tANI\t");
}

TEST(PhoneNumbers, DialledNumberKeepsDialCharactersOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"+1 (0)2-3 #7", "1023#7"}, {"1A2b", "12b"}, {"12ab*", "12ab*"}, {"", ""}, {"x", ""}};
  for (auto [display, dialled] : cases) {
    // The old dialled number must be replaced, not added to. Of "1A2b" the capital A is dropped
    // and the small b kept, and "x" leaves nothing.
    NumberAssignment a{"ANI", display, "stale", "P"};
    MakeTelephoneNumber(a);
    EXPECT_EQ(a.dialledNumber, dialled) << display;
  }
}

TEST(PhoneNumbers, RefusalsSpanEveryNumberType) {
  // The last entry has an empty number, so an empty entry must be refused as missing before it is
  // compared with the others.
  const std::vector<NumberAssignment> model = {
      {kAni, "1", "1", "A"}, {kDnis, "2", "2", "A"}, {"Other", "9", "9", "A"}, {kAni, "", "", "A"}};
  const char* kDuplicate = "This phone number is already assigned.\nPlease correct the phone number before continuing.";
  struct Case {
    std::string number, program;
    std::optional<std::size_t> self;
    const char* text;
  };
  // "2" is refused while editing position 0 because position 1 holds it under another type. "1" at
  // position 0 is its own number, so changing only the program is accepted.
  const Case cases[] = {
      {"", "A", {}, "A phone number is required.\nPlease correct the phone number before continuing."},
      {"5", "", {}, "A program is required.\nPlease select a program before continuing.\nIf no programs are "
                     "available, it means none have been added to the project."},
      {"1", "A", {}, kDuplicate},
      {"2", "A", 0, kDuplicate},
      {"9", "A", {}, kDuplicate},
      {"1", "B", 0, nullptr},
      {"5", "A", {}, nullptr},
  };
  for (const Case& c : cases) {
    auto error = CheckPhoneNumber(c.number, c.program, model, c.self);
    if (!c.text) {
      EXPECT_FALSE(error) << c.number;
      continue;
    }
    ASSERT_TRUE(error) << c.number;
    EXPECT_EQ(error->text, c.text);
  }
}

TEST(PhoneNumbers, LinePositionsCountOnlyThePagesType) {
  const std::vector<NumberAssignment> model = {
      {kAni, "1", "", ""}, {kDnis, "2", "", ""}, {kAni, "3", "", ""}, {kDnis, "4", "", ""}};
  EXPECT_EQ(AssignmentAtLine(model, kDnis, 0), 1u);
  EXPECT_EQ(AssignmentAtLine(model, kDnis, 1), 3u);
  EXPECT_EQ(AssignmentAtLine(model, kAni, 1), 2u);
  EXPECT_EQ(AssignmentAtLine(model, kAni, 2), std::nullopt);
}

TEST(CommandLine, LastParameterNamesTheDatabase) {
  using P = std::vector<std::string>;
  EXPECT_EQ(DatabasePathFrom({}), "");
  EXPECT_EQ(DatabasePathFrom(P{"-"}), "");
  EXPECT_EQ(DatabasePathFrom(P{"-", "/home/a/Sales.mdb"}), "/home/a/Sales.mdb");
  // The earlier name is ignored in favour of the last parameter, whose leading dash is dropped; a
  // dash alone therefore leaves an empty path.
  EXPECT_EQ(DatabasePathFrom(P{"Sales.mdb", "-x"}), "x");
}

}  // namespace
}  // namespace linecfg
