// regsvr32 [/u] [/s] [--system] library...
//          --list [--system]
// Registers (or with /u unregisters) the classes of each object library by
// calling its own DllRegisterServer (DllUnregisterServer). The classes go to
// the user's class registry in the Windows directory, or with --system to
// the installation's (share/qel/registry/classes.reg), which every user of
// the installation reads beneath their own. /s prints failures only.
// --list shows each registered class with its library, flagging libraries
// that are no longer there. Options may also be written -u, -s.
#include "registration.h"

#include "platform/reg_classes.h"
#include "platform/process.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: regsvr32 [/u] [/s] [--system] library...\n"
    "       regsvr32 --list [--system]\n"
    "  /u        unregister the library's classes\n"
    "  /s        silent: print failures only\n"
    "  --system  the installation's classes (every user), not the user's\n"
    "  --list    the registered classes and their libraries\n";

struct Options {
  regsvr::Action action = regsvr::Action::Register;
  bool silent = false;
  bool system = false;
  bool list = false;
  std::vector<std::string> libraries;
};

bool Is(const char* arg, const char* letter) {
  return (arg[0] == '/' || arg[0] == '-') && std::strcmp(arg + 1, letter) == 0;
}

// False on an unknown option or a command line with nothing to do.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (Is(a, "u")) o.action = regsvr::Action::Unregister;
    else if (Is(a, "s")) o.silent = true;
    else if (std::strcmp(a, "--system") == 0) o.system = true;
    else if (std::strcmp(a, "--user") == 0) o.system = false;
    else if (std::strcmp(a, "--list") == 0) o.list = true;
    else if (a[0] == '-' || (a[0] == '/' && std::strlen(a) <= 2)) return false;
    else o.libraries.push_back(a);
  }
  return o.list ? o.libraries.empty() : !o.libraries.empty();
}

int List() {
  int missing = 0;
  for (const regsvr::ClassLine& line : regsvr::ListClasses()) {
    std::printf("%s\n", line.text.c_str());
    if (!line.libraryPresent) ++missing;
  }
  return missing ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (o.system) plat::SetClassesScope(plat::ClassesScope::System);
  if (o.list) return List();
  int failed = 0;
  for (const std::string& library : o.libraries) {
    regsvr::Outcome r = regsvr::Apply(o.action, library);
    if (!r.ok) {
      std::fprintf(stderr, "regsvr32: %s\n", r.text.c_str());
      ++failed;
    } else if (!o.silent) {
      std::printf("%s\n", r.text.c_str());
    }
  }
  return failed ? 1 : 0;
}
