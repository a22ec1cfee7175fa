// Critical sections and the Interlocked operations.
#include "platform/sync.h"

#include <atomic>

// Wraps the mutex inside a CRITICAL_SECTION in lock, try and unlock calls, and runs the
// Interlocked operations on plain LONGs through atomic views. Initialise and delete do nothing,
// since that mutex is a member of the section itself.
void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->m.lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->m.try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->m.unlock(); }

namespace {
std::atomic_ref<LONG> Ref(volatile LONG* p) { return std::atomic_ref<LONG>(*const_cast<LONG*>(p)); }
}  // namespace

// fetch_add yields the value before the addition, so the 1 is added again: 4 becomes 5 and 5 is
// returned.
LONG InterlockedIncrement(volatile LONG* p) { return Ref(p).fetch_add(1) + 1; }
LONG InterlockedDecrement(volatile LONG* p) { return Ref(p).fetch_sub(1) - 1; }
LONG InterlockedExchange(volatile LONG* p, LONG v) { return Ref(p).exchange(v); }
