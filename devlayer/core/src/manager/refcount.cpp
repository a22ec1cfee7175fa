// The process's reference count and the shutdown it triggers.
#include <atomic>

#include "bindingbox.h"
#include "platform/debug.h"
#include "platform/sync.h"
#include "velim/critsec.h"
#include "velim/layer.h"

namespace {

constexpr int kStepCount = 5;
constexpr int kFnsPerStep = 8;
constexpr DWORD kMutexWaitMs = 30000;

CStaticCritSec g_stepsLock;
// Functions fill each row from the front without gaps, and a step's numeric value is its row, so
// ShutdownStep values must stay below kStepCount.
ShutdownFn g_steps[kStepCount][kFnsPerStep];
long g_refCount = 0;  // changed only under the named mutex

[[noreturn]] void RefCountFatal() {
  BindingFatal("Error 2378", "Fatal Error", MB_ICONERROR, kRefCountFatalExitCode);
}

HANDLE TakeRefCountMutex() {
  HANDLE mutex = CreateMutex(nullptr, FALSE, "OrvelRelRef_Mutex");
  if (!mutex) RefCountFatal();
  DWORD wait = WaitForSingleObject(mutex, kMutexWaitMs);
  // WAIT_ABANDONED also gives ownership: the last holder ended without releasing the mutex. A
  // timeout after 30 seconds is fatal.
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    CloseHandle(mutex);
    RefCountFatal();
  }
  return mutex;
}

void GiveRefCountMutex(HANDLE mutex) {
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

void RunShutdown() {
  ShutdownFn steps[kStepCount][kFnsPerStep];
  {
    // Copied first, so that the functions run without g_stepsLock held. Rows run in ascending step
    // order, each in order of registration.
    CCritSecLock lock(g_stepsLock);
    for (int s = 0; s < kStepCount; ++s)
      for (int i = 0; i < kFnsPerStep; ++i) steps[s][i] = g_steps[s][i];
  }
  for (auto& step : steps)
    for (ShutdownFn fn : step)
      if (fn) fn();
}

}  // namespace

long Orvel_AddRef() {
  HANDLE mutex = TakeRefCountMutex();
  long count = ++g_refCount;
  GiveRefCountMutex(mutex);
  return count;
}

long Orvel_RelRef() {
  HANDLE mutex = TakeRefCountMutex();
  long count = g_refCount - 1;
  // With the count already 0 nothing changes, no shutdown runs and -1 is returned. The change from
  // 1 to 0 runs the shutdown with the mutex still held, so an AddRef on another thread has to
  // wait.
  if (g_refCount > 0) {
    g_refCount = count;
    if (count == 0) RunShutdown();
  }
  GiveRefCountMutex(mutex);
  return count;
}

bool RegisterShutdownStep(ShutdownStep step, ShutdownFn fn) {
  CCritSecLock lock(g_stepsLock);
  ShutdownFn* slots = g_steps[static_cast<int>(step)];
  for (int i = 0; i < kFnsPerStep; ++i) {
    if (slots[i] == fn) return true;
    if (!slots[i]) {
      slots[i] = fn;
      return true;
    }
  }
  return false;
}

void UnregisterShutdownStep(ShutdownStep step, ShutdownFn fn) {
  CCritSecLock lock(g_stepsLock);
  ShutdownFn* slots = g_steps[static_cast<int>(step)];
  for (int i = 0; i < kFnsPerStep; ++i) {
    if (slots[i] != fn) continue;
    // Closing the gap keeps the order and the rule that the first null ends the row: A, B, C
    // without A becomes B, C, null.
    for (int j = i; j + 1 < kFnsPerStep; ++j) slots[j] = slots[j + 1];
    slots[kFnsPerStep - 1] = nullptr;
    return;
  }
}
