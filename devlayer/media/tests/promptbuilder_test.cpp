// Prompt builder: patterns and selectors, and prompt lists built from a test
// language file (tests/data/english.lang).
#include <string>
#include <vector>
#include "media_env.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/prompt.h"
#include "velim/promptbuilder.h"
#include "velim/regid.h"

namespace {

// Fixture with two languages in the profile: index 0 reads the English test file from the source
// tree, index 1 a file written on the spot whose grammar holds nothing but white space, which the
// last error case needs.
class Builder : public MediaEnv {
 protected:
  void SetUp() override {
    MediaEnv::SetUp();
    AddLanguage(0, "English", std::string(std::getenv("QEL_TEST_SOURCE_DIR")) + "/tests/data/english.lang");
    std::ofstream(Path("blank.lang")) << "<grammar>\n   \n</grammar>\n<vocabulary>\n</vocabulary>\n";
    AddLanguage(1, "Blank", Path("blank.lang"));
  }
  // The prompt builder is shut down while the profile and files of the base fixture still exist,
  // in the reverse order of SetUp.
  void TearDown() override {
    CPromptBuilder::Shutdown();
    MediaEnv::TearDown();
  }
  // The count is overwritten with i + 1 on each call, so languages must be added in rising order
  // without gaps: adding index 0 after index 1 would bring the count back to 1. The count belongs
  // to the root key, hence CdRoot before it is set.
  void AddLanguage(int i, const char* name, const std::string& path) {
    CProfile p;
    ASSERT_TRUE(p.Cd(REGID_Languages, ProfileNumber(i)));
    ASSERT_TRUE(p.SetStr(REGID_LanguageName, name));
    ASSERT_TRUE(p.SetStr(REGID_LanguageFile, path.c_str()));
    ASSERT_TRUE(p.CdRoot());
    ASSERT_TRUE(p.SetInt(REGID_LanguageCount, i + 1));
  }
};

// A non-fatal check, as ASSERT macros can't be used in a function that returns a value; a pattern
// that fails to parse is reported and still returned.
PATTERN Pat(const char* text) {
  PATTERN p;
  EXPECT_TRUE(CPromptBuilder::MakePattern(text, &p)) << text;
  return p;
}

TEST_F(Builder, PatternsAndSelectors) {
  // The first rows show that each ? before # is an optional digit: up to three digits match, 2345
  // doesn't. Leading zeros in a value may be skipped, so 1# takes 012 as 12. A range works in
  // either direction, and a backslash makes # literal.
  const struct { const char* pattern; const char* value; bool match; } cases[] = {
      {"??#", "5", true},   {"??#", "45", true}, {"??#", "345", true}, {"??#", "2345", false},
      {"1#", "10", true},   {"1#", "19", true},  {"1#", "012", true},  {"1#", "20", false},
      {"1#", "9", false},   {"&", "12345678901234567890", true},      {"?", "000", true},
      {"#", "0", false},    {"#", "", false},    {"a-c", "b", true},   {"c-a", "b", true},
      {"\\#", "#", true},   {"\\#", "5", false}, {"x\\", "x ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CPromptBuilder::MatchPattern(c.value, Pat(c.pattern)), c.match) << c.pattern << " " << c.value;
  // Positions count from the right and missing ones read as 0: 3+1 on 45 takes positions 3 down to
  // 1 and gives 045, while 4+3 on 1234 gives 12.
  const struct { const char* value; const char* sel; const char* out; } sels[] = {
      {"45", "3+1", "045"}, {"7", "2", "0"}, {"1234", "&", "1234"}, {"1234", "4+3", "12"}};
  for (const auto& s : sels) {
    std::string out;
    ASSERT_TRUE(CPromptBuilder::SelectDigits(s.value, s.sel, &out));
    EXPECT_EQ(out, s.out) << s.value << " " << s.sel;
  }
  PATTERN p;
  EXPECT_FALSE(CPromptBuilder::MakePattern("1-", &p));
  EXPECT_FALSE(CPromptBuilder::MakePattern(std::string(33, '#').c_str(), &p));
}

TEST_F(Builder, ValuesBecomePromptLists) {
  // The expected numbers are prompt indexes, with 0 to 20 at value + 1. So 2026 becomes 3 (two),
  // 30 (thousand), 21 (twenty) and 7 (six), and 305 becomes 4, 29 (hundred), 6.
  const struct { const char* text; int type; std::vector<int> indexes; } cases[] = {
      {"0", 1, {1}},
      {"7", 1, {8}},
      {"007", 1, {8}},
      {"13", 1, {14}},
      {"20", 1, {21}},
      {"42", 1, {23, 3}},
      {"300", 1, {4, 29}},
      {"305", 1, {4, 29, 6}},
      {"2026", 1, {3, 30, 21, 7}},
      {"20261213", 3, {42, 14, 3, 30, 21, 7}},
      {"0905", 4, {10, 45, 6}},
      {"1230", 4, {13, 22}},
      {"1000", 4, {11, 46}},
      {"1250", 5, {13, 43, 24, 44}},
      {"A7", 6, {80, 70}},
      {"07", 6, {142, 63, 70}},  // the leading zero survives as 0x7F
  };
  for (const auto& c : cases) {
    CPrompt prompts[8];
    // Starting at -1 keeps the copy loop from running if the builder sets no total, and the empty
    // list then fails the comparison.
    int total = -1;
    ASSERT_TRUE(CPromptBuilder::BuildPromptList(c.text, "english", c.type, 0, prompts, 8, &total))
        << c.text << " " << LastText();
    std::vector<int> got;
    for (int i = 0; i < total; ++i) {
      EXPECT_STREQ(prompts[i].GetIPFName(), "en");
      got.push_back(prompts[i].GetIndex());
    }
    EXPECT_EQ(got, c.indexes) << c.text << " type " << c.type;
  }
}

TEST_F(Builder, ListLimitAndErrors) {
  int total = 0;
  // With no array and a size of 0 the call still succeeds and reports how many prompts the list
  // has.
  ASSERT_TRUE(CPromptBuilder::BuildPromptList("1", "", 7, 0, nullptr, 0, &total));
  EXPECT_EQ(total, 320);
  CPrompt keep[2];
  keep[0].Set("untouched", 5);
  // The failed call must leave the caller's array alone, which the index 5 set beforehand proves.
  EXPECT_FALSE(CPromptBuilder::BuildPromptList("1", "", 7, 1, keep, 2, &total));
  ExpectError("promptbu", 65, "Prompt list has exceeded maximum size of 320");
  EXPECT_EQ(keep[0].GetIndex(), 5);

  // Each row fails for a different input: an unregistered name, a type without a start label (the
  // type is the first number in the label), values no rule takes, and a grammar without patterns.
  const struct { const char* lang; int type; const char* text; int code; const char* message; } errors[] = {
      {"klingon", 1, "1", 1, "Language 'klingon' is not defined in the Velim Profile."},
      {"English", 9, "1", 40, "Start label %$9$0 not found in grammar"},
      {"English", 8, "1", 54, "'1' does not match any rules in the language file. Rule='!' reached."},
      {"English", 1, "12345", 54, "does not match any rules"},
      {"Blank", 1, "1", 24, "Rule encountered with no pattern"},
  };
  for (const auto& e : errors) {
    EXPECT_FALSE(CPromptBuilder::BuildPromptList(e.text, e.lang, e.type, 0, keep, 2, &total)) << e.message;
    ExpectError("promptbu", e.code, e.message);
  }
  char name[32];
  int needed = 0;
  ASSERT_TRUE(CPromptBuilder::GetLanguageName(1, name, sizeof name, &needed));
  EXPECT_STREQ(name, "Blank");
}

}  // namespace
