/*
 * Derives what the project tree shows from a node's label alone: its kind, the commands and
 * wording of its context menu, and its image. KindOfLabel gives the kind that TreeMenuCommands and
 * TreeMenuText take, while TreeImage tests the label itself.
 */
#include "wbshell/tree_menu.h"

#include "platform/text.h"
#include "wbshell/commands.h"

namespace wb {
namespace {

bool Has(const std::string& lower, const char* part) { return lower.find(part) != std::string::npos; }

}  // namespace

// The first match wins, so the order of the tests matters: "Project main.ks" is a Project, not a
// Program. The label is lowered first, so the parts searched for must be lower case.
NodeKind KindOfLabel(const std::string& label) {
  std::string lower = plat::Lower(label);
  if (Has(lower, "project ") || Has(lower, ".gkp")) return NodeKind::Project;
  if (Has(lower, "application")) return NodeKind::Application;
  if (Has(lower, ".ks")) return NodeKind::Program;
  if (Has(lower, ".dll")) return NodeKind::Plugin;
  if (Has(lower, "rlls")) return NodeKind::Folder;
  return NodeKind::Other;
}

std::vector<int> TreeMenuCommands(NodeKind kind) {
  switch (kind) {
    case NodeKind::Project:
      return {kCmdTreeAddApplication, kCmdNone, kCmdTreeCompile, kCmdTreeRun, kCmdTreeDebug, kCmdNone};
    case NodeKind::Application:
      return {kCmdTreeAddFile, kCmdNone, kCmdTreeCompile, kCmdTreeRun, kCmdTreeDebug, kCmdNone, kCmdTreeDelete,
              kCmdNone};
    case NodeKind::Program:
      return {kCmdTreeCompile, kCmdTreeRun, kCmdTreeDebug, kCmdNone, kCmdTreeDelete, kCmdNone};
    case NodeKind::Plugin: return {kCmdTreeAddPlugin, kCmdTreeDelete, kCmdNone};
    case NodeKind::Folder: return {kCmdTreeAddPlugin, kCmdNone};
    case NodeKind::Other: break;
  }
  return {};
}

// A Program node shares the Application wording, giving "&Compile Application"; commands other
// than these three keep their general text.
std::string TreeMenuText(int command, NodeKind kind) {
  const char* what = kind == NodeKind::Project ? "Project" : "Application";
  switch (command) {
    case kCmdTreeCompile: return std::string("&Compile ") + what;
    case kCmdTreeRun: return std::string("&Run ") + what;
    case kCmdTreeDebug: return std::string("&Debug ") + what;
    default: return CommandText(command);
  }
}

int TreeImage(const std::string& label, bool hasChildren, bool expanded) {
  // Children decide before the label does, so a ".gkp" node with children shows 0 or 1 and gets 2
  // only without them.
  if (hasChildren) return expanded ? 1 : 0;
  if (label == "RLLs") return 0;
  std::string lower = plat::Lower(label);
  if (Has(lower, ".gkp")) return 2;
  if (Has(lower, ".ks")) return 3;
  if (Has(lower, ".dll")) return 4;
  return 5;
}

std::string DockingText(bool floating) { return floating ? "Doc&k" : "&Undock"; }

}  // namespace wb
