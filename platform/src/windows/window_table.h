// The process-wide table of windows: opaque ids mapped to records that name
// the owning thread's queue, the window procedure and the per-window data.
#pragma once
#include "platform/window.h"
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::detail {

class ThreadQueue;

struct WindowRecord {
  HWND id = 0;
  std::string className;
  WNDPROC proc = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;
  std::atomic<std::intptr_t> userData{0};
  std::atomic<bool> published{false};
  std::mutex m;   // title, extra bytes, pointer messages
  std::string title;
  std::vector<std::intptr_t> extra;
  std::vector<UINT> pointerMessages;
};

std::shared_ptr<WindowRecord> LookupWindow(HWND hwnd);
// Whether the calling thread owns the window (no system call).
bool OwnedByCaller(const WindowRecord& rec);
// Forgets the windows of a thread that has ended (no messages are sent).
void ForgetThreadWindows(DWORD threadId);
// Creates a window of a registered class; 'proc' (when set) replaces the
// class procedure for this window. Sends WM_CREATE with lParam = param.
HWND CreateWindowWithProc(const std::string& className, WNDPROC proc, const char* title,
                          void* param);
// Oldest window of this process matching class and title (nullptr: any).
HWND FindLocalWindow(const char* className, const char* title);

}  // namespace plat::detail
