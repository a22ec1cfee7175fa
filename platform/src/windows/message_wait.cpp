// The message-aware wait: objects with a descriptor are polled together with
// the queue's eventfd; objects without one (and waits for all objects) are
// re-tried at a short interval.
#include "message_queue.h"
#include "platform/error.h"
#include "platform/sync.h"

using namespace plat::detail;

namespace {

constexpr int kObjectSliceMs = 2;

DWORD TryObjects(DWORD count, const HANDLE* handles, bool waitAll) {
  if (count == 0) return WAIT_TIMEOUT;
  if (waitAll) return WaitForMultipleObjects(count, handles, TRUE, 0);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD r = plat::TryAcquire(handles[i]);
    if (r == WAIT_OBJECT_0) return WAIT_OBJECT_0 + i;
    if (r == WAIT_ABANDONED) return WAIT_ABANDONED_0 + i;
    if (r == WAIT_FAILED) return WAIT_FAILED;
  }
  return WAIT_TIMEOUT;
}

// Descriptors for 'any' waits; false when some object must be polled.
bool CollectFds(DWORD count, const HANDLE* handles, pollfd* fds, int* n) {
  bool all = true;
  *n = 0;
  for (DWORD i = 0; i < count; ++i) {
    const int fd = plat::KernelObjectFd(handles[i]);
    if (fd < 0) {
      all = false;
      continue;
    }
    fds[(*n)++] = pollfd{fd, POLLIN, 0};
  }
  return all;
}

}  // namespace

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                DWORD wakeMask) {
  if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  ThreadQueue& q = CurrentQueue();
  const std::int64_t deadline =
      ms == INFINITE ? INT64_MAX : MonotonicNs() + std::int64_t(ms) * 1000000;
  pollfd fds[kMaxExtraFds];
  int nfds = 0;
  const bool allFds = !waitAll && CollectFds(count, handles, fds, &nfds);
  bool objectWoke = false;
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    const auto seq = q.sequence();
    const bool handledSent = q.processSent();
    result = TryObjects(count, handles, waitAll);
    if (result != WAIT_TIMEOUT) break;
    if ((handledSent && (wakeMask & QS_SENDMESSAGE)) || q.hasInput(wakeMask)) {
      result = WAIT_OBJECT_0 + count;
      break;
    }
    const std::int64_t now = MonotonicNs();
    if (now >= deadline) break;
    int waitMs = deadline == INT64_MAX ? -1 : int((deadline - now + 999999) / 1000000);
    // A descriptor that woke us without a signalled object is not trusted again this round.
    const bool useFds = allFds && !objectWoke && count > 0;
    if (count > 0 && !useFds) waitMs = waitMs < 0 ? kObjectSliceMs : std::min(waitMs, kObjectSliceMs);
    for (int i = 0; i < nfds; ++i) fds[i].revents = 0;
    q.waitForChange(seq, waitMs, (wakeMask & QS_TIMER) ? q.nextDeadline() : INT64_MAX,
                    useFds ? fds : nullptr, useFds ? nfds : 0);
    objectWoke = false;
    for (int i = 0; useFds && i < nfds; ++i) objectWoke |= fds[i].revents != 0;
  }
  q.settle();
  return result;
}
