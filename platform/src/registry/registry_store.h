// The hive files: HKEY_LOCAL_MACHINE -> <windir>/registry/machine.reg,
// HKEY_CLASSES_ROOT -> <windir>/registry/classes.reg, HKEY_CURRENT_USER ->
// <windir>/user.reg (the Windows directory defaults to
// ${XDG_CONFIG_HOME:-$HOME/.config}/qel, so a test's $QEL_WINDIR keeps its
// user hive private too). Reads are cached by file stamp; changes are made
// under the directory's write lock and written atomically. HKEY_CLASSES_ROOT
// reads the user's classes over the installation's (platform/reg_classes.h).
#pragma once
#include "registry_tree.h"

#include <functional>
#include <memory>

namespace plat::reg {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

std::string HiveFile(Hive hive);
// The hive's keys (an empty root when the file does not exist yet).
std::shared_ptr<const Node> Load(Hive hive);
// Runs 'edit' on the current hive under the lock; writes the hive when it
// set 'changed'. Returns edit's result, or a Windows error from the write.
LONG Modify(Hive hive, const std::function<LONG(Node& root, bool& changed)>& edit);

}  // namespace plat::reg
