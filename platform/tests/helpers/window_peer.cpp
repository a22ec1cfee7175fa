// A process with one published window, for the cross-process message tests.
// Usage: window_peer <class> <title>. Prints "ready" once published.
#include "platform/window.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// A range of this process's own messages that carry pointers.
const bool kMarked = plat::MarkPointerMessages(WM_USER + 60, WM_USER + 69);

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_USER + 1:   // answer a send
      return LRESULT(wp * 2);
    case WM_USER + 2:   // post back to the window in lParam
      PostMessage(HWND(lp), WM_USER + 3, wp, 0);
      return 0;
    case WM_USER + 4:   // send back to the window in lParam while its sender waits
      return SendMessage(HWND(lp), WM_USER + 5, wp, 0) + 1;
    case WM_USER + 10:   // a slow handler
      std::this_thread::sleep_for(std::chrono::milliseconds(wp));
      return 1;
    case WM_USER + 50:   // marked as carrying a pointer: never reached from outside
    case WM_USER + 65:
      return 77;
    case WM_USER + 9:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const HWND hwnd = plat::CreateHiddenWindow(argv[1], argv[2], &PeerProc);
  if (!kMarked || !hwnd || !plat::MarkPointerMessage(hwnd, WM_USER + 50) || !plat::PublishWindow(hwnd)) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG m;
  while (GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
  return 0;
}
