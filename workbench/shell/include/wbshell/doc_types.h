// The document types of the workbench, in their registration order: what
// the Open dialog filters on, what a file given on the command line counts
// as, and what the file-type registration writes.
#pragma once
#include <string>
#include <vector>

namespace wb {

// Document type numbers the rest of the shell asks for.
enum class DocType {
  Chart = 135, Project = 128, Function = 130, Declaration = 172, Include = 169, Program = 131,
  DebugSource = 999, DebugTasks = 506, ErrorFile = 134, LogFile = 133
};

struct DocTypeInfo {
  DocType type;
  const char* name;       // the type's long name
  const char* extension;  // with the dot; empty for the debugger's types
  const char* progId;
  const char* mimeType;
  int icon;
};

const std::vector<DocTypeInfo>& DocTypes();
// The type whose extension the file name ends with (any case), or null.
const DocTypeInfo* DocTypeForFile(const std::string& path);

// The Open dialog's filter, in the "text|patterns|...||" form.
constexpr const char kOpenFilter[] =
    "workbench Files (*.gkp; *.ks; *.fun; *.inc; *.dec)|*.gkp; *.ks; *.fun; *.inc; *.dec|workbench Projects "
    "(*.gkp)|*.gkp|QEL Programs (*.ks)|*.ks|QEL Functions (*.fun)|*.fun|QEL Includes (*.inc)|*.inc|QEL "
    "Declarations (*.dec)|*.dec||";
constexpr const char kProjectFilter[] = "workbench Projects (*.gkp)|*.gkp||";

struct FileFilter {
  std::string text;
  std::vector<std::string> patterns;
};
// "Text|*.a; *.b|Other|*.c||" -> {{"Text", {"*.a", "*.b"}}, {"Other", {"*.c"}}}.
std::vector<FileFilter> ParseFilter(const std::string& filter);

}  // namespace wb
