// Tests on project files before they are opened.
#pragma once
#include <string>

namespace wb {

// The project file format this release writes.
constexpr int kProjectFileVersion = 107;

// True when the first "strFileVersion" line of the file carries a version
// below the current one; false for a file that cannot be read or has no
// such line.
bool IsOldProject(const std::string& path);

// True when the file exists and nobody may write it (no write bit set).
bool IsFileReadOnly(const std::string& path);

// 0 when the file can be opened for reading, else why not as an errno
// value (a folder, a pipe, a device or a socket give EACCES); the test
// never waits.
int ReadError(const std::string& path);

}  // namespace wb
