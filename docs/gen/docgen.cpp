// docgen <folder> [plug-in library...]: writes builtins.md and settings.md,
// the reference pages made from the builtin and settings tables and from
// the function tables of the plug-ins given, into the folder.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builtin_page.h"
#include "plugin_page.h"
#include "settings_page.h"

namespace {

bool Save(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  f.close();
  if (f) return true;
  std::fprintf(stderr, "docgen: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: docgen <folder> [plug-in library...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::ostringstream builtins, settings;
  std::string problem;
  if (!docgen::WriteBuiltinPage(builtins, &problem)) {
    std::fprintf(stderr, "docgen: kx/builtin_docs.inc: %s\n", problem.c_str());
    return 1;
  }
  if (!docgen::WritePluginSection(builtins, std::vector<std::string>(argv + 2, argv + argc), &problem)) {
    std::fprintf(stderr, "docgen: %s\n", problem.c_str());
    return 1;
  }
  if (!docgen::WriteSettingsPage(settings, &problem)) {
    std::fprintf(stderr, "docgen: %s\n", problem.c_str());
    return 1;
  }
  return Save(dir + "/builtins.md", builtins.str()) && Save(dir + "/settings.md", settings.str()) ? 0 : 1;
}
