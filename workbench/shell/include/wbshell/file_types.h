// Registration of the workbench's file types for this user only: a shared
// MIME package and a desktop entry under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share), never the system's folders.
#pragma once
#include <string>

namespace wb {

// The user's data folder, empty when neither variable gives one.
std::string UserDataDir();

// Writes <data>/mime/packages/qel-workbench.xml and
// <data>/applications/qel-workbench.desktop (starting 'program'), then
// refreshes the user's MIME cache when the tool for it is installed.
// False when a file could not be written.
bool RegisterFileTypes(const std::string& program);
// The same at an ordinary start, quietly: a file is written only when it
// differs from what it should hold (the program moved, a first start), the
// cache refreshed only then, and a failure is left for the next start.
void UpdateFileTypes(const std::string& program);

}  // namespace wb
