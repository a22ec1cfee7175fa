// Windows module names to shared-object file names and the library search.
#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/text.h"

#include "dynlib_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace plat {
namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// <prefix>/lib/qel beside the running program's bin/.
std::string LibraryDir() {
  std::string exe = ExecutablePath();
  return exe.substr(0, exe.rfind('/')) + "/../lib/qel";
}

// $QEL_LIBPATH, then <prefix>/lib/qel.
std::vector<std::string> SearchDirs() {
  std::vector<std::string> dirs;
  if (const char* env = getenv("QEL_LIBPATH")) {
    std::string_view rest = env;
    while (!rest.empty()) {
      // The last entry has no colon and ends with the string; the second min keeps remove_prefix
      // within it. Empty entries are skipped, so "a::b" gives a and b.
      std::size_t colon = std::min(rest.find(':'), rest.size());
      if (colon > 0) dirs.emplace_back(rest.substr(0, colon));
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
  }
  dirs.push_back(LibraryDir());
  return dirs;
}

}  // namespace

// "C:\Qel\Foo.DLL" becomes "foo.dll", then "foo", then "libfoo.so". A name already ending in ".so"
// loses its folder and is lowered, but gets no "lib" in front.
std::string ModuleFileName(std::string_view windowsName) {
  std::size_t sep = windowsName.find_last_of("/\\");
  std::string base = Lower(sep == std::string_view::npos ? windowsName : windowsName.substr(sep + 1));
  if (base.ends_with(".so")) return base;
  if (base.ends_with(".dll")) base.resize(base.size() - 4);
  if (!base.starts_with("lib")) base = "lib" + base;
  return base + ".so";
}

// A name with a folder is looked for in that folder alone, whose case is kept while the file name
// is lowered. On an empty result LoadLibrary hands the bare file name to dlopen, so the system
// loader's own search follows.
std::string FindModule(std::string_view windowsName) {
  std::string file = ModuleFileName(windowsName);
  std::size_t sep = windowsName.find_last_of("/\\");
  if (sep != std::string_view::npos) {
    std::string dir(windowsName.substr(0, sep));
    std::replace(dir.begin(), dir.end(), '\\', '/');
    std::string path = dir + "/" + file;
    return IsFile(path) ? path : std::string();
  }
  for (const auto& dir : SearchDirs()) {
    std::string path = dir + "/" + file;
    if (IsFile(path)) return path;
  }
  return {};
}

std::string FindSimulatedModule(std::string_view windowsName) {
  // A name with a folder asks for one place, so it gets no simulated substitute.
  if (windowsName.find_first_of("/\\") != std::string_view::npos) return {};
  std::string path = LibraryDir() + "/sim/" + ModuleFileName(windowsName);
  return IsFile(path) ? path : std::string();
}

}  // namespace plat
