// Kernel objects: events, named mutexes and semaphores across processes
// (robust process-shared objects in POSIX shared memory; a dead owner gives
// WAIT_ABANDONED, which callers treat as success), named shared memory, and
// the generic waits. Names live in a per-user namespace (POSIX shared memory
// "/qel-<uid>-<name>"; "Global\" and "Local\" name the same namespace); a
// named object lasts while any process of the user has a handle to it.
#pragma once
#include "platform/wintypes.h"
#include <mutex>

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// name == nullptr: unnamed (process-local). A name already in use opens the
// existing object and sets ERROR_ALREADY_EXISTS.
HANDLE CreateMutex(void* security, BOOL initialOwner, const char* name);
HANDLE OpenMutex(DWORD access, BOOL inherit, const char* name);
BOOL ReleaseMutex(HANDLE mutex);
HANDLE CreateSemaphore(void* security, LONG initial, LONG maximum, const char* name);
HANDLE OpenSemaphore(DWORD access, BOOL inherit, const char* name);
BOOL ReleaseSemaphore(HANDLE sem, LONG count, LONG* previous);
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const char* name);
HANDLE OpenEvent(DWORD access, BOOL inherit, const char* name);
BOOL SetEvent(HANDLE ev);
BOOL ResetEvent(HANDLE ev);
BOOL CloseHandle(HANDLE h);
HANDLE DuplicateHandle(HANDLE h);   // another reference to the same object

DWORD WaitForSingleObject(HANDLE h, DWORD ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);

// Named shared memory (shm_open + mmap). Returns nullptr on failure.
// *created tells whether this call made the object (zero-filled).
void* MapSharedMemory(const char* name, std::size_t size, bool* created);
void UnmapSharedMemory(void* p, std::size_t size);

constexpr DWORD SYNCHRONIZE = 0x00100000, MUTEX_ALL_ACCESS = 0x1F0001,
                EVENT_ALL_ACCESS = 0x1F0003, SEMAPHORE_ALL_ACCESS = 0x1F0003;

// Critical sections as the code names them.
struct CRITICAL_SECTION {
  std::recursive_mutex m;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

LONG InterlockedIncrement(volatile LONG* p);
LONG InterlockedDecrement(volatile LONG* p);
LONG InterlockedExchange(volatile LONG* p, LONG v);

namespace plat {
// For the message-aware wait: a pollable descriptor that becomes readable when
// the object is signalled, or -1 when the object has none (then it is polled).
int KernelObjectFd(HANDLE h);
// Try to acquire without waiting (WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT).
DWORD TryAcquire(HANDLE h);
}  // namespace plat
