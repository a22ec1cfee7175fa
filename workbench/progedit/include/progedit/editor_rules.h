// The program editor's rules that need no window: the ANSI-loss test before
// a save, the state of the compile, run and debug commands, and the choice
// of the editor font among the fixed-pitch fonts.
#pragma once
#include <optional>
#include <string>
#include <vector>

// True when saving as ANSI would lose a character (a code unit of 128 or more).
bool LosesCharactersAsAnsi(const std::vector<std::u16string>& lines);

enum class AppCommand { Compile, Run, Debug };

struct AppCommandContext {
  std::string title;  // the document's title (its file name)
  bool busy = false;  // a debugging run or a build runs
  bool projectOpen = false;
  bool projectHasFile = false;  // the project holds a file of this title
};

struct AppCommandState {
  bool enabled;
  std::string text;  // the menu item's text
};

AppCommandState AppCommandStateOf(AppCommand command, const AppCommandContext& context);

struct EditorFont {
  std::string name;
  int size;
};

// The configured font when a fixed-pitch font's name contains it; else one
// with "Courier New", else "Courier", in its name, else the first; size 10
// for those. None without fixed-pitch fonts.
std::optional<EditorFont> ChooseEditorFont(const std::vector<std::string>& fixedFonts, const std::string& configured,
                                           int configuredSize);
