// Slot numbers for log names: the index of an id in a table of 999 entries
// in named shared memory, the same for every process of the user. Entries
// are never given back while the table exists.
#include "comobject/log_file.h"

#include "platform/process.h"
#include "platform/sync.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace {

constexpr int kSlots = 999;
constexpr int kNoSlot = 65535;
constexpr DWORD kMutexWaitMs = 600000;
constexpr char kMutexName[] = "WYX Log Filemap Mutex";

struct SlotTable {
  const char* area;
  std::array<std::atomic<std::uint32_t>, kSlots> cache{};   // ids this module looked up
  std::uint32_t* entries = nullptr;                          // mapped for the life of the process
};

HANDLE table_mutex() {
  static HANDLE mutex = CreateMutex(nullptr, FALSE, kMutexName);
  return mutex;
}

int slot_of(SlotTable& table, std::uint32_t id) {
  for (int i = 0; i < kSlots; ++i)
    if (table.cache[static_cast<std::size_t>(i)].load(std::memory_order_relaxed) == id) return i;
  HANDLE mutex = table_mutex();
  if (!mutex) return kNoSlot;
  DWORD w = WaitForSingleObject(mutex, kMutexWaitMs);
  if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) return kNoSlot;
  int slot = kNoSlot;
  bool created = false;
  if (!table.entries)
    table.entries = static_cast<std::uint32_t*>(MapSharedMemory(table.area, kSlots * sizeof(std::uint32_t), &created));
  std::uint32_t* entries = table.entries;
  if (entries) {
    for (int i = 0; i < kSlots && slot == kNoSlot; ++i)
      if (entries[i] == id) slot = i;
    for (int i = 0; i < kSlots && slot == kNoSlot; ++i) {
      if (entries[i] == 0) {
        entries[i] = id;
        slot = i;
      }
    }
    if (slot != kNoSlot) table.cache[static_cast<std::size_t>(slot)] = id;
  }
  ReleaseMutex(mutex);
  return slot;
}

SlotTable g_threads{"WYX Log Thread Memory", {}};
SlotTable g_processes{"WYX Log Process Memory", {}};
SlotTable g_instances{"WYX Log Instance Memory", {}};

}  // namespace

int GetThreadLogSlot() { return slot_of(g_threads, GetCurrentThreadId()); }
int GetProcessLogSlot() { return slot_of(g_processes, GetCurrentProcessId()); }
int GetInstanceLogSlot(const void* instance) {
  auto addr = reinterpret_cast<std::uintptr_t>(instance);
  return slot_of(g_instances, static_cast<std::uint32_t>(addr ^ (addr >> 32)));
}
