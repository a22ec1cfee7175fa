// The loaded plug-ins and their functions (engine thread only).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

struct PluginRecord {
  HMODULE module = nullptr;
  void (*exit)() = nullptr;   // the last exit function of its table
  unsigned functionCount = 0;
  std::u16string version;
  int apiVersion = 1;
  bool unicode = false;
};

struct PluginFunction {
  std::int32_t kind;
  std::string name;
  void* address;
  int plugin;
  std::uint32_t secret = 0;   // arguments the traces mask, bit i = argument i+1
};

struct PluginTable {
  static constexpr std::size_t kMaxPlugins = 32, kMaxFunctions = 8192;
  std::vector<PluginRecord> records;
  // Numbered from 0 in load order over all plug-ins, as the compiler numbers
  // them in calltsr: start and exit rows take numbers too.
  std::vector<PluginFunction> functions;
  int current = -1;
};
extern PluginTable g_plugins;
