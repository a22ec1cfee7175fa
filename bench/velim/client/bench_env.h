// Private Windows and runtime directories for a device-layer benchmark, with
// Velim.INI naming the benchmarks' client module (built next to the programs)
// and an empty saved profile.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/dynlib.h"
#include "velim/profile.h"

namespace velimbench {

inline std::string ProgramDir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/'));
}

// Returns the Windows directory, or an empty text when it cannot be made or
// the client module cannot be loaded (the layer binds only a loaded module).
inline std::string UsePrivateDirs() {
  char pattern[] = "/tmp/velim-bench-XXXXXX";
  if (!mkdtemp(pattern)) return {};
  std::string dir = pattern;
  setenv("QEL_WINDIR", dir.c_str(), 1);
  setenv("QEL_RUNDIR", (dir + "/run").c_str(), 1);
  const char* old = getenv("QEL_LIBPATH");
  std::string libpath = ProgramDir();
  if (old) libpath.append(":").append(old);
  setenv("QEL_LIBPATH", libpath.c_str(), 1);
  std::ofstream(dir + "/Velim.INI") << "[VelimClients]\nvelimbenchclient.dll\n[Profile]\nPath=Profile\n";
  if (!LoadLibrary("velimbenchclient.dll")) return {};
  CProfile profile;
  return profile.Create() && profile.Save() ? dir : std::string();
}

}  // namespace velimbench
