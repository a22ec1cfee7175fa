/*
 * Checks the window-free editor rules with plain values, mostly as tables of cases.
 */
#include "progedit/editor_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorRulesTest, AnsiLoss) {
  // The tilde is 126, just under the limit of 128; the accented letter below is 233.
  EXPECT_FALSE(LosesCharactersAsAnsi({u"plain", u"text~"}));
  EXPECT_TRUE(LosesCharactersAsAnsi({u"plain", u"caf\u00e9"}));
  EXPECT_FALSE(LosesCharactersAsAnsi({}));
}

TEST(EditorRulesTest, CompileRunDebugCommands) {
  // The upper-case extension shows that the check ignores case while the menu text keeps the title
  // as given.
  AppCommandContext ready{"Loop.KS", false, true, true};
  const struct {
    AppCommand command;
    AppCommandContext context;
    bool enabled;
    const char* text;
  } cases[] = {
      {AppCommand::Compile, ready, true, "C&ompile Loop.KS"},
      {AppCommand::Run, ready, true, "R&un Loop.KS"},
      {AppCommand::Debug, ready, true, "D&ebug Loop.KS"},
      {AppCommand::Compile, {"notes.txt", false, true, true}, false, "C&ompile Application"},
      {AppCommand::Run, {"notes.txt", false, true, true}, false, "R&un Application"},
      {AppCommand::Debug, {"notes.txt", false, true, true}, false, "D&ebug Application"},
      {AppCommand::Debug, {"loop.ks", true, true, true}, false, "D&ebug Application"},
      {AppCommand::Run, {"loop.ks", false, false, false}, false, "R&un Application"},
      {AppCommand::Compile, {"loop.ks", false, true, false}, false, "C&ompile Application"},
  };
  // The expected text is streamed so that a failure names its row.
  for (const auto& c : cases) {
    AppCommandState s = AppCommandStateOf(c.command, c.context);
    EXPECT_EQ(s.enabled, c.enabled) << c.text;
    EXPECT_EQ(s.text, c.text);
  }
}

TEST(EditorRulesTest, FontChoice) {
  // No "Courier New" here, so the missing font falls through to "Courier", which "Courier 10
  // Pitch" contains.
  const std::vector<std::string> fonts = {"DejaVu Sans Mono", "Courier 10 Pitch", "Liberation Mono"};
  const struct {
    std::vector<std::string> fonts;
    std::string configured;
    const char* name;
    int size;
  } cases[] = {
      {fonts, "Liberation", "Liberation Mono", 12},
      {fonts, "Missing", "Courier 10 Pitch", 10},
      {{"A Mono", "Courier New Std", "Courier"}, "", "Courier New Std", 10},
      {{"DejaVu Sans Mono", "Noto Mono"}, "Missing", "DejaVu Sans Mono", 10},
  };
  for (const auto& c : cases) {
    // The configured size is 12 throughout, so a 10 in the table shows that a fallback was taken.
    auto f = ChooseEditorFont(c.fonts, c.configured, 12);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, c.name);
    EXPECT_EQ(f->size, c.size);
  }
  // An empty font list gives no choice at all, even with a name configured.
  EXPECT_FALSE(ChooseEditorFont({}, "Courier", 12));
}

}  // namespace
