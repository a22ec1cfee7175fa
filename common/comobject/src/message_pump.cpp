// The wait of blocking members: pumps the thread's messages until the
// awaited flag is set, the break message arrives or the time-out passes.
#include "comobject/object_framework.h"

#include "platform/error.h"

void CObjectFramework::PumpMessagesUntil(bool& done, DWORD timeoutMs, bool* timedOut) {
  inWait_ = true;
  *timedOut = false;
  UINT_PTR timer = 0;
  if (timeoutMs > 0) timer = SetTimer(window_, kWaitTimer, timeoutMs, nullptr);
  done = false;
  MSG msg;
  for (;;) {
    BOOL got = GetMessage(&msg, 0, 0, 0);
    if (got == -1) {
      errors_.Set(Cse::Win32, "GetMessage()=-1, GetLastError()=0x%lx", static_cast<unsigned long>(GetLastError()));
      break;
    }
    if (got == 0) {
      if (msg.message != WM_QUIT)
        errors_.Set(Cse::Win32, "GetMessage=0 but msg=0x%x (expected WM_QUIT)", static_cast<unsigned>(msg.message));
      break;
    }
    // Without a window the timer is the thread's and any tick ends the wait.
    bool ownTick = window_ ? msg.hwnd == window_ && msg.wParam == kWaitTimer : true;
    if (timer && msg.message == WM_TIMER && ownTick) {
      *timedOut = true;
      break;
    }
    if (msg.message == WM_USER && msg.wParam == kBreakParam) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    if (done) break;
  }
  if (timer) KillTimer(window_, timer);
  inWait_ = false;
}
