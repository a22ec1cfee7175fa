// The binding of vendor libraries: one family per library, bound by name on
// the first call of any of its wrappers, its functions resolved at once into
// the family's table.
#pragma once
#include <atomic>

#include "platform/wintypes.h"

// One row of a family table: the exported name and its address, null until
// the family is bound and the not-found stub where the library lacks the name.
struct DialAPIFuncEntry {
  const char* name;
  void* address;
};

struct VendorFamily {
  const char* first;          // blank or empty: never loaded
  const char* firstIfNewer;   // replaces 'first' once any family loaded a first name
  const char* second;
  const char* description;
  DialAPIFuncEntry* table;
  int rows;
  VendorFamily* bindFirst;    // bound before this family (the SRL before the voice family)
  bool untilLoaded;           // a failed load is tried again on the next call
  HMODULE handle = nullptr;
  std::atomic<bool> bound{false};
};

extern "C" void DLGCFUNCNOTFOUND_DUMMY();

// Loads the library under its first, else its second name and fills 'table'.
HMODULE LoadVendorLibrary(const char* first, const char* second, DialAPIFuncEntry* table, int rows,
                          const char* description);
// The lines of a library found: its path, its version and its file time.
void TraceLibraryFound(const char* path);
void TraceProductVersion(const char* path);
void TraceFileCreated(const char* path);
// Points every row at the stub and frees the library.
void UnloadVendorLibrary(HMODULE handle, DialAPIFuncEntry* table, int rows);
// Once per process: the start libraries and the client's first-load step.
void PreloadVendorLibraries();

// Set once any family's library loaded under its first name.
int IsNewerLibraryFound();
int SetNewerLibraryFound(int mark);

// The family's lazy block, run under the process-wide binding lock.
void BindFamilySlow(VendorFamily& family);
inline void BindFamily(VendorFamily& family) {
  if (!family.bound.load(std::memory_order_acquire)) BindFamilySlow(family);
}

// A row that cannot be called: the library or the function is missing.
inline bool Unbound(const void* address) {
  return !address || address == reinterpret_cast<const void*>(&DLGCFUNCNOTFOUND_DUMMY);
}
