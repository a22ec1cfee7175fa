// Test support: windows whose procedure is a lambda, a thread that owns
// windows and runs a message loop, and a fresh runtime directory.
#pragma once
#include "platform/process.h"
#include "platform/window.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace test {

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

inline LRESULT HandlerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) SetWindowLongPtr(h, GWLP_USERDATA, l);
  auto* fn = reinterpret_cast<Handler*>(GetWindowLongPtr(h, GWLP_USERDATA));
  return fn && *fn ? (*fn)(h, m, w, l) : DefWindowProc(h, m, w, l);
}

// 'fn' must outlive the window.
inline HWND MakeWindow(Handler* fn, const std::string& title = "") {
  return plat::CreateHiddenWindow("QelTestHandlerWindow", title, &HandlerProc, fn);
}

// Runs GetMessage/DispatchMessage until WM_QUIT; 'setup' runs first on the thread.
class LoopThread {
 public:
  explicit LoopThread(std::function<void()> setup = {}) {
    std::promise<DWORD> ready;
    auto started = ready.get_future();
    thread_ = std::thread([setup = std::move(setup), &ready] {
      MSG m;
      PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);   // the queue exists before anyone posts
      if (setup) setup();
      ready.set_value(GetCurrentThreadId());
      while (GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
    });
    id_ = started.get();
  }
  ~LoopThread() { Stop(); }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  DWORD Id() const { return id_; }
  void Stop() {
    if (!thread_.joinable()) return;
    PostThreadMessage(id_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  DWORD id_ = 0;
};

// Points QEL_RUNDIR at a fresh directory for the life of the object.
class TempRunDir {
 public:
  TempRunDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qel-win-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    setenv("QEL_RUNDIR", dir_.c_str(), 1);
  }
  ~TempRunDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempRunDir(const TempRunDir&) = delete;
  TempRunDir& operator=(const TempRunDir&) = delete;
  const std::string& Path() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace test
