// Slot numbers for log names: the index of an id in a table of 999 entries
// in named shared memory, the same for every process of the user. Entries
// are never given back while the table exists.
#include "comobject/log_file.h"
#include "comobject/object_module.h"

#include "platform/process.h"
#include "platform/sync.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <mutex>

namespace {

constexpr int kSlots = 999;
constexpr int kNoSlot = 65535;
constexpr DWORD kMutexWaitMs = 600000;
constexpr char kMutexName[] = "WYX Log Filemap Mutex";

struct SlotTable {
  const char* area;
  const char* mappingFailed;   // the texts of this table's failures
  const char* full;
  std::array<std::atomic<std::uint32_t>, kSlots> cache{};   // ids this module looked up
  std::uint32_t* entries = nullptr;                          // mapped for the life of the process
};

// Failures go to the module's client (its lock is re-entrant: a slot is
// looked up while naming that client).
__attribute__((format(printf, 1, 2))) void report(const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  std::lock_guard lock(ModuleLogLock());
  ModuleLogFile().Print("%s", text);
}

HANDLE table_mutex() {
  static HANDLE mutex = [] {
    HANDLE made = CreateMutex(nullptr, FALSE, kMutexName);
    if (!made) report("CreateMutex(NULL,FALSE,\"%s\")\n", kMutexName);
    return made;
  }();
  return mutex;
}

bool take(HANDLE mutex) {
  const DWORD w = WaitForSingleObject(mutex, kMutexWaitMs);
  if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) return true;
  if (w == WAIT_TIMEOUT) report("Mutex \"%s\" timeout (%ld ms)\n", kMutexName, static_cast<long>(kMutexWaitMs));
  else report("WaitForSingleObject(0x%lx,%ld) failed on \"%s\"\n", reinterpret_cast<unsigned long>(mutex),
              static_cast<long>(kMutexWaitMs), kMutexName);
  return false;
}

void give_back(HANDLE mutex) {
  if (ReleaseMutex(mutex)) return;
  const DWORD err = GetLastError();
  report("ReleaseMutex(0x%lx) failed on \"%s\" with error %d (0x%x)\n", reinterpret_cast<unsigned long>(mutex),
         kMutexName, static_cast<int>(err), static_cast<unsigned>(err));
}

int find_or_take(std::uint32_t* entries, std::uint32_t id) {
  for (int i = 0; i < kSlots; ++i)
    if (entries[i] == id) return i;
  for (int i = 0; i < kSlots; ++i) {
    if (entries[i] == 0) {
      entries[i] = id;
      return i;
    }
  }
  return kNoSlot;
}

int slot_of(SlotTable& table, std::uint32_t id) {
  for (int i = 0; i < kSlots; ++i)
    if (table.cache[static_cast<std::size_t>(i)].load(std::memory_order_relaxed) == id) return i;
  HANDLE mutex = table_mutex();
  if (!mutex || !take(mutex)) return kNoSlot;
  bool created = false;
  if (!table.entries)
    table.entries = static_cast<std::uint32_t*>(MapSharedMemory(table.area, kSlots * sizeof(std::uint32_t), &created));
  int slot = kNoSlot;
  if (!table.entries) {
    report("%s", table.mappingFailed);
  } else {
    slot = find_or_take(table.entries, id);
    if (slot == kNoSlot) report("%s", table.full);
    else table.cache[static_cast<std::size_t>(slot)] = id;
  }
  give_back(mutex);
  return slot;
}

SlotTable g_threads{"WYX Log Thread Memory", "Internal error.  Unable to create mapping file.\n",
                    "Internal error.  Thread table is full.\n", {}};
SlotTable g_processes{"WYX Log Process Memory", "Internal error.  Unable to create file mapping.\n",
                      "Internal error.  Process table is full.\n", {}};
SlotTable g_instances{"WYX Log Instance Memory", "Internal error.  Unable to create mapping file.\n",
                      "Internal error.  Instance table is full.\n", {}};

}  // namespace

int GetThreadLogSlot() { return slot_of(g_threads, GetCurrentThreadId()); }
int GetProcessLogSlot() { return slot_of(g_processes, GetCurrentProcessId()); }
int GetInstanceLogSlot(const void* instance) {
  auto addr = reinterpret_cast<std::uintptr_t>(instance);
  return slot_of(g_instances, static_cast<std::uint32_t>(addr ^ (addr >> 32)));
}
