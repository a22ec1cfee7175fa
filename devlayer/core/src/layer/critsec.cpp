/*
 * Creates a static record's recursive mutex on first use and holds it for the lock's lifetime. The
 * exchange picks one thread to construct it; the others sleep until the release store marks it
 * ready.
 */
#include "velim/critsec.h"

#include <chrono>
#include <new>
#include <thread>

CCritSecLock::CCritSecLock(CStaticCritSec& record) : m_record(record) {
  if (!record.initialised.load(std::memory_order_acquire)) {
    if (record.claim.exchange(1) == 0) {
      new (record.storage) std::recursive_mutex();
      record.initialised.store(true, std::memory_order_release);
    } else {
      while (!record.initialised.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  record.Mutex().lock();
}

CCritSecLock::~CCritSecLock() { m_record.Mutex().unlock(); }
