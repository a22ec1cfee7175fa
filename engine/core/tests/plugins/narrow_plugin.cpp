// An 8-bit plug-in of interface version 1 (no RLLAPIVersion, no IsUnicode)
// with a start function, one script function and an exit function.
#include <cstdio>
#include <cstring>
#include <string>

#include "plugin_abi.h"

namespace {

using LogFn = void (*)(const char*, ...);
LogFn g_log = nullptr;
std::string g_result;

// Runs when the engine releases the library.
struct Unload {
  ~Unload() {
    if (g_log) g_log("narrow plug-in unloaded");
  }
} g_unload;

}  // namespace

PLUGIN_EXPORT void na_start() { g_log("narrow plug-in started"); }
PLUGIN_EXPORT void na_exit() { g_log("narrow plug-in exit"); }
PLUGIN_EXPORT void RLLExit() { g_log("narrow plug-in RLLExit"); }

// The length of each argument as it arrived, joined by "/".
PLUGIN_EXPORT const char* na_len(int argc, const char** argv) {
  g_result.clear();
  for (int i = 0; i < argc; ++i) g_result += (i ? "/" : "") + std::to_string(std::strlen(argv[i]));
  return g_result.c_str();
}

PLUGIN_EXPORT std::int32_t RLLInfo(const void* enginePath, std::uint16_t* count, const RLLFUNCINFO** table,
                                   void* version) {
  static const RLLFUNCINFO kRows[] = {ROW(ENTRY_FUNC, "na_start"), ROW(VAR_ARGS, "na_len"), ROW(EXIT_FUNC, "na_exit")};
  if (enginePath) {
    g_log = engine_callback<LogFn>(LoadLibrary(static_cast<const char*>(enginePath)), "pymlog");
    if (!g_log) return 1;
  }
  *count = 3;
  *table = kRows;
  std::strcpy(static_cast<char*>(version), "N1.0");
  return 0;
}
