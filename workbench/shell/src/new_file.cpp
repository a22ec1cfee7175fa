/*
 * Checks names and builds paths for new projects, programs and text files. The message functions
 * return an empty string when all is well and otherwise the text to show. The path functions only
 * put a name together, so the conflict checks must be given their results before anything is
 * written.
 */
#include "wbshell/new_file.h"

#include <filesystem>

#include "platform/path.h"
#include "platform/text.h"

namespace wb {

// The dot is not in the list, so a user may type the extension. The same text is shown in the
// message, which keeps the two in step.
const char kForbiddenNameChars[] = " ~`!@#$%^&*()-+={}[]|\"':;><,?/\t";

const char kNewProgramText[] =
    "# Add variable and constant declarations here.\ndec\n\n# Include the Velim Resource Manager REGID "
    "definitions\n\tinclude \"RegIDs.dec\"\n\nenddec\n\n\n# Add the main body of the application "
    "here.\nprogram\n\nendprogram\n\n\n# Add the hangup processing here.\nonhangup\n\nendonhangup\n";

namespace {

bool Exists(const std::string& path) { return !plat::ResolvePath(path).empty(); }

}  // namespace

std::string ForbiddenNameMessage(const std::string& name) {
  if (name.find_first_of(kForbiddenNameChars) == std::string::npos) return {};
  return std::string("A filename cannot contain the following:\n ") + kForbiddenNameChars;
}

// Makes sure the folder exists, with its missing parents. An empty location is accepted and
// creates nothing.
bool MakeLocation(const std::string& location) {
  if (location.empty()) return true;
  std::string path = plat::NormalizeSeparators(location);
  std::string found = plat::ResolvePath(path);
  // Something with this name is already there: a folder will do, but a file in its place is a
  // failure.
  if (!found.empty()) return std::filesystem::is_directory(found);
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return !ec && std::filesystem::is_directory(path);
}

std::string NewProjectPath(const std::string& location, const std::string& name) {
  // Adds the extension only if the name does not hold it in any case: "Demo" becomes "Demo.gkp"
  // and "Demo.GKP" stays.
  std::string file = plat::Lower(name).find(".gkp") == std::string::npos ? name + ".gkp" : name;
  return plat::JoinPath(plat::NormalizeSeparators(location), file);
}

std::string NewFilePath(const std::string& location, const std::string& name, const std::string& extension) {
  // Only the name is lower-cased, so the extension must be passed in lower case, or a typed one is
  // not recognised and is added again.
  std::string file = plat::Lower(name).find(extension) == std::string::npos ? name + extension : name;
  return plat::JoinPath(plat::NormalizeSeparators(location), file);
}

std::string NewProjectConflict(const std::string& projectPath) {
  if (Exists(projectPath)) return "This project name conflicts with an existing project, please choose another name.";
  // Beyond the project file itself, any of these four files in the same folder marks it as holding
  // a project already.
  std::string dir = plat::DirName(projectPath);
  for (const char* sample : {"Ani.ks", "Ani.kx", "Dnis.ks", "Dnis.kx"})
    if (Exists(plat::JoinPath(dir, sample)))
      return "This location already contains an existing project, please choose another directory.";
  return {};
}

// A program and its chart are a pair, so either file is enough to refuse the name.
std::string NewProgramConflict(const std::string& programPath, const std::string& chartPath) {
  if (Exists(programPath) || Exists(chartPath))
    return "This QEL program name conflicts with an existing chart or QEL program, please choose another name.";
  return {};
}

std::string NewTextConflict(const std::string& textPath) {
  if (Exists(textPath)) return "This file name conflicts with an existing file, please choose another name.";
  return {};
}

}  // namespace wb
