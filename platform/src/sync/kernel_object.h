// Internal base of every kernel-object handle (events, mutexes, semaphores,
// processes). A HANDLE is a pointer to a registered KernelObject; every entry
// point validates it against the registry and holds a reference while it
// works, so a concurrent CloseHandle never frees an object in use.
#pragma once
#include "platform/wintypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

namespace plat {

// An absolute point on the monotonic clock, or none for INFINITE.
class Deadline {
 public:
  explicit Deadline(DWORD ms);
  bool Infinite() const { return infinite_; }
  bool Passed() const;
  // Milliseconds left for poll(): -1 when infinite, rounded up, never negative.
  int RemainingMs() const;
  // Absolute CLOCK_MONOTONIC time for the *_clockwait calls.
  struct timespec Abs() const;

 private:
  bool infinite_;
  std::int64_t ns_ = 0;
};

}  // namespace plat

struct KernelObject {
  virtual ~KernelObject() = default;
  // A descriptor that polls readable while the object is signalled, or -1.
  virtual int PollFd() const { return -1; }
  // WAIT_OBJECT_0 / WAIT_ABANDONED when acquired, WAIT_TIMEOUT when not signalled.
  virtual DWORD TryAcquire() = 0;
  // Blocks until acquired or the deadline passes (WAIT_TIMEOUT) or WAIT_FAILED.
  // The default waits on PollFd(), or polls at a short interval without one.
  virtual DWORD Wait(const plat::Deadline& deadline);
  // Gives back one acquisition (used when a wait for all objects backs out).
  virtual void Undo() {}

  std::atomic<long> refs{1};
};

namespace plat {

// Registers a new object; the returned handle owns one reference.
HANDLE RegisterHandle(std::unique_ptr<KernelObject> object);

// A counted reference to a live object; empty for an invalid handle.
class ObjectRef {
 public:
  explicit ObjectRef(HANDLE h);   // validates h; sets ERROR_INVALID_HANDLE when invalid
  ~ObjectRef();
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  ObjectRef(ObjectRef&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }
  explicit operator bool() const { return obj_ != nullptr; }
  KernelObject* get() const { return obj_; }
  KernelObject* operator->() const { return obj_; }
  template <class T> T* As() const { return dynamic_cast<T*>(obj_); }

 private:
  KernelObject* obj_;
};

// Longest sleep between polls of objects that have no descriptor.
constexpr int kMaxPollSliceMs = 16;

}  // namespace plat
