// Named shared memory: a segment in the per-user namespace, zero-filled when
// made; it goes away when the last process unmaps it. Mapping a name twice in
// one process gives the same address; each mapping is unmapped once.
#include "platform/error.h"
#include "platform/sync.h"
#include "sync_shared.h"

#include <map>
#include <mutex>

namespace {

struct Mappings {
  std::mutex m;
  std::multimap<void*, std::shared_ptr<plat::SharedSegment>> live;
};

Mappings& TheMappings() {
  static Mappings* m = new Mappings;
  return *m;
}

}  // namespace

void* MapSharedMemory(const char* name, std::size_t size, bool* created) {
  if (!name || !*name || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool made = false;
  auto seg = plat::SharedSegment::Open(plat::SharedName("mem-", name), size, true, &made, nullptr);
  if (!seg) return nullptr;
  if (created) *created = made;
  SetLastError(made ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  void* p = seg->Memory();
  auto& maps = TheMappings();
  std::lock_guard lock(maps.m);
  maps.live.emplace(p, std::move(seg));
  return p;
}

void UnmapSharedMemory(void* p, std::size_t) {
  std::shared_ptr<plat::SharedSegment> seg;
  auto& maps = TheMappings();
  {
    std::lock_guard lock(maps.m);
    auto it = maps.live.find(p);
    if (it == maps.live.end()) return;
    seg = std::move(it->second);
    maps.live.erase(it);
  }
}
