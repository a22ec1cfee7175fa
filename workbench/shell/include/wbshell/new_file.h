// The checks of the New dialog and of the New command: forbidden
// characters in a name, a usable location, the paths a name becomes and the
// conflicts with files already there.
#pragma once
#include <string>

namespace wb {

enum class NewType { Project = 0, Program = 1, Text = 2 };

// The characters a file name may not hold, in the order the message lists them.
extern const char kForbiddenNameChars[];

// Empty for a usable name, else the message that lists the characters.
std::string ForbiddenNameMessage(const std::string& name);
// True when the folder exists or could be made; empty means the current one.
bool MakeLocation(const std::string& location);
constexpr const char kBadLocationMessage[] =
    "The location chosen does not exist and cannot be created.\nPlease choose another location.";

// location + "/" + name, with ".gkp" added unless the name holds it in any case.
std::string NewProjectPath(const std::string& location, const std::string& name);
// location + "/" + name, with 'extension' (".ks", ".flw") added unless the
// lower-case name holds it.
std::string NewFilePath(const std::string& location, const std::string& name, const std::string& extension);

// Empty when a project may be made at the path; else the warning to show.
std::string NewProjectConflict(const std::string& projectPath);
// Empty when neither the program nor its chart exists.
std::string NewProgramConflict(const std::string& programPath, const std::string& chartPath);
// A new text file never takes the place of a file that exists (open in a
// window or not): the warning, or empty.
std::string NewTextConflict(const std::string& textPath);

// The text a new program starts with.
extern const char kNewProgramText[];

}  // namespace wb
