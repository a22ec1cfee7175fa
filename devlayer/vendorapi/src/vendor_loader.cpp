// Loading a family's library: the two names, the lines that say what was
// found, and the table of exported addresses.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "binding.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "vendorapi/trace.h"

namespace {

// Set once a library loads under its first name and kept across unloads; SetNewerLibraryFound is
// what can clear it.
std::atomic<int> g_newerMark{0};
// Guards g_path, which is shared by all loads. TraceFound holds it while the lines are written, so
// a log writer must not re-enter TraceFound on the same thread.
std::mutex g_pathLock;
char g_path[260];

// A blank or empty first name stands for "no first name" and never loads.
HMODULE TryLoad(const char* name, DWORD* error) {
  if (!name || !*name || std::strcmp(name, " ") == 0) {
    *error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  HMODULE lib = LoadLibrary(name);
  *error = lib ? ERROR_SUCCESS : GetLastError();
  return lib;
}

void TraceFound(HMODULE lib) {
  std::lock_guard lock(g_pathLock);
  // One byte less than the buffer is offered, so the last byte keeps its initial zero and ends
  // even a cut path.
  if (GetModuleFileName(lib, g_path, sizeof g_path - 1) == 0) return;
  TraceLibraryFound(g_path);
}

}  // namespace

// Shared objects carry no version block: nothing to write.
void TraceProductVersion(const char*) {}

// The time shown is that of the last write, in local time. When it cannot be read the line is left
// out. tm_mon counts from 0 and tm_year from 1900, so 0 and 124 print as 01 and 2024.
void TraceFileCreated(const char* path) {
  std::error_code error;
  auto written = std::filesystem::last_write_time(path, error);
  if (error) return;
  std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  std::tm local;
  if (!localtime_r(&seconds, &local)) return;
  WriteLine(LogWriter(), "  Created %02u/%02u/%04u %02u:%02u\n", local.tm_mon + 1, local.tm_mday,
            local.tm_year + 1900, local.tm_hour, local.tm_min);
}

void TraceLibraryFound(const char* path) {
  WriteLine(LogWriter(), "DialAPI:%s found.\n", path);
  TraceProductVersion(path);
  TraceFileCreated(path);
}

int IsNewerLibraryFound() { return g_newerMark.load(); }
int SetNewerLibraryFound(int mark) { return g_newerMark.exchange(mark); }

// Tries the first name, then the second. When both fail it returns null and leaves the table as it
// was.
HMODULE LoadVendorLibrary(const char* first, const char* second, DialAPIFuncEntry* table, int rows,
                          const char* description) {
  DWORD firstError = 0, secondError = 0;
  HMODULE lib = TryLoad(first, &firstError);
  if (lib) {
    g_newerMark = 1;
    if (GetDialogicAPILog()) TraceFound(lib);
  } else {
    lib = TryLoad(second, &secondError);
    if (!lib) {
      if (GetDialogicAPILog())
        WriteLine(LogWriter(), "DialAPI:%s/%s not found %ld/%ld : %s\n", first, second,
                  static_cast<long>(firstError), static_cast<long>(secondError), description);
      return nullptr;
    }
    if (GetDialogicAPILog()) TraceFound(lib);
    // Not subject to the flag word. The mark comes from an earlier load, since this branch means
    // the first name failed here; the library is bound all the same.
    if (g_newerMark) WriteLine(LogWriter(), "BASTOW DIALOGIC VERSION CONFLICT: 4.1 and newer version found.\n");
  }
  for (int i = 0; i < rows; ++i) {
    FARPROC address = GetProcAddress(lib, table[i].name);
    // A missing function does not fail the load: its row gets the dummy's address, so no row is
    // null after a load.
    table[i].address = address ? reinterpret_cast<void*>(address) : reinterpret_cast<void*>(&DLGCFUNCNOTFOUND_DUMMY);
  }
  return lib;
}

void UnloadVendorLibrary(HMODULE handle, DialAPIFuncEntry* table, int rows) {
  // The rows are redirected before the library is released, so none is left pointing into unmapped
  // code.
  for (int i = 0; i < rows; ++i) table[i].address = reinterpret_cast<void*>(&DLGCFUNCNOTFOUND_DUMMY);
  if (handle) FreeLibrary(handle);
}

extern "C" void DLGCFUNCNOTFOUND_DUMMY() {
  LogWriter()("Internal error: function DLGCFUNCNOTFOUND_DUMMY called");
}
