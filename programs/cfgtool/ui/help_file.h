// Help: the workbench help file named in the registry, else the guide
// installed beside the program, opened at the settings editor's topic; a
// missing key, value or file is explained, and a missing file may be looked
// for.
#pragma once
#include <functional>
#include <string>

class QWidget;

namespace cfgtool {

inline constexpr int kHelpTopic = 604;

void ShowHelp(QWidget* owner);
// Tests see the file and topic opened instead of a browser; the hook
// answers whether the file could be opened.
void SetHelpOpener(std::function<bool(const std::string& file, int topic)> opener);

}  // namespace cfgtool
