/*
 * Holds the editor's decisions that need no window: whether text fits the ANSI range, how a build
 * command reads and whether it is enabled, and which font to use. The functions keep no state and
 * work only from their arguments.
 */
#include "progedit/editor_rules.h"

#include <algorithm>

#include "platform/text.h"

namespace {

constexpr int kDefaultFontSize = 10;
constexpr char16_t kFirstNonAnsi = 128;

struct CommandText {
  AppCommand command;
  const char* menuText;
  const char* withTitle;
};

constexpr CommandText kCommandTexts[] = {
    {AppCommand::Compile, "C&ompile Application", "C&ompile "},
    {AppCommand::Run, "R&un Application", "R&un "},
    {AppCommand::Debug, "D&ebug Application", "D&ebug "},
};

const std::string* FirstContaining(const std::vector<std::string>& fonts, const std::string& part) {
  auto it = std::find_if(fonts.begin(), fonts.end(), [&](const std::string& f) { return f.find(part) != std::string::npos; });
  return it == fonts.end() ? nullptr : &*it;
}

}  // namespace

bool LosesCharactersAsAnsi(const std::vector<std::u16string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::u16string& line) {
    return std::any_of(line.begin(), line.end(), [](char16_t c) { return c >= kFirstNonAnsi; });
  });
}

AppCommandState AppCommandStateOf(AppCommand command, const AppCommandContext& c) {
  // The result is used without an end check, so each command passed in needs a row in
  // kCommandTexts.
  const CommandText* t = std::find_if(std::begin(kCommandTexts), std::end(kCommandTexts),
                                      [&](const CommandText& e) { return e.command == command; });
  // The title is lower-cased for the test only: "Loop.KS" passes and still appears as "Loop.KS" in
  // the menu text.
  bool enabled = plat::Lower(c.title).find(".ks") != std::string::npos && !c.busy && c.projectOpen && c.projectHasFile;
  return {enabled, enabled ? t->withTitle + c.title : t->menuText};
}

// Names match by substring and the first match in list order wins. The configured size is kept
// only when the configured name is found; each fallback uses size 10.
std::optional<EditorFont> ChooseEditorFont(const std::vector<std::string>& fixedFonts, const std::string& configured,
                                           int configuredSize) {
  if (fixedFonts.empty()) return std::nullopt;
  if (!configured.empty())
    if (const std::string* f = FirstContaining(fixedFonts, configured)) return EditorFont{*f, configuredSize};
  const std::string* f = FirstContaining(fixedFonts, "Courier New");
  if (!f) f = FirstContaining(fixedFonts, "Courier");
  return EditorFont{f ? *f : fixedFonts.front(), kDefaultFontSize};
}
