// A temporary settings folder for one test: the registry's files live there
// while the test runs.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct RegistryDir {
  RegistryDir() {
    char pattern[] = "/tmp/phonesimXXXXXX";
    path = mkdtemp(pattern);
    const char* old = std::getenv("QEL_WINDIR");
    if (old) saved = old;
    hadOld = old != nullptr;
    ::setenv("QEL_WINDIR", path.c_str(), 1);
  }
  ~RegistryDir() {
    if (hadOld) ::setenv("QEL_WINDIR", saved.c_str(), 1);
    else ::unsetenv("QEL_WINDIR");
    std::filesystem::remove_all(path);
  }
  std::string path, saved;
  bool hadOld = false;
};
