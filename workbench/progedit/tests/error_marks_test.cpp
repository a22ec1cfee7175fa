/*
 * Checks how error lines are parsed, where the error file is looked for, and how marks live
 * through reading, editing and clearing. The fixture gives each file test its own temporary
 * folder.
 */
#include "progedit/error_marks.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

TEST(ErrorMarksTest, ErrorLinesNamedInTheFile) {
  // Each rejected row fails a different check or a different form of the number; the accepted ones
  // give the line less one, so 12 becomes 11.
  const struct {
    const char* line;
    int marked;
  } cases[] = {
      {"LOOP.KS(12) Error: undefined variable", 11},
      {"loop.ks(1) Error: x", 0},
      {"loop.ks(0) Error: whole file", -1},
      {"loop.ks(12) error: small letters only", -1},
      {"loop.fun(12) Error: not a program", -1},
      {"loop.ks(12x) Error: not a number", -1},
      {"loop.ks() Error: empty", -1},
      {"loop.ks)12( Error: reversed", -1},
      {"Error: no line", -1},
  };
  for (auto c : cases) EXPECT_EQ(ParseErrorLine(c.line), c.marked) << c.line;
}

TEST(ErrorMarksTest, ErrorFileBesideTheProgram) {
  EXPECT_EQ(ErrorFilePath("/p/loop.ks"), "/p/loop.err");
  EXPECT_EQ(ErrorFilePath("/p.d/loop"), "/p.d/loop.err");
}

class ErrorFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/progedit_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ErrorFileTest, MarksAndNextErrorWrap) {
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read. Two of its five lines name a usable line number.
  std::ofstream(dir_ / "loop.err") << "Compiling loop.ks\nloop.ks(12) Error: a\ninc.ks(3) Error: b\n"
                                   << "loop.ks(0) Error: c\nbroken line (\n";
  std::string doc = (dir_ / "loop.ks").string();
  ErrorMarks marks;
  marks.ReadErrorFile(doc);
  ASSERT_EQ(marks.Lines(), (std::vector<std::uint16_t>{11, 2}));
  EXPECT_TRUE(marks.IsMarked(11, false));
  EXPECT_FALSE(marks.IsMarked(11, true)) << "a modified text shows no marks";
  EXPECT_EQ(marks.NextError(), 11);
  EXPECT_EQ(marks.NextError(), 2);
  EXPECT_EQ(marks.NextError(), 11) << "wraps to the first";
  // No Clear in between, so the two lines are added again and make four.
  marks.ReadErrorFile(doc);
  EXPECT_EQ(marks.Lines().size(), 4u) << "appended, never cleared by reading";
  marks.Clear();
  EXPECT_TRUE(marks.Empty());
  EXPECT_EQ(marks.NextError(), -1);
  marks.ReadErrorFile((dir_ / "none.ks").string());
  EXPECT_TRUE(marks.Empty());
}

TEST_F(ErrorFileTest, AnEditHidesTheMarksUntilTheyAreReadAgain) {
  std::ofstream(dir_ / "loop.err") << "loop.ks(12) Error: a\n";
  std::string doc = (dir_ / "loop.ks").string();
  ErrorMarks marks;
  marks.ReadErrorFile(doc);
  EXPECT_TRUE(marks.TextChanged()) << "the marks were drawn";
  EXPECT_FALSE(marks.IsMarked(11, false)) << "saved after the edit: still not the compiled text";
  // The marks are already hidden, so a second edit reports nothing to repaint.
  EXPECT_FALSE(marks.TextChanged());
  EXPECT_EQ(marks.NextError(), 11) << "Next Error still walks them";
  // Clear empties the list and the edited state together, and the new read then fills it once.
  marks.Clear();
  marks.ReadErrorFile(doc);
  EXPECT_TRUE(marks.IsMarked(11, false)) << "the next compile's lines";
}

}  // namespace
