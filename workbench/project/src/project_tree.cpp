/*
 * Builds the project window's tree from the flat entry list and carries its expanded nodes across
 * rebuilds and sessions. Position in the list decides the parent: a file belongs to the last
 * program before it. SaveState and LoadState identify nodes by label alone, so nodes with equal
 * labels cannot be told apart in the state file.
 */
#include "wbproject/project_tree.h"

#include <set>

#include "platform/path.h"
#include "platform/text.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/text_lines.h"

namespace wb {
namespace {

// The text must already be in lower case.
bool HasPart(const std::string& lower, const char* part) { return lower.find(part) != std::string::npos; }

// The file name part of an entry, as the tree labels it.
std::string Title(const std::string& entry) {
  std::string name = plat::NormalizeSeparators(entry);
  std::size_t slash = name.rfind('/');
  // The normalized copy serves only to find the last separator; the label is cut from the entry as
  // written. "sub\Loop.ks" gives "Loop.ks".
  return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

// The file name without its extension, as the project and application
// nodes show it (and as adding to an application looks it up).
std::string Stem(const std::string& entry) {
  std::string title = Title(entry);
  // Cuts at the last dot, so "Loop.v2.ks" gives "Loop.v2".
  return title.substr(0, title.rfind('.'));
}

void WriteExpanded(const TreeNode& node, TextLineWriter& out) {
  // A collapsed node ends the walk, so expanded nodes beneath it are not recorded.
  if (!node.expanded) return;
  out.WriteLine(node.label);
  for (const TreeNode& child : node.children) WriteExpanded(child, out);
}

void Expand(TreeNode& node, const std::set<std::string>& labels) {
  node.expanded = labels.count(node.label) > 0;
  if (!node.expanded) return;
  for (TreeNode& child : node.children) Expand(child, labels);
}

}  // namespace

void ProjectTree::Build(const std::vector<std::string>& entries, const std::string& pluginFolder) {
  root_ = TreeNode{};
  if (entries.empty()) return;
  root_.label = "Project " + Stem(entries.front());
  root_.entry = entries.front();
  // Files listed before the first program hang directly under the project node.
  TreeNode* current = &root_;
  for (const std::string& entry : entries) {
    std::string lower = plat::Lower(entry);
    if (HasPart(lower, ".dll") || HasPart(lower, ".gkp") || HasPart(lower, ".flw")) continue;
    if (HasPart(lower, ".ks")) {
      TreeNode app{"Application " + Stem(entry), entry, false, {}};
      app.children.push_back(TreeNode{Title(entry), entry, false, {}});
      root_.children.push_back(std::move(app));
      // The pointer is taken again after each push_back, which may move the children. Files are
      // then added to the application's own list, so it stays valid until the next program.
      current = &root_.children.back();
    } else {
      current->children.push_back(TreeNode{Title(entry), entry, false, {}});
    }
  }
  // Added after the loop, because another push_back on the root could invalidate current. The
  // folder appears even when there are no plug-ins.
  TreeNode folder{pluginFolder, pluginFolder, false, {}};
  for (const std::string& entry : entries)
    if (HasPart(plat::Lower(entry), ".dll")) folder.children.push_back(TreeNode{Title(entry), entry, false, {}});
  root_.children.push_back(std::move(folder));
}

std::string ProjectTree::StatePath(const std::string& projectPath) {
  std::string ext = plat::Extension(projectPath);
  // "demo.gkp" becomes "demo.gks"; a path without an extension just gets the new one added.
  return projectPath.substr(0, projectPath.size() - ext.size()) + ".gks";
}

bool ProjectTree::SaveState(const std::string& projectPath) const {
  if (empty()) return true;
  TextLineWriter out;
  WriteExpanded(root_, out);
  return plat::WriteFileAtomic(plat::ResolveForCreate(StatePath(projectPath)), out.bytes(),
                               plat::Sync::Unforced);
}

void ProjectTree::LoadState(const std::string& projectPath) {
  std::string bytes, file = plat::ResolvePath(StatePath(projectPath));
  if (file.empty() || !plat::ReadWholeFile(file, bytes)) return;
  TextLineReader in(bytes);
  in.DetectBom();
  std::set<std::string> labels;
  try {
    // The loop has no exit of its own: the reader throws at the end of the text, and the labels
    // collected so far are used.
    for (;;) labels.insert(in.ReadLine());
  } catch (const ArchiveError&) {
  }
  Expand(root_, labels);
}

}  // namespace wb
