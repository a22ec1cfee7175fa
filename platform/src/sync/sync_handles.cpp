// The handle registry, CloseHandle/DuplicateHandle and the deadline helper.
#include "kernel_object.h"
#include "platform/error.h"
#include "platform/sync.h"

#include <ctime>
#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

std::int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Live objects and how many handles name each one.
struct Registry {
  std::mutex m;
  // All handles to an object together own one of its refs, and each live ObjectRef owns another.
  std::unordered_map<KernelObject*, long> handles;
};

Registry& TheRegistry() {
  static Registry* r = new Registry;   // outlives static destructors of other modules
  return *r;
}

void Unref(KernelObject* obj) {
  // The acquire-release order makes what other threads did to the object before dropping their
  // references visible to the one that deletes it.
  if (obj->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete obj;
}

}  // namespace

Deadline::Deadline(DWORD ms) : infinite_(ms == INFINITE) {
  // Widened before multiplying, as 5000 ms is already 5,000,000,000 ns and exceeds 32 bits.
  if (!infinite_) ns_ = MonotonicNs() + std::int64_t(ms) * 1000000;
}

bool Deadline::Passed() const { return !infinite_ && MonotonicNs() >= ns_; }

int Deadline::RemainingMs() const {
  if (infinite_) return -1;
  std::int64_t left = ns_ - MonotonicNs();
  if (left <= 0) return 0;
  // With 1,500,000 ns left this gives 2. Rounding down would turn the last fraction of a
  // millisecond into 0 and make a poller spin.
  return int((left + 999999) / 1000000);
}

// Meaningful only for a finite deadline: ns_ stays 0 for an infinite one, so callers test
// Infinite() first.
timespec Deadline::Abs() const {
  timespec ts;
  ts.tv_sec = time_t(ns_ / 1000000000);
  ts.tv_nsec = long(ns_ % 1000000000);
  return ts;
}

HANDLE RegisterHandle(std::unique_ptr<KernelObject> object) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.m);
  KernelObject* obj = object.release();
  r.handles[obj] = 1;
  return obj;
}

ObjectRef::ObjectRef(HANDLE h) : obj_(nullptr) {
  auto& r = TheRegistry();
  {
    std::lock_guard lock(r.m);
    // The handle is looked up by pointer value and not dereferenced before it is found.
    auto it = r.handles.find(h);
    if (it != r.handles.end()) {
      obj_ = it->first;
      // Taken under the registry lock: CloseHandle erases the entry under the same lock, so the
      // registry's own reference still exists here.
      obj_->refs.fetch_add(1, std::memory_order_relaxed);
    }
  }
  if (!obj_) SetLastError(ERROR_INVALID_HANDLE);
}

ObjectRef::~ObjectRef() {
  if (obj_) Unref(obj_);
}

int KernelObjectFd(HANDLE h) {
  ObjectRef obj(h);
  return obj ? obj->PollFd() : -1;
}

DWORD TryAcquire(HANDLE h) {
  ObjectRef obj(h);
  return obj ? obj->TryAcquire() : WAIT_FAILED;
}

}  // namespace plat

BOOL CloseHandle(HANDLE h) {
  auto& r = plat::TheRegistry();
  KernelObject* last = nullptr;
  {
    std::lock_guard lock(r.m);
    auto it = r.handles.find(h);
    if (it == r.handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--it->second == 0) {
      last = it->first;
      r.handles.erase(it);
    }
  }
  // Dropped after the lock is released, so a destructor never runs under the registry mutex. If an
  // ObjectRef is still live, the object lasts until that goes.
  if (last) plat::Unref(last);
  return TRUE;
}

HANDLE DuplicateHandle(HANDLE h) {
  auto& r = plat::TheRegistry();
  std::lock_guard lock(r.m);
  auto it = r.handles.find(h);
  if (it == r.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The duplicate is the same pointer, so each one needs its own CloseHandle: after one duplicate
  // the count is 2 and the second close removes the entry.
  ++it->second;
  return h;
}
