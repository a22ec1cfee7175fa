// Names of GlobalCall line devices: the name of the network or resource
// device behind the line device, found by the library's quiet handle queries.
// Which query worked last is remembered for the next device.
#include <atomic>
#include <cstring>
#include <strings.h>

#include "vendor/gc.h"
#include "vendor_families.h"
#include "wrapper_support.h"

namespace {

// Finds a readable name for a GlobalCall line device by asking the library for the resource or
// network handle behind it and then asking for that handle's name. GetGcDeviceName runs the two
// queries in the order kept in two shared flags and falls back to the line device's own name. Each
// query gets its function through LookupRow, which loads the library on first need, and reports a
// missing function or an exception as -1.
constexpr int kNetworkHRow = 37;
// Both numbers index g_GcFamily.table and must follow its row order. The addresses are cast to the
// matching function type, so a shifted row would call the wrong function.
constexpr int kResourceHRow = 39;

// Shared by all threads and used as a hint for the next lookup. The start values try the resource
// query first.
std::atomic<int> g_useResource{1};
std::atomic<int> g_useNetwork{0};

// The row of a name lookup, binding the family first; null after a not-found line.
void* LookupRow(int row, const char* fmt, long linedev, int* handle, int type) {
  // The acquire load keeps the table read below from being moved ahead of the flag.
  if (!g_GcFamily.bound.load(std::memory_order_acquire)) LoadGcLibrary();
  void* fn = g_GcFamily.table[row].address;
  if (!Unbound(fn)) return fn;
  char item[24];
  IntPtrToStr(handle, item, sizeof item);
  // The two formats take different arguments, so the row decides which list is passed. The
  // resource call has the type and its name in addition.
  if (row == kResourceHRow)
    TraceNotFound(LogWriter(), fn, fmt, static_cast<unsigned>(linedev), VPtr(handle), static_cast<unsigned>(type),
                  GcDeviceTypeToStr(type), item);
  else
    TraceNotFound(LogWriter(), fn, fmt, static_cast<unsigned>(linedev), VPtr(handle), item);
  return nullptr;
}

const char* NameOfHandle(int handle) {
  const char* name = ATDV_NAMEP(handle);
  return name ? name : "?";
}

}  // namespace

int GcGetResourceHForName(long linedev, int* resourceh, int type) {
  static const char kCall[] = "gc_GetResourceH(0x%x, 0x%p, 0x%x[%s]), *networkhp=%s";
  void* fn = LookupRow(kResourceHRow, kCall, linedev, resourceh, type);
  if (!fn) return -1;
  if (IsLogOnEntry() && IsLogStructs()) {
    char item[24];
    TraceOnEntry(LogWriter(), kCall, static_cast<unsigned>(linedev), VPtr(resourceh), static_cast<unsigned>(type),
                 GcDeviceTypeToStr(type), IntPtrToStr(resourceh, item, sizeof item));
  }
  // An exception from the library ends here as -1, so the caller just moves on to the other query.
  try {
    return reinterpret_cast<decltype(&gc_GetResourceH)>(fn)(linedev, resourceh, type);
  } catch (...) {
    TraceException(LogWriter(), "gc_GetResourceH");
    return -1;
  }
}

int GcGetNetworkHForName(long linedev, int* networkh) {
  void* fn = LookupRow(kNetworkHRow, "gc_GetNetworkH(0x%x, 0x%p), *networkhp=%s", linedev, networkh, 0);
  if (!fn) return -1;
  if (IsLogOnEntry() && IsLogStructs())
    TraceOnEntry(LogWriter(), "gc_GetNetworkH(0x%x, 0x%p)", static_cast<unsigned>(linedev), VPtr(networkh));
  try {
    return reinterpret_cast<decltype(&gc_GetNetworkH)>(fn)(linedev, networkh);
  } catch (...) {
    TraceException(LogWriter(), "gc_GetNetworkH");
    return -1;
  }
}

const char* GetGcDeviceName(long linedev) {
  int handle = -1;
  // Two rounds make sure both queries get a turn whichever flag is set. Starting with the network
  // query, a failure in round 0 sets the resource flag, and round 1 then tries that.
  for (int round = 0; round < 2; ++round) {
    if (g_useResource.load()) {
      if (GcGetResourceHForName(linedev, &handle, GC_NETWORKDEVICE) == 0) return NameOfHandle(handle);
      // Switching the flags here lets the network query below run in the same round. If it
      // succeeds, the next device starts with it.
      g_useResource.exchange(0);
      g_useNetwork.exchange(1);
    }
    if (g_useNetwork.load()) {
      if (GcGetNetworkHForName(linedev, &handle) == 0) return NameOfHandle(handle);
      g_useResource.exchange(1);
      g_useNetwork.exchange(0);
    }
  }
  const char* own = ATDV_NAMEP(linedev);
  if (!own || SafeStr(own) != own || !*own) return "?";
  if (strcasecmp(own, "Invalid Device") != 0) return own;
  gc_GetResourceH(linedev, &handle, GC_NETWORKDEVICE);
  gc_GetNetworkH(linedev, &handle);
  return "?";
}

const char* GcDeviceNameForTrace(long linedev) { return GetGcDeviceName(linedev); }
