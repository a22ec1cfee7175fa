// Runs the calling thread's message loop while a test waits for a device.
#pragma once
#include <chrono>
#include <functional>

#include "platform/window.h"

// Pumps the calling thread's messages until 'done' or the time limit.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MSG msg;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
      DispatchMessage(&msg);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}
