/*
 * Holds the state shared by the module's hub objects and routes window messages to them.
 * CreateObjectWindow enters a window in a locked map, HiddenWindowProc looks the object up there,
 * and DestroyObjectWindow takes the entry out again. The rest is the module's log, its start and
 * popup flags, and text for error codes and the build.
 */
#include "hub_module.h"

#include "hub_object.h"
#include "hub_settings.h"
#include "qel/build_stamp.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace hub {
namespace {

struct WindowMap {
  std::mutex mu;
  std::unordered_map<HWND, CHubObj*> objects;
};

// Allocated once and never freed, so the map stays usable while static objects are being
// destroyed.
WindowMap& Windows() {
  static auto* map = new WindowMap;
  return *map;
}

std::atomic<bool> g_started{false};
std::atomic<int> g_errorPopup{-1};   // -1: not read yet

LRESULT HiddenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CHubObj* object = nullptr;
  {
    WindowMap& w = Windows();
    std::lock_guard lock(w.mu);
    auto it = w.objects.find(hwnd);
    if (it != w.objects.end()) object = it->second;
  }
  // The lock is released by now, so a handler may create or destroy object windows without
  // deadlocking on the mutex. Messages for unmapped windows, as during creation, get default
  // handling.
  if (!object || (message < WM_USER && message != WM_TIMER)) return DefWindowProc(hwnd, message, wParam, lParam);
  return object->OnWindowMessage(message, wParam, lParam);
}

}  // namespace

HWND CreateObjectWindow(CHubObj* object) {
  HWND hwnd = plat::CreateHiddenWindow(kHiddenWindowClass, kHiddenWindowTitle, HiddenWindowProc);
  if (!hwnd) return 0;
  WindowMap& w = Windows();
  std::lock_guard lock(w.mu);
  w.objects[hwnd] = object;
  return hwnd;
}

void DestroyObjectWindow(HWND window) {
  {
    WindowMap& w = Windows();
    std::lock_guard lock(w.mu);
    // Erased first, so messages sent by DestroyWindow no longer reach the object.
    w.objects.erase(window);
  }
  DestroyWindow(window);
}

CLogFile& ModuleLogFile() {
  static auto* log = new CLogFile;
  return *log;
}

// The exchange is atomic, so one caller alone sees the old false.
bool FirstObjectOfModule() { return !g_started.exchange(true); }

bool ErrorPopupEnabled() {
  if (g_errorPopup < 0) g_errorPopup = ReadHubSettings(nullptr).errorPopup ? 1 : 0;
  return g_errorPopup == 1;
}

void SetErrorPopupEnabled(bool on) { g_errorPopup = on ? 1 : 0; }

std::string CseName(int code) {
  static const char* const names[] = {
      "CSE_OPTTYPE", "CSE_NoMem",  "CSE_BadPar",    "CSE_NoInit",  "CSE_NotOwner",
      "CSE_AlreadySet", "CSE_Err", "CSE_NotSet",    "CSE_NotUnique", "CSE_NotFound",
      "CSE_Startup", "CSE_CREATEHIDDENWINDOWFAILED", "CSE_Waiting", "CSE_Timer", "CSE_NotWaiting",
      "CSE_Illegal",
  };
  if (code == CSE_NOERR) return "CSE_NOERR";
  // The table must list the names in code order, without gaps, from CSE_OPTTYPE to CSE_Illegal.
  if (code >= CSE_OPTTYPE && code <= CSE_Illegal) return names[code - CSE_OPTTYPE];
  return "CSE_" + std::to_string(code);
}

std::string BuildStamp() {
  std::string s = QEL_BUILD_STAMP;
  std::size_t built = s.find("Built ");
  return built == std::string::npos ? s : s.substr(built);
}

}  // namespace hub
