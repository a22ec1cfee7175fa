#include "output.h"

#include <cerrno>
#include <cstring>

namespace {
FILE* g_out = nullptr;
}

FILE* Out() { return g_out ? g_out : stdout; }

bool SetOutputFile(const char* name) {
  FILE* f = std::fopen(name, "w");
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
    return false;
  }
  if (g_out) std::fclose(g_out);
  g_out = f;
  return true;
}
