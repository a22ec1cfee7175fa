// WaitForSingleObject / WaitForMultipleObjects over any kernel object.
#include "kernel_object.h"
#include "platform/error.h"
#include "platform/sync.h"

#include <poll.h>

#include <algorithm>
#include <vector>

namespace {

// Waits up to the deadline for any of the descriptors. Objects without one
// are re-polled after a slice that grows from 1 ms to kMaxPollSliceMs, so a
// long wait does not spin.
void WaitForChange(const std::vector<KernelObject*>& objs, const plat::Deadline& deadline, int* slice) {
  std::vector<pollfd> fds;
  for (KernelObject* o : objs) {
    int fd = o->PollFd();
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  int ms = deadline.RemainingMs();
  // Fewer descriptors than objects means some object cannot wake poll(), so the sleep is capped at
  // the slice. A negative time left, which poll() takes as endless, is capped too.
  if (fds.size() < objs.size()) {
    if (ms < 0 || ms > *slice) ms = *slice;
    *slice = std::min(*slice * 2, plat::kMaxPollSliceMs);
  }
  // The result is ignored because the callers loop back to TryAcquire whatever ended the sleep; a
  // wake-up by a signal costs one more round.
  poll(fds.data(), fds.size(), ms);
}

DWORD WaitAny(const std::vector<KernelObject*>& objs, const plat::Deadline& deadline) {
  for (int slice = 1;;) {
    for (std::size_t i = 0; i < objs.size(); ++i) {
      DWORD r = objs[i]->TryAcquire();
      // The lowest ready index wins and later objects stay untouched. WAIT_ABANDONED is 0x80, so
      // an abandoned object at index 2 returns 0x82.
      if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return r + DWORD(i);
      if (r == WAIT_FAILED) return r;
    }
    // Tested after a full pass, so a zero timeout still tries each object once.
    if (deadline.Passed()) return WAIT_TIMEOUT;
    WaitForChange(objs, deadline, &slice);
  }
}

// Takes every object or none: a partial round is given back before waiting
// for the object that was not ready.
DWORD WaitAll(const std::vector<KernelObject*>& objs, const plat::Deadline& deadline) {
  for (int slice = 1;;) {
    std::size_t taken = 0;
    DWORD abandoned = WAIT_OBJECT_0;
    DWORD r = WAIT_OBJECT_0;
    for (; taken < objs.size(); ++taken) {
      r = objs[taken]->TryAcquire();
      // Only the first abandoned index is reported, but the round goes on, since an abandoned
      // object has been acquired.
      if (r == WAIT_ABANDONED && abandoned == WAIT_OBJECT_0) abandoned = WAIT_ABANDONED_0 + DWORD(taken);
      if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) break;
    }
    if (taken == objs.size()) return abandoned;
    // Entry 'taken' was not acquired, so the undo starts just below it and runs backwards.
    for (std::size_t i = taken; i-- > 0;) objs[i]->Undo();
    if (r == WAIT_FAILED) return r;
    if (deadline.Passed()) return WAIT_TIMEOUT;
    WaitForChange({objs[taken]}, deadline, &slice);
  }
}

}  // namespace

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  plat::ObjectRef obj(h);
  if (!obj) return WAIT_FAILED;
  return obj->Wait(plat::Deadline(ms));
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<plat::ObjectRef> refs;
  std::vector<KernelObject*> objs;
  for (DWORD i = 0; i < count; ++i) {
    refs.emplace_back(handles[i]);
    if (!refs.back()) return WAIT_FAILED;
    objs.push_back(refs.back().get());
  }
  plat::Deadline deadline(ms);
  if (!waitAll) return count == 1 ? objs[0]->Wait(deadline) : WaitAny(objs, deadline);
  // Sorting a copy keeps the caller's order in objs, which the index returned by WaitAll depends
  // on. Duplicates are found by object, not by handle value.
  std::vector<KernelObject*> sorted = objs;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return WaitAll(objs, deadline);
}

DWORD KernelObject::Wait(const plat::Deadline& deadline) {
  for (int slice = 1;;) {
    DWORD r = TryAcquire();
    // WAIT_TIMEOUT from TryAcquire means "not ready yet"; success, abandonment and failure all end
    // the wait.
    if (r != WAIT_TIMEOUT) return r;
    if (deadline.Passed()) return WAIT_TIMEOUT;
    WaitForChange({this}, deadline, &slice);
  }
}
