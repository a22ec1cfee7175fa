// Where HKEY_CLASSES_ROOT lives. Reads see the user's classes
// (<windir>/registry/classes.reg) laid over the installation's
// (SystemClassesFile: share/qel/registry/classes.reg beside the program's
// bin/), as Windows lays the user's classes over the machine's, so classes
// registered at install serve every user. Writes go to the user's classes
// unless the process chose the installation's, which it then alone reads
// and writes (the registration tool's system-wide mode).
#pragma once
#include <string>

namespace plat {
enum class ClassesScope { User, System };
void SetClassesScope(ClassesScope scope);
std::string SystemClassesFile();
}  // namespace plat
