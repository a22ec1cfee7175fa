// Timers live in the queue of the thread that set them; a window's timers can
// only be set and killed on the window's own thread.
#include "message_queue.h"
#include "platform/error.h"
#include "window_table.h"

using namespace plat::detail;

namespace {

bool OwnWindowOrThread(HWND hwnd) {
  if (hwnd == 0) return true;
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (!OwnedByCaller(*rec)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  if (!OwnWindowOrThread(hwnd)) return 0;
  return CurrentQueue().setTimer(hwnd, id, ms, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (CurrentQueue().killTimer(hwnd, id)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
