/*
 * Holds the one stream that results are written to: standard output until SetOutputFile succeeds,
 * then the opened file, whose name is kept for the error text of FinishOutput.
 */
#include "output.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {
FILE* g_out = nullptr;
std::string g_name = "stdout";
}

FILE* Out() { return g_out ? g_out : stdout; }

bool SetOutputFile(const char* name) {
  FILE* f = std::fopen(name, "w");
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
    return false;
  }
  // Reached only once the new file is open, so a failed open leaves the earlier stream in use.
  if (g_out) std::fclose(g_out);
  g_out = f;
  g_name = name;
  return true;
}

bool FinishOutput() {
  if (std::fflush(Out()) == 0 && !std::ferror(Out())) return true;
  // The stream's error flag can outlast errno, so EIO stands in when errno is 0.
  std::fprintf(stderr, "%s: %s\n", g_name.c_str(), std::strerror(errno ? errno : EIO));
  return false;
}
