// The once-per-process start of the binding and the families' lazy block.
// Both run under one process-wide lock, so two threads binding a family at
// the same time load its library once; the lock is recursive because the
// client's first-load step may itself call wrappers.
#include <atomic>
#include <mutex>

#include "binding.h"
#include "platform/dynlib.h"
#include "velim/client_binding.h"
#include "vendorapi/wrappers.h"

namespace {

std::recursive_mutex g_bindLock;
std::atomic<bool> g_preloaded{false};
std::atomic<bool> g_withoutClient{false};

}  // namespace

void PreloadVendorLibraries() {
  if (g_preloaded.load(std::memory_order_acquire)) return;
  std::lock_guard lock(g_bindLock);
  if (g_preloaded.load(std::memory_order_relaxed)) return;
  g_preloaded.store(true, std::memory_order_release);
  LoadLibrary("LIBECMT.DLL");
  LoadLibrary("libd42mt.dll");
  if (!g_withoutClient.load()) OnFirstDllLoad();
}

void SetVendorBindingWithoutClient() { g_withoutClient.store(true); }

void BindFamilySlow(VendorFamily& family) {
  std::lock_guard lock(g_bindLock);
  if (family.bound.load(std::memory_order_relaxed)) return;
  PreloadVendorLibraries();
  if (family.bindFirst) BindFamily(*family.bindFirst);
  if (family.handle) return family.bound.store(true, std::memory_order_release);
  const char* first = family.firstIfNewer && IsNewerLibraryFound() ? family.firstIfNewer : family.first;
  family.handle =
      LoadVendorLibrary(first, family.second, family.table, family.rows, family.description, family.boardVersions);
  if (family.handle || !family.untilLoaded) family.bound.store(true, std::memory_order_release);
}
