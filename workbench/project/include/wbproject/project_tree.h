// The tree the project window shows: the project node, one application
// node per program with the program and the files that follow it, and the
// plug-in folder. Which nodes are expanded is kept in a state file beside
// the project file.
#pragma once
#include <string>
#include <vector>

namespace wb {

struct TreeNode {
  std::string label;
  std::string entry;  // the project entry the node stands for
  bool expanded = false;
  std::vector<TreeNode> children;
};

class ProjectTree {
 public:
  // Rebuilds the whole tree from the entries (the first is the project file).
  void Build(const std::vector<std::string>& entries, const std::string& pluginFolder);
  void Clear() { root_ = TreeNode{}; }
  bool empty() const { return root_.label.empty(); }
  const TreeNode& root() const { return root_; }
  TreeNode& root() { return root_; }

  // The state file of a project file: its extension replaced by ".gks".
  static std::string StatePath(const std::string& projectPath);
  // One line per expanded node, in the order of a walk over the visible
  // nodes; an empty tree writes nothing.
  bool SaveState(const std::string& projectPath) const;
  // Expands the nodes whose labels the state file lists; a missing file
  // changes nothing.
  void LoadState(const std::string& projectPath);

 private:
  TreeNode root_;
};

}  // namespace wb
