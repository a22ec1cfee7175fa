// Which project tree nodes are expanded, kept in the project's state file
// (UTF-16 with its mark, one label and CR LF per expanded node, in the order
// of a walk over the visible nodes). Reading applies each line as it comes,
// so a node expanded by one line shows its children to the next; a failure
// is reported after the lines before it took effect.
#pragma once
#include <string>

#include "wbproject/project_tree.h"

namespace wb {

// Collapses the whole tree, then applies the state file; a missing file
// changes nothing more. A damaged file (the last line without its line end
// included) shows "Error %s line %d\nReading file '%s'." titled "Custom Tree".
void LoadTreeState(TreeNode& root, const std::string& projectPath);
// Writes the expanded nodes; "Unable to open %s for writing." when it cannot.
bool SaveTreeState(const TreeNode& root, const std::string& projectPath);
// The same reading over bytes already in memory; the message names 'file'.
void ApplyTreeState(TreeNode& root, const std::string& bytes, const std::string& file);

}  // namespace wb
