// Whole-file text reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "velim/textfile.h"

namespace {

// Writes small files into a private directory and reads them back through CTextFile, checking line
// splitting, buffer handling, error numbers, name lookup and reopening. The suite setup binds the
// test client and makes the directory, and the tests read warnings and error numbers from the
// client's probe. Because the probe keeps only the latest number, each one is checked before
// another failing call replaces it.
class TextFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    probe = velimtest::InstallTestClient();
    dir = velimtest::MakeTempDir("textfile");
  }
  void SetUp() override { ASSERT_NE(probe, nullptr); }

  // Returns the full path, so a test can create a file and open it in one expression.
  static std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    velimtest::WriteFile(path, bytes);
    return path;
  }

  // Collects the lines through the public calls. Starting the count at -1 means the loop does not
  // run if no count is delivered.
  static std::vector<std::string> Lines(const CTextFile& file) {
    int count = -1;
    EXPECT_TRUE(file.GetLineCount(&count));
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      const char* text = nullptr;
      EXPECT_TRUE(file.GetLinePtr(i, &text));
      lines.emplace_back(text);
    }
    return lines;
  }

  static ClientProbe* probe;
  static std::string dir;
};
ClientProbe* TextFile::probe = nullptr;
std::string TextFile::dir;

// The name serves both as the file name and as the test's label.
struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class TextFileSplit : public TextFile, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(TextFileSplit, LinesAsExpected) {
  const SplitCase& c = GetParam();
  CTextFile file;
  ASSERT_TRUE(file.Open(Write(c.name, c.bytes).c_str()));
  EXPECT_EQ(Lines(file), c.lines);
}

// An ending always starts another line, so "a\nb\n" has three lines, the last one empty, and an
// empty file has one. CR LF counts as one ending, but LF CR counts as two and leaves an empty line
// between.
INSTANTIATE_TEST_SUITE_P(
    Endings, TextFileSplit,
    ::testing::Values(SplitCase{"crlf", "a\r\nb\r\n", {"a", "b", ""}},
                      SplitCase{"lf", "a\nb\n", {"a", "b", ""}},
                      SplitCase{"lf_no_final", "a\nb", {"a", "b"}},
                      SplitCase{"crlf_no_final", "first line\r\nsecond", {"first line", "second"}},
                      SplitCase{"lone_cr", "a\rb", {"a", "b"}},
                      SplitCase{"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                      SplitCase{"lf_cr", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"blank_lines", "\r\n\r\nx", {"", "", "x"}},
                      SplitCase{"empty", "", {""}}, SplitCase{"only_crlf", "\r\n", {"", ""}},
                      SplitCase{"no_end", "no end", {"no end"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST_F(TextFile, GetLineCopiesWhenItFits) {
  CTextFile file;
  ASSERT_TRUE(file.Open(Write("getline", "abcdef\r\nxy").c_str()));
  // Size 0 touches nothing and gives no warning. Size 4 is too small for "abcdef": no text is
  // copied, only the last byte becomes zero, and a warning follows. Size 7 fits exactly. With size
  // 8, "xy" is copied and the buffer's last byte is zeroed too. The explicit length 8 keeps the
  // embedded zeros in the expected strings.
  struct Case {
    int line, size;
    std::string buffer;  // contents after the call, '#' = untouched
    bool warned;
  } cases[] = {{0, 0, "########", false},
               {0, 4, std::string("###\0####", 8), true},
               {0, 7, std::string("abcdef\0#", 8), false},
               {1, 8, std::string("xy\0####\0", 8), false}};
  for (const Case& c : cases) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    int needed = 0;
    int warnings = probe->warnings;
    EXPECT_TRUE(file.GetLine(c.line, buf, c.size, &needed));
    // The size needed is the line length plus the terminator, 6 + 1 or 2 + 1, whatever buffer size
    // was passed.
    EXPECT_EQ(needed, c.line == 0 ? 7 : 3);
    EXPECT_EQ(std::string(buf, sizeof buf), c.buffer) << c.size;
    EXPECT_EQ(probe->warnings, warnings + (c.warned ? 1 : 0)) << c.size;
    if (c.warned) {
      EXPECT_EQ(probe->lastNumber, 207006);
    }
  }
}

TEST_F(TextFile, ErrorsCarryTextFileNumbers) {
  CTextFile file;
  int count = 0;
  const char* text = nullptr;
  char buf[4];
  int needed = 0;
  // The calls run while the array is being initialized, in order, so the last number seen
  // afterwards belongs to the third one.
  struct Case {
    const char* name;
    bool result;
    int number;
    const char* text;
  } closed[] = {
      {"count", file.GetLineCount(&count), 201006, "TextFile: Not open"},
      {"ptr", file.GetLinePtr(0, &text), 201007, "TextFile: No such line 0"},
      {"line", file.GetLine(0, buf, 4, &needed), 201008, "File does not have line 0"},
  };
  for (const Case& c : closed) EXPECT_FALSE(c.result) << c.name;
  EXPECT_EQ(probe->lastNumber, 201008);

  ASSERT_TRUE(file.Open(Write("two", "a\nb").c_str()));
  EXPECT_FALSE(file.GetLinePtr(2, &text));
  EXPECT_EQ(probe->lastNumber, 201007);
  EXPECT_STREQ(probe->lastText, "Velim Resource Manager error:TextFile: No such line 2");
  EXPECT_FALSE(file.GetLine(-1, buf, 4, &needed));
  EXPECT_EQ(probe->lastNumber, 201008);

  // Closing brings back the same "not open" error as before the first Open.
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.GetLineCount(&count));
  EXPECT_EQ(probe->lastNumber, 201006);
}

TEST_F(TextFile, MissingFileFailsClosed) {
  CTextFile file;
  std::string path = dir + "/no/such/file.txt";
  EXPECT_FALSE(file.Open(path.c_str()));
  EXPECT_EQ(probe->lastNumber, 201001);
  std::string expected =
      "Velim Resource Manager error:Win32:Open error calling CreateFile(" + path + ") 2(0x2)='";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // system's own error text after the quote is not compared.
  EXPECT_EQ(std::string(probe->lastText).rfind(expected, 0), 0u) << probe->lastText;
  int count = 0;
  EXPECT_FALSE(file.GetLineCount(&count));
}

TEST_F(TextFile, NameResolvedCaseInsensitively) {
  Write("MixedCase.TXT", "x\r\ny");
  CTextFile file;
  // Only the letter case of the file name differs from the file on disk; the directory part is
  // unchanged.
  ASSERT_TRUE(file.Open((dir + "/mixedcase.txt").c_str()));
  EXPECT_EQ(Lines(file), (std::vector<std::string>{"x", "y"}));
}

TEST_F(TextFile, ReopenReplacesContents) {
  CTextFile file;
  ASSERT_TRUE(file.Open(Write("one", "1\n2\n3").c_str()));
  // The second file has fewer lines than the first, so any line left over from the first would
  // show.
  ASSERT_TRUE(file.Open(Write("other", "z").c_str()));
  EXPECT_EQ(Lines(file), (std::vector<std::string>{"z"}));
}

}  // namespace
