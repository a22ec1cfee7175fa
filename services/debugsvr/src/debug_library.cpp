/*
 * Loads the debugging library and fills the address table that Get and Call read.
 */
#include "debug_library.h"

#include "platform/dynlib.h"
#include "platform/ini.h"

namespace debugsvr {

namespace {

constexpr DWORD kPathChars = 260;

}  // namespace

bool DebugLibrary::Load(std::string& error) {
  char path[kPathChars + 1] = {};
  GetPrivateProfileString("DLLs", "Debug", "", path, sizeof path, "QEL.INI");
  if (!path[0]) {
    error = "engine Debug DLL name not specified in QEL.INI";
    return false;
  }
  HMODULE module = LoadLibrary(path);
  if (!module) {
    error = "Could not initialize QEL debugger";
    return false;
  }
  BindProc(module, "PymDllStart", start_);
  // Row i belongs to kExportNames[i], the index Get takes from E. GetProcAddress gives null for a
  // missing export, and Call tests for that.
  for (std::size_t i = 0; i < dbg::kExportCount; ++i)
    rows_[i] = reinterpret_cast<void*>(GetProcAddress(module, dbg::kExportNames[i]));
  return true;
}

}  // namespace debugsvr
