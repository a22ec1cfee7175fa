// Loading plug-ins at start: their records, the global function table and the
// exit calls at stop.
#include <cstring>
#include <vector>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/start.h"
#include "plugin_interface.h"
#include "plugin_table.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settings/settings.h"

// Loads the plug-in libraries named in the settings, gathers their functions in one numbered table
// and takes them down again at stop. The start step empties the table, notes the engine thread and
// loads the paths in turn; a load asks the library for its rows, logs them, then turns each name
// into an address. The first failure ends the start step. At stop the exit functions run while the
// libraries are still loaded, then the registrations are dropped, and only then are the libraries
// freed.
PluginTable g_plugins;

namespace {

using RllInfoFn = std::int32_t (*)(const void* enginePath, std::uint16_t* count,
                                   const RLLFUNCINFO** table, void* version);
using IntFn = std::int32_t (*)();

// Zero while no plug-ins are in use: rll_on_engine_thread() then says no on every thread, so
// registrations are refused before the start step and after the unloading.
DWORD g_plugin_engine_thread = 0;

// Reads the thread's last error, so it must run before another call can change that value.
std::string error_text() { return plat::WinErrorText(GetLastError()); }

std::u16string version_of(bool unicode, const char16_t* wide, const char* narrow) {
  std::u16string v = unicode ? std::u16string(wide) : plat::AnsiToU16(narrow);
  if (v.size() > 13) v.resize(13);
  return v;
}

// The result may point into buf, which needs 16 bytes and must outlive its use. A row of kind 3 is
// logged as "name,3", an exit function as "name,x".
const char* kind_mark(std::int32_t kind, char* buf) {
  if (kind == EXIT_FUNC) return "x";
  if (kind == ENTRY_FUNC) return "s";
  if (kind == VAR_ARGS) return "?";
  std::snprintf(buf, 16, "%d", kind);
  return buf;
}

void log_table(const PluginRecord& p, const std::string& path, const RLLFUNCINFO* rows, unsigned count) {
  // The table is one block of many lines, so stamps are off while it is written; the value
  // returned here is put back at the end.
  bool stamps = log_set_stamp(false);
  log_printf("Loaded %s RLL %s\nRLL ver=%s Address=0x%08lx\n", p.unicode ? "UNICODE" : "ASCII",
             path.c_str(), plat::U16ToUtf8(p.version.c_str()).c_str(),
             static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p.module)));
  for (unsigned i = 0; i < count; ++i) {
    char buf[16];
    // This runs before enter_rows checks the names, so a function the library lacks is still
    // listed, with address 0, ahead of the error that stops the load.
    FARPROC fn = GetProcAddress(p.module, rows[i].name ? rows[i].name : "");
    log_printf("\t0x%08lx  %s,%s\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(fn)),
               rows[i].name ? rows[i].name : "", kind_mark(rows[i].kind, buf));
  }
  log_set_stamp(stamps);
}

bool enter_rows(PluginRecord& p, int index, const std::string& path, const RLLFUNCINFO* rows, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    // The limit is for all plug-ins together, not for one.
    if (g_plugins.functions.size() >= PluginTable::kMaxFunctions)
      return startup_error("RLL %s, too many RLL functions (%zu)", path.c_str(), PluginTable::kMaxFunctions);
    const char* name = rows[i].name ? rows[i].name : "";
    FARPROC fn = GetProcAddress(p.module, name);
    if (!fn)
      return startup_error("RLL %s, GetProcAddress(%s) failed, %s", path.c_str(), name, error_text().c_str());
    // A function's number is its place in this list, so no row may be skipped. If the first
    // plug-in has 5 rows, row 0 of the second gets number 5.
    g_plugins.functions.push_back({rows[i].kind, name, reinterpret_cast<void*>(fn), index, rows[i].secret});
    if (rows[i].kind == EXIT_FUNC) p.exit = reinterpret_cast<void (*)()>(fn);
    // The start function runs as soon as its row is entered, before the later rows are and before
    // the plug-in has its record in the table.
    if (rows[i].kind == ENTRY_FUNC) reinterpret_cast<void (*)()>(fn)();
  }
  return true;
}

}  // namespace

bool rll_on_engine_thread() { return g_plugin_engine_thread && GetCurrentThreadId() == g_plugin_engine_thread; }

bool rll_load(const std::string& path, int index) {
  HMODULE module = LoadLibrary(path.c_str());
  if (!module) return startup_error("Failed to load RLL %s, %s", path.c_str(), error_text().c_str());
  PluginRecord p;
  p.module = module;
  auto api = reinterpret_cast<IntFn>(GetProcAddress(module, "RLLAPIVersion"));
  auto uni = reinterpret_cast<IntFn>(GetProcAddress(module, "IsUnicode"));
  // Both exports are optional: without them the plug-in counts as API version 1 and as ANSI.
  p.apiVersion = api ? api() : 1;
  p.unicode = uni && uni() != 0;
  auto info = reinterpret_cast<RllInfoFn>(GetProcAddress(module, "RLLInfo"));
  if (!info) return startup_error("%s does not export RLLInfo, is not a valid RLL", path.c_str());
  const std::string& engine = engine_module_path();
  std::u16string engineW = plat::Utf8ToU16(engine);
  std::string engineA = plat::U16ToAnsi(engineW.c_str());
  std::uint16_t count = 0;
  const RLLFUNCINFO* rows = nullptr;
  char16_t versionW[14] = {};
  char versionA[14] = {};
  // RLLInfo takes untyped pointers, so the path and the version buffer must both have the
  // character width that IsUnicode told.
  std::int32_t rc = p.unicode ? info(engineW.c_str(), &count, &rows, versionW)
                              : info(engineA.c_str(), &count, &rows, versionA);
  if (rc != 0)
    return startup_error("Failed to load RLL \"%s\". This RLL is not compatible with this version of QEL. "
                         "Please use a later version of QEL or a earlier version of the RLL. RLLInfo=0x%lx",
                         path.c_str(), static_cast<unsigned long>(static_cast<std::uint32_t>(rc)));
  // The library fills the buffers, perhaps to the last place; the zero here lets version_of read
  // them as ended texts of at most 13 characters.
  versionW[13] = 0;
  versionA[13] = 0;
  p.version = version_of(p.unicode, versionW, versionA);
  // Without a table the count means nothing; with 0 the loops below never touch rows, and the
  // plug-in loads with no functions.
  if (!rows) count = 0;
  log_table(p, path, rows, count);
  p.functionCount = count;
  if (!enter_rows(p, index, path, rows, count)) return false;
  // The record is copied, so this must follow enter_rows, which sets its exit function.
  g_plugins.records.push_back(p);
  return true;
}

bool RLLOnPymStart() {
  g_plugins.records.clear();
  g_plugins.functions.clear();
  // Must come before the first load, as a start function may register for events at once and that
  // is refused off the engine thread.
  g_plugin_engine_thread = GetCurrentThreadId();
  g_plugin_call = rll_call;
  int index = 0;
  for (int i = 0; i < 16; ++i) {
    std::string path = setting_string(setting_row::RLLs_RLL1 + i);
    // An empty row uses up no index. With only the first and third rows filled the plug-ins get 0
    // and 1, which are also their places in records.
    if (path.empty()) continue;
    if (g_plugins.records.size() >= PluginTable::kMaxPlugins)
      return startup_error("Failed to load RLL %s, too many RLLs", path.c_str());
    if (!rll_load(path, index++)) return false;
  }
  return true;
}

// Registrations end before the libraries go: no event may call into one.
void rll_unload_all() {
  for (const PluginRecord& p : g_plugins.records) {
    // A plug-in may have both an exit row and an RLLExit export; both run, the row's first.
    if (p.exit) p.exit();
    if (auto fn = reinterpret_cast<void (*)()>(GetProcAddress(p.module, "RLLExit"))) fn();
  }
  plugin_events_reset();
  for (const PluginRecord& p : g_plugins.records) FreeLibrary(p.module);
  g_plugins.records.clear();
  g_plugins.functions.clear();
  g_plugin_engine_thread = 0;
}

int rll_check_library(int index, std::string* kind, std::u16string* version) {
  if (index < 0 || index >= static_cast<int>(g_plugins.records.size())) return -1;
  *kind = "RLL";
  *version = g_plugins.records[static_cast<std::size_t>(index)].version;
  return 0;
}

std::string plugin_function_name(int n) {
  // A number outside the table still gives a printable name, 7 for example "<RLL7>".
  if (n < 0 || n >= static_cast<int>(g_plugins.functions.size())) return "<RLL" + std::to_string(n) + ">";
  std::string name = g_plugins.functions[static_cast<std::size_t>(n)].name;
  if (name.size() > 256) name.resize(256);
  return name;
}

// Function 0 is a real one, so only a negative number can mean that none is running.
bool in_plugin() { return g_plugins.current >= 0; }

std::string current_plugin_function_name() {
  return in_plugin() ? plugin_function_name(g_plugins.current) : "(None)";
}
