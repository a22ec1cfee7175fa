// What the project tree derives from an item's label: its kind, its
// context menu and its image.
#pragma once
#include <string>
#include <vector>

namespace wb {

enum class NodeKind { Project, Application, Program, Plugin, Folder, Other };

// By the first of: "project " or ".gkp", "application", ".ks", ".dll",
// "rlls" in the lower-case label.
NodeKind KindOfLabel(const std::string& label);

// The commands of an item's context menu before the docking entries
// (kCmdNone for a separator); empty for other items.
std::vector<int> TreeMenuCommands(NodeKind kind);
// The text the tree's menu shows for a command.
std::string TreeMenuText(int command, NodeKind kind);

// The image index: 0 collapsed or the empty plug-in folder, 1 expanded,
// 2 project file, 3 program, 4 plug-in, 5 any other file.
int TreeImage(const std::string& label, bool hasChildren, bool expanded);

// "Doc&k" for a floating window, "&Undock" for a docked one.
std::string DockingText(bool floating);
constexpr const char kHideText[] = "&Hide";

}  // namespace wb
