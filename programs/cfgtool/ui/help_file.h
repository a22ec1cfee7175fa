// Help: the workbench help file named in the registry, else the guide
// installed beside the program, opened at the settings editor's topic, or a
// page's, in the program's help window; a missing key, value or file is
// explained, and a missing file may be looked for.
#pragma once
#include <string>
#include <string_view>

class QWidget;

namespace cfgtool {

inline constexpr int kHelpTopic = 604;

// A page's topic: "cfgtool-" and its group's name in lower case with '-'
// for blanks, as the guide heads the page's keys.
std::string PageTopic(std::string_view group);

void ShowHelp(QWidget* owner, const std::string& topic = std::to_string(kHelpTopic));

}  // namespace cfgtool
