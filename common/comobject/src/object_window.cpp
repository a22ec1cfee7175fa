/*
 * Ties hidden windows to their objects. Creation records the handle in a process-wide map, the
 * window procedure looks up the object there and passes the message on, and destruction removes
 * the entry before the window goes. A message for a handle not in the map gets default handling.
 */
#include "comobject/object_window.h"

#include "comobject/fire_event_record.h"
#include "comobject/object_framework.h"

#include <exception>
#include <mutex>
#include <unordered_map>

namespace {

struct WindowMap {
  std::mutex mu;
  std::unordered_map<HWND, CObjectFramework*> objects;
};

WindowMap& Windows() {
  static auto* map = new WindowMap;
  return *map;
}

CObjectFramework* ObjectOf(HWND hwnd) {
  WindowMap& w = Windows();
  std::lock_guard lock(w.mu);
  auto it = w.objects.find(hwnd);
  return it == w.objects.end() ? nullptr : it->second;
}

// The map lookup is the only step under the lock.
LRESULT HiddenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CObjectFramework* object = ObjectOf(hwnd);
  if (!object) return DefWindowProc(hwnd, message, wParam, lParam);
  return object->HiddenWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateObjectWindow(CObjectFramework& object, const char* windowClass, const char* title, bool* mapFailed) {
  *mapFailed = false;
  HWND hwnd = plat::CreateHiddenWindow(windowClass, title, HiddenWindowProc);
  if (!hwnd) return 0;
  plat::MarkPointerMessage(hwnd, CObjectFramework::kMsgFireEvent);
  // Found by class and title from other processes too, as the platform's
  // windows are; they reach it with plain values only.
  plat::PublishWindow(hwnd);
  // A window missing from the map could not reach its object, so it is destroyed again; mapFailed
  // tells this case from a failed creation.
  try {
    WindowMap& w = Windows();
    std::lock_guard lock(w.mu);
    w.objects[hwnd] = &object;
  } catch (const std::exception&) {
    DestroyWindow(hwnd);
    *mapFailed = true;
    return 0;
  }
  return hwnd;
}

void DestroyObjectWindow(HWND window) {
  {
    WindowMap& w = Windows();
    std::lock_guard lock(w.mu);
    w.objects.erase(window);
  }
  MSG msg;
  // A queued fire-event message owns its record, which would leak if the message were dropped with
  // the window.
  while (PeekMessage(&msg, window, CObjectFramework::kMsgFireEvent, CObjectFramework::kMsgFireEvent, PM_REMOVE))
    delete reinterpret_cast<FireEventRecord*>(msg.lParam);
  DestroyWindow(window);
}
