// Dynamic libraries by Windows module name. "LIBGC.DLL" -> "libgc.so",
// "engine.dll" -> "libengine.so"; searched in $QEL_LIBPATH (colon-separated),
// then <prefix>/lib/qel, then the system loader path.
#pragma once
#include "platform/wintypes.h"
#include <string>
#include <string_view>

namespace plat {
std::string ModuleFileName(std::string_view windowsName);   // "LIBGC.DLL" -> "libgc.so"
// Full path of the first match on the search path, or empty.
std::string FindModule(std::string_view windowsName);
// The module holding 'address' (code or data), without adding a reference;
// nullptr when no module does. For a library to find its own file name.
HMODULE ModuleOf(const void* address);
// A module's own table of exports, asked first by GetProcAddress on that
// module: it serves names the module cannot export globally without
// replacing another library's symbol for the whole process (a module's
// "getpid" would be the C library's). nullptr removes the table.
using ExportLookup = FARPROC (*)(const char* name);
void SetModuleExports(HMODULE module, ExportLookup lookup);
}  // namespace plat

HMODULE LoadLibrary(const char* name);
BOOL FreeLibrary(HMODULE module);
// Without loading anything: a loaded library, or the running program when the
// name is the executable's base name ("profcli.exe"); nullptr -> the program.
HMODULE GetModuleHandle(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
// Points fn at an export of lib; nullptr when lib or the export is missing.
template <class F>
void BindProc(HMODULE lib, const char* name, F& fn) {
  fn = lib ? reinterpret_cast<F>(GetProcAddress(lib, name)) : nullptr;
}
// The table of functions a library loaded on first use gives through its one
// export; nullptr when the library or the export is missing. The library stays.
template <class Table>
const Table* LoadTable(const char* library, const char* exportName) {
  const Table* (*get)() = nullptr;
  BindProc(LoadLibrary(library), exportName, get);
  return get ? get() : nullptr;
}
DWORD GetModuleFileName(HMODULE module, char* buf, DWORD size);
