// Help: the workbench help file named in the registry, else the guide
// installed beside the program, opened at the settings editor's topic in the
// program's help window; a missing key, value or file is explained, and a
// missing file may be looked for.
#pragma once

class QWidget;

namespace cfgtool {

inline constexpr int kHelpTopic = 604;

void ShowHelp(QWidget* owner);

}  // namespace cfgtool
