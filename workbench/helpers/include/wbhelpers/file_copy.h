// Copies of installation files into a project, each failure shown in an
// error box naming the system error.
#pragma once
#include <string>

namespace wb {

// Copies srcDir/name to dstDir/name unless the destination exists already
// (then it succeeds without copying).
bool CopyOneFile(const std::string& name, const std::string& srcDir, const std::string& dstDir);

// Copies every file directly in srcDir (not its folders) into dstDir,
// creating dstDir when missing; stops at the first failure.
bool CopyDirectoryFiles(const std::string& srcDir, const std::string& dstDir);

}  // namespace wb
