/*
 * Saves which tree nodes are expanded, as one label per line, and restores them on load. Parents
 * are written before their children, and restoring depends on that order: each line opens a node
 * and so makes the next level visible to FindVisible.
 */
#include "wbshell/tree_state.h"

#include "platform/debug.h"
#include "platform/path.h"
#include "platform/text.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/text_lines.h"

namespace wb {
namespace {

void Collapse(TreeNode& node) {
  node.expanded = false;
  for (TreeNode& child : node.children) Collapse(child);
}

// The first visible node with the label, walking from the root.
TreeNode* FindVisible(TreeNode& node, const std::string& label) {
  // The label is compared before the expanded test, so a collapsed node can itself be found while
  // its children stay out of reach.
  if (node.label == label) return &node;
  if (!node.expanded) return nullptr;
  for (TreeNode& child : node.children)
    if (TreeNode* found = FindVisible(child, label)) return found;
  return nullptr;
}

void WriteExpanded(const TreeNode& node, TextLineWriter& out) {
  // Stops at a collapsed node; an expanded node beneath it is not saved.
  if (!node.expanded) return;
  out.WriteLine(node.label);
  for (const TreeNode& child : node.children) WriteExpanded(child, out);
}

void Report(const std::string& cause, int line, const std::string& file) {
  std::string text = plat::Format("Error %s line %d\nReading file '%s'.", cause.c_str(), line, file.c_str());
  MessageBox(0, text.c_str(), "Custom Tree", MB_OK | MB_ICONERROR);
}

}  // namespace

void ApplyTreeState(TreeNode& root, const std::string& bytes, const std::string& file) {
  TextLineReader in(bytes);
  in.DetectBom();
  int line = 1;
  // A read error ends the restore, but nodes opened by earlier lines stay open. The line count
  // starts at 1 and names the line that failed.
  try {
    for (; !in.atEnd(); ++line) {
      std::string label = in.ReadLine();
      if (!label.empty())
        if (TreeNode* node = FindVisible(root, label)) node->expanded = true;
    }
  } catch (const ArchiveError& e) {
    Report(ArchiveCauseText(e.cause()), line, file);
  }
}

void LoadTreeState(TreeNode& root, const std::string& projectPath) {
  // Collapsing comes before the early returns, so a project without a readable state file starts
  // with every node closed.
  Collapse(root);
  if (projectPath.empty()) return;
  std::string file = plat::ResolvePath(ProjectTree::StatePath(projectPath));
  std::string bytes;
  if (file.empty() || !plat::ReadWholeFile(file, bytes)) return;
  ApplyTreeState(root, bytes, file);
}

bool SaveTreeState(const TreeNode& root, const std::string& projectPath) {
  // No project means nothing to save, which counts as success.
  if (projectPath.empty()) return true;
  TextLineWriter out;
  WriteExpanded(root, out);
  std::string file = plat::ResolveForCreate(ProjectTree::StatePath(projectPath));
  if (plat::WriteFileAtomic(file, out.bytes(), plat::Sync::Unforced)) return true;
  std::string text = plat::Format("Unable to open %s for writing.", file.c_str());
  MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace wb
