#include "wbproject/project_tree.h"

#include <set>

#include "platform/path.h"
#include "platform/text.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/text_lines.h"

namespace wb {
namespace {

bool Has(const std::string& lower, const char* part) { return lower.find(part) != std::string::npos; }

// The file name part of an entry, as the tree labels it.
std::string Title(const std::string& entry) {
  std::string name = plat::NormalizeSeparators(entry);
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

void WriteExpanded(const TreeNode& node, TextLineWriter& out) {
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
  root_.label = "Project " + Title(entries.front());
  root_.entry = entries.front();
  TreeNode* current = &root_;
  for (const std::string& entry : entries) {
    std::string lower = plat::Lower(entry);
    if (Has(lower, ".dll") || Has(lower, ".gkp") || Has(lower, ".flw")) continue;
    if (Has(lower, ".ks")) {
      TreeNode app{"Application " + Title(entry), entry, false, {}};
      app.children.push_back(TreeNode{Title(entry), entry, false, {}});
      root_.children.push_back(std::move(app));
      current = &root_.children.back();
    } else {
      current->children.push_back(TreeNode{Title(entry), entry, false, {}});
    }
  }
  TreeNode folder{pluginFolder, pluginFolder, false, {}};
  for (const std::string& entry : entries)
    if (Has(plat::Lower(entry), ".dll")) folder.children.push_back(TreeNode{Title(entry), entry, false, {}});
  root_.children.push_back(std::move(folder));
}

std::string ProjectTree::StatePath(const std::string& projectPath) {
  std::string ext = plat::Extension(projectPath);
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
    for (;;) labels.insert(in.ReadLine());
  } catch (const ArchiveError&) {
  }
  Expand(root_, labels);
}

}  // namespace wb
