// Mutexes: a robust, recursive pthread mutex, process-shared when named. A
// thread or process that ends while owning it leaves it abandoned: the next
// owner gets WAIT_ABANDONED and owns it.
#include "kernel_object.h"
#include "platform/error.h"
#include "platform/sync.h"
#include "sync_shared.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>
#include <string>

namespace {

struct MutexBlock {
  plat::SharedType type;
  pthread_mutex_t m;
};

// The robust list of the owning thread links through the mutex itself, so its
// memory must stay mapped while a live thread of ours owns it.
bool OwnedByThreadHere(pthread_mutex_t* m, bool* byCaller) {
  pid_t owner = m->__data.__owner & 0x3fffffff;
  *byCaller = owner != 0 && owner == gettid();
  return owner != 0 && access(("/proc/self/task/" + std::to_string(owner)).c_str(), F_OK) == 0;
}

// Memory still on a live thread's robust list is kept for the life of the process.
void KeepForever(std::unique_ptr<MutexBlock> block) {
  static std::mutex m;
  static auto* kept = new std::vector<std::unique_ptr<MutexBlock>>;
  std::lock_guard lock(m);
  kept->push_back(std::move(block));
}

class MutexObject : public KernelObject {
 public:
  // Named: the block lives in 'segment'; unnamed: on the heap.
  explicit MutexObject(std::shared_ptr<plat::SharedSegment> segment) : segment_(std::move(segment)) {
    if (segment_) {
      block_ = static_cast<MutexBlock*>(segment_->Memory());
    } else {
      local_ = std::make_unique<MutexBlock>();
      block_ = local_.get();
      plat::InitRobustMutex(&block_->m, false, true);
    }
  }
  // The last handle in this process ends the object here. The caller's
  // ownership is given up first; memory another of our threads owns stays.
  ~MutexObject() override {
    bool lastHere = !segment_ || segment_.use_count() == 1;
    bool byCaller = false;
    if (lastHere && OwnedByThreadHere(&block_->m, &byCaller)) {
      if (!byCaller) {
        if (segment_) segment_->KeepMemoryMapped();
        else KeepForever(std::move(local_));
        return;
      }
      while (pthread_mutex_unlock(&block_->m) == 0) {
      }
    }
    if (local_) pthread_mutex_destroy(&local_->m);
  }

  DWORD TryAcquire() override { return Result(pthread_mutex_trylock(&block_->m)); }

  DWORD Wait(const plat::Deadline& deadline) override {
    if (deadline.Infinite()) return Result(pthread_mutex_lock(&block_->m));
    timespec abs = deadline.Abs();
    return Result(pthread_mutex_clocklock(&block_->m, CLOCK_MONOTONIC, &abs));
  }

  void Undo() override { pthread_mutex_unlock(&block_->m); }

  BOOL Release() {
    int rc = pthread_mutex_unlock(&block_->m);
    if (rc == 0) return TRUE;
    SetLastError(rc == EPERM ? ERROR_NOT_OWNER : plat::ErrnoToWin(rc));
    return FALSE;
  }

 private:
  DWORD Result(int rc) {
    switch (rc) {
      case 0: return WAIT_OBJECT_0;
      case EOWNERDEAD: pthread_mutex_consistent(&block_->m); return WAIT_ABANDONED;
      case EBUSY:
      case ETIMEDOUT: return WAIT_TIMEOUT;
      default: SetLastError(plat::ErrnoToWin(rc)); return WAIT_FAILED;
    }
  }

  std::shared_ptr<plat::SharedSegment> segment_;
  std::unique_ptr<MutexBlock> local_;
  MutexBlock* block_ = nullptr;
};

HANDLE OpenMutexObject(const char* name, bool mayCreate, bool initialOwner) {
  std::shared_ptr<plat::SharedSegment> seg;
  bool created = false;
  if (name) {
    seg = plat::SharedSegment::Open(
        plat::SharedName("", name), sizeof(MutexBlock), mayCreate, &created,
        [](void* mem, bool fresh) -> DWORD {
          auto* b = static_cast<MutexBlock*>(mem);
          if (!fresh) return b->type == plat::SharedType::Mutex ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
          b->type = plat::SharedType::Mutex;
          plat::InitRobustMutex(&b->m, true, true);
          return ERROR_SUCCESS;
        });
    if (!seg) return nullptr;
  } else {
    created = true;
  }
  auto obj = std::make_unique<MutexObject>(std::move(seg));
  if (initialOwner && created) obj->TryAcquire();
  SetLastError(created || !mayCreate ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return plat::RegisterHandle(std::move(obj));
}

}  // namespace

HANDLE CreateMutex(void*, BOOL initialOwner, const char* name) {
  return OpenMutexObject(name, true, initialOwner);
}

HANDLE OpenMutex(DWORD, BOOL, const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenMutexObject(name, false, false);
}

BOOL ReleaseMutex(HANDLE mutex) {
  plat::ObjectRef ref(mutex);
  if (!ref) return FALSE;
  auto* m = ref.As<MutexObject>();
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return m->Release();
}
