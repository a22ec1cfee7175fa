// textswap over 8-bit and UTF-16 files, and the replacement core itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "swap_text.h"
#include "testing/tool_run.h"

namespace {

using namespace qeltest;
namespace fs = std::filesystem;

// Puts the low byte first after the FF FE mark: U+03A9 becomes A9 03.
std::string utf16(const std::u16string& s) {
  std::string b = "\xFF\xFE";
  for (char16_t c : s) {
    b += static_cast<char>(c & 0xFF);
    b += static_cast<char>(c >> 8);
  }
  return b;
}

TEST(Textswap, ReplacementIgnoresCaseAndKeepsTheRest) {
  // The "aaaa" row shows that matches do not overlap: "aa" is found at 0 and 2, not at 1, so the
  // count is 2. The last row shows that bytes C9 and E9, a capital and small letter in Latin-1, do
  // not match in 8-bit text, where only A to Z fold.
  struct Case {
    std::string text, search, replacement, out;
    int count;
  } cases[] = {
      {"A Cat, a CAT, a cat.", "cat", "dog", "A dog, a dog, a dog.", 3},
      {"aaaa", "aa", "b", "bb", 2},
      {"nothing here", "cat", "dog", "nothing here", 0},
      {"CatCat", "CAT", "", "", 2},
      {"x\xC9y", "\xE9", "e", "x\xC9y", 0},
  };
  for (const Case& c : cases) {
    auto r = textswap::replace_8bit(c.text, c.search, c.replacement);
    EXPECT_EQ(r.text, c.out) << c.text;
    EXPECT_EQ(r.count, c.count) << c.text;
  }
  // In UTF-16 the accented pair does fold, so both words match although their capitals differ.
  auto w = textswap::replace_16bit(u"\u00C9t\u00E9 \u00E9T\u00C9", u"\u00E9t\u00E9", u"x");
  EXPECT_EQ(w.text, u"x x");
  EXPECT_EQ(w.count, 2);
}

TEST(Textswap, FilesAsAUserSeesThem) {
  std::string dir = FreshDir("textswap_files");
  WriteFile(dir + "/a.txt", "Cat and CAT and cat\n");
  auto r = RunTool("textswap", {"cat", "dog", "a.txt"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  // The summary goes to standard output even without -v.
  EXPECT_EQ(r.out, "3 translations from 'cat' to 'dog' on file 'a.txt'.\n");
  EXPECT_EQ(ReadFile(dir + "/a.txt"), "dog and dog and dog\n");
  // No occurrence: the file is not even rewritten.
  WriteFile(dir + "/b.txt", "nothing\n");
  // Taken before the run: a rewrite with the same bytes would still change the time.
  auto stamp = fs::last_write_time(dir + "/b.txt");
  r = RunTool("textswap", {"-v", "cat", "dog", "b.txt"}, dir);
  EXPECT_EQ(r.out, "0 translations from 'cat' to 'dog' on file 'b.txt'.\n");
  EXPECT_EQ(fs::last_write_time(dir + "/b.txt"), stamp);
  // The text of the message box is looked for on the tool's standard error.
  EXPECT_NE(r.err.find("0 translations"), std::string::npos) << "the verbose box";
  // Read-only: replaced, and writable afterwards.
  WriteFile(dir + "/c.txt", "a cat\n");
  // Takes away the owner's write permission. The replacement can still succeed because it renames
  // a new file into the folder and does not open this one for writing.
  fs::permissions(dir + "/c.txt", fs::perms::owner_read | fs::perms::group_read);
  r = RunTool("textswap", {"cat", "dog", "c.txt"}, dir);
  EXPECT_EQ(ReadFile(dir + "/c.txt"), "a dog\n");
  EXPECT_NE(fs::status(dir + "/c.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  // UTF-16 keeps its byte-order mark.
  WriteFile(dir + "/w.txt", utf16(u"Cat \u00C9t\u00E9"));
  r = RunTool("textswap", {"cat", "\u03A9", "w.txt"}, dir);
  // Only the plain word changes. The accented letters and the mark come back byte for byte.
  EXPECT_EQ(ReadFile(dir + "/w.txt"), utf16(u"\u03A9 \u00C9t\u00E9"));
  // An 8-bit file and a search text with no 8-bit form: refused, unchanged.
  WriteFile(dir + "/d.txt", "a cat\n");
  r = RunTool("textswap", {"\u03A9", "dog", "d.txt"}, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Search string '\u03A9' contains unicode characters, but file 'd.txt' is ASCII."),
            std::string::npos)
      << r.err;
  // The refusal comes before anything is put in the file's place.
  EXPECT_EQ(ReadFile(dir + "/d.txt"), "a cat\n");
  // Searching backwards from position 0 can match only at the start of the name, so this looks for
  // leftover files with that prefix.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().rfind("SearchReplace", 0), std::string::npos) << e.path();
}

TEST(Textswap, Refusals) {
  std::string dir = FreshDir("textswap_refuse");
  // Status 255 is the -1 returned for a wrong argument count; 1 is a run that failed. The last row
  // names a missing file too, yet expects the message about the empty search string, which fixes
  // the order of the two checks.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"a", "b"}, 255, "Usage: [-v] textswap.exe <search string> <replace string> <filename>\n    -v = verbose\n\narg count=2\ncmdline="},
      {{"a", "b", "c", "d", "e"}, 255, "\"e\""},
      {{"a", "b", "missing.txt"}, 1, "Open('missing.txt') for read failed."},
      {{"", "b", "missing.txt"}, 1, "The search string is empty."},
  };
  for (const Case& c : cases) {
    auto r = RunTool("textswap", c.args, dir);
    EXPECT_EQ(r.code, c.code);
    // A part of the text is enough, since the box also carries the arguments and a build stamp
    // that changes.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
