// The project file (.gkp): header, file list, the compiler and runtime
// pages and an environment section, written as UTF-16LE with CR LF lines and
// read from UTF-16 or 8-bit text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "wboptions/page_compiler.h"

namespace wb {

struct ProjectFile {
  ProjectFile();

  std::string strFileVersion = "107";
  std::string szSettingsFilename;
  std::string szProjectBaseName;
  std::vector<std::string> entries;
  CPageCompiler compilerPage{CPageCompiler::kCompilerKind};
  CPageCompiler runtimePage{CPageCompiler::kRuntimeKind};
};

// Reads a whole project file; 'path' names it in failure boxes. Throws
// ArchiveError: kArchiveInvalidFormat for a foreign header key,
// kArchiveEndOfFile for an empty list line or a file that ends early.
void ReadProjectFile(std::string_view bytes, const std::string& path, ProjectFile& out);

// The file's bytes, version 107; ".flw" entries are left out.
std::string WriteProjectFile(const ProjectFile& project);

}  // namespace wb
