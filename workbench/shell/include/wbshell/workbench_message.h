// The "workbench Message" box: a failure text with a help topic, shown by
// the window the program installs (the platform's message box until then,
// and in tests the recorder behind it).
#pragma once
#include <functional>
#include <string>

namespace wb {

using WorkbenchMessageShower = std::function<void(const std::string& text, unsigned style, int helpTopic)>;
// Installs the window's shower and returns the previous one (empty: the
// platform's message box).
WorkbenchMessageShower SetWorkbenchMessageShower(WorkbenchMessageShower shower);
void ShowWorkbenchMessage(const std::string& text, unsigned style, int helpTopic);

}  // namespace wb
