// Scoped lock over a static lock record. A record lives in static storage,
// needs no constructor (all zero) and is safe to use before any
// initialisation code has run; the first user initialises it, concurrent
// first users wait for that. A record is never torn down.
//
//   static CStaticCritSec s_lock;
//   { CCritSecLock lock(s_lock); ... }
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

struct CStaticCritSec {
  std::atomic<bool> initialised{false};
  std::atomic<int32_t> claim{0};
  alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)]{};

  std::recursive_mutex& Mutex() { return *reinterpret_cast<std::recursive_mutex*>(storage); }
};

class CCritSecLock {
 public:
  explicit CCritSecLock(CStaticCritSec& record);
  ~CCritSecLock();
  CCritSecLock(const CCritSecLock&) = delete;
  CCritSecLock& operator=(const CCritSecLock&) = delete;

 private:
  CStaticCritSec& m_record;
};
