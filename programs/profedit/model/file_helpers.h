// Copying, deleting and appending the profile's files, each failure shown
// to the user with the system's text.
#pragma once
#include <string>

namespace profedit {

bool FileExists(const std::string& name);
// Exists and holds at least one byte.
bool FileHasData(const std::string& name);
bool CopyProfileFile(const std::string& from, const std::string& to);
// A missing file counts as deleted.
bool DeleteProfileFile(const std::string& name);
bool AppendFile(const std::string& from, const std::string& to);
// Creates or truncates the change list.
bool EraseChangeList();
bool ChangeListExists();
bool ChangeListBackupExists();

}  // namespace profedit
