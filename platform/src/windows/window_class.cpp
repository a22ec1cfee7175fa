/*
 * Keeps one process-wide map from case-folded class names to a window procedure, an extra-byte
 * count, an atom and the number of live windows. Window creation looks the class up and then
 * raises its window count; destruction lowers it, and a class can be unregistered only while no
 * windows are counted. One mutex guards the map and is held across each check and the change that
 * depends on it.
 */
#include "window_class.h"

#include "platform/error.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace plat::detail {
namespace {

constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorClassDoesNotExist = 1411;
constexpr DWORD kErrorClassHasWindows = 1412;

// Folds ASCII letters only, whatever the locale: "MyWnd" becomes "mywnd", and bytes above 127 stay
// as they are.
std::string Folded(const std::string& s) {
  std::string f = s;
  std::transform(f.begin(), f.end(), f.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
  return f;
}

struct ClassInfo {
  std::string name;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  ATOM atom = 0;
  int windows = 0;
};

struct Registry {
  std::mutex m;
  std::map<std::string, ClassInfo> classes;   // by folded name
  ATOM nextAtom = 0xC000;
};

Registry& Classes() {
  static auto* r = new Registry;
  return *r;
}

// The caller holds r.m and has checked that the name is free, since emplace would leave an
// existing entry in place. Atoms rise from 0xC000 and stop at 0xFFFF, so they never wrap to 0, the
// failure value of RegisterClass.
ATOM AddLocked(Registry& r, const std::string& name, WNDPROC proc, int wndExtra) {
  ClassInfo info{name, proc, std::max(wndExtra, 0), r.nextAtom, 0};
  if (r.nextAtom < 0xFFFF) ++r.nextAtom;
  r.classes.emplace(Folded(name), info);
  return info.atom;
}

}  // namespace

bool SameNameNoCase(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

bool NameMatches(const char* want, const std::string& have) { return !want || SameNameNoCase(want, have); }

// When the class is missing, 'name' and 'wndExtra' are left untouched.
WNDPROC LookupClass(const std::string& className, std::string* name, int* wndExtra) {
  auto& r = Classes();
  std::lock_guard lock(r.m);
  auto it = r.classes.find(Folded(className));
  if (it == r.classes.end()) return nullptr;
  *name = it->second.name;
  *wndExtra = it->second.wndExtra;
  return it->second.proc;
}

void EnsureClass(const std::string& className, WNDPROC proc) {
  auto& r = Classes();
  std::lock_guard lock(r.m);
  if (!r.classes.count(Folded(className))) AddLocked(r, className, proc, 0);
}

void CountClassWindow(const std::string& className, int delta) {
  auto& r = Classes();
  std::lock_guard lock(r.m);
  auto it = r.classes.find(Folded(className));
  if (it != r.classes.end()) it->second.windows += delta;
}

}  // namespace plat::detail

using namespace plat::detail;

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& r = Classes();
  std::lock_guard lock(r.m);
  if (r.classes.count(Folded(wc->lpszClassName))) {
    SetLastError(kErrorClassAlreadyExists);
    return 0;
  }
  return AddLocked(r, wc->lpszClassName, wc->lpfnWndProc, wc->cbWndExtra);
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& r = Classes();
  std::lock_guard lock(r.m);
  auto it = r.classes.find(Folded(className));
  if (it == r.classes.end()) {
    SetLastError(kErrorClassDoesNotExist);
    return FALSE;
  }
  if (it->second.windows > 0) {
    SetLastError(kErrorClassHasWindows);
    return FALSE;
  }
  r.classes.erase(it);
  return TRUE;
}
