// Named objects in POSIX shared memory, in a namespace per user and runtime
// directory ("/qel-<uid>-<rundir hash>-<name>"). A process maps each segment once, however many
// handles name it, and holds a shared flock on it; the last process to close
// unlinks it, and a segment nobody holds (its users died) counts as absent
// and is made afresh.
#pragma once
#include "platform/wintypes.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

// "/qel-<uid>-<rundir hash>-<prefix><name>" with '/' and unprintable bytes escaped.
std::string SharedName(const std::string& prefix, const char* name);

class SharedSegment {
 public:
  // setup(mem, created) runs under the namespace lock: it initialises a new
  // segment or checks an existing one, returning an error number or 0.
  using Setup = std::function<DWORD(void* mem, bool created)>;
  // nullptr with the last error set on failure.
  static std::shared_ptr<SharedSegment> Open(const std::string& shmName, std::size_t size,
                                             bool mayCreate, bool* created, const Setup& setup);
  ~SharedSegment();
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;
  void* Memory() const { return mem_; }
  // Closing then gives up the name but leaves the memory mapped for the rest
  // of the process (a live thread's robust list still runs through it).
  void KeepMemoryMapped() { keepMapped_ = true; }
  std::size_t Size() const { return size_; }

 private:
  static SharedSegment* MapNew(const std::string& shmName, std::size_t size, bool mayCreate,
                               bool* created, const Setup& setup);
  SharedSegment(std::string name, int fd, void* mem, std::size_t size)
      : name_(std::move(name)), fd_(fd), mem_(mem), size_(size) {}
  std::string name_;
  int fd_;
  void* mem_;
  std::size_t size_;
  bool keepMapped_ = false;
};

// Type tags at the start of every synchronisation segment.
enum class SharedType : std::uint32_t { Mutex = 0x51454d31, Semaphore = 0x51455331, Event = 0x51454531 };

// Robust, optionally process-shared pthread objects.
void InitRobustMutex(pthread_mutex_t* m, bool shared, bool recursive);
void InitMonotonicCond(pthread_cond_t* c, bool shared);
// Locks, repairing the mutex when its owner died; true when the owner had died.
bool LockRobust(pthread_mutex_t* m);
// pthread_cond_clockwait with repair; false on timeout.
bool CondWaitUntil(pthread_cond_t* c, pthread_mutex_t* m, const class Deadline& deadline);

}  // namespace plat
