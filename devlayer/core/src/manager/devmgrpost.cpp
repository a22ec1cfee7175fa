// Messages to open devices, the in-use probe and the per-system section.
#include "devmgr_internal.h"
#include "platform/error.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "velim/dev.h"

namespace {
constexpr const char* kPerSystemName = "Tarnwick.OrvelDevMgr.PerSystem";
// Longest wait for the per-system section, in milliseconds.
constexpr DWORD kPerSystemWaitMs = 2000;
}  // namespace

// Posts to the hidden window recorded when the device was opened, so it reaches only devices that
// this process has open; for others GetDevInfoPtr reports error 44. Posting returns without
// waiting for the message to be handled.
bool CDevMgr::PostResMsg(RESTYPE res, int resIndex, unsigned char n, WPARAM wParam,
                         LPARAM lParam) {
  DEVINFO* info = nullptr;
  if (!DevMgrInit() || !GetDevInfoPtr(res, resIndex, &info)) return false;
  UINT msg = ResMsgNumber(n);
  if (PostMessage(info->hWnd, msg, wParam, lParam)) return true;
  return MGRSTORE(), Win32Err_(51, "CDevMgr::PostResMsg(0x%x, 0x%x, 0x%x, 0x%x)",
                               static_cast<unsigned>(info->hWnd), msg,
                               static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
}

bool CDevMgr::PostTechMsg(TECHTYPE tech, int techIndex, unsigned char n, WPARAM wParam,
                          LPARAM lParam) {
  RESTYPE res;
  int resIndex;
  DEVINFO* info = nullptr;
  // The technology index is translated first, since records are kept by resource. The message
  // number comes from TechMsgNumber, unlike in PostResMsg.
  if (!DevMgrInit() || !TechToRes(tech, techIndex, &res, &resIndex) ||
      !GetDevInfoPtr(res, resIndex, &info))
    return false;
  UINT msg = TechMsgNumber(n);
  if (PostMessage(info->hWnd, msg, wParam, lParam)) return true;
  return MGRSTORE(), Win32Err_(50, "CDevMgr::PostTechMsg(0x%x, 0x%x, 0x%x, 0x%x)",
                               static_cast<unsigned>(info->hWnd), msg,
                               static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
}

bool CDevMgr::IsDeviceInUse(RESTYPE res, int resIndex, bool* inUse) {
  *inUse = false;
  if (!DevMgrInit()) return false;
  char name[kDevMutexNameSize];
  DevMutexName(res, resIndex, name);
  // Uses the same name as ClaimResource, so a claim by this process or another shows up as an
  // existing mutex. The index is not checked against the configuration: one that no device has is
  // simply not in use.
  HANDLE h = CreateMutex(nullptr, TRUE, name);
  if (!h) return MGRSTORE(), Win32Err_(41, "CreateMutex(NULL,TRUE,%s)", name);
  *inUse = GetLastError() == ERROR_ALREADY_EXISTS;
  // If the probe itself created the mutex, closing its last handle destroys it again, so no claim
  // is left behind.
  CloseHandle(h);
  return true;
}

bool CDevMgr::EnterPerSystem() {
  if (!DevMgrInit()) return false;
  DevMgrData& d = MgrData();
  if (!d.hPerSystem) {
    // Created without an owner, as the wait below takes ownership. If another process made it
    // first, the call opens that one. The handle is kept for later calls.
    d.hPerSystem = CreateMutex(nullptr, FALSE, kPerSystemName);
    if (!d.hPerSystem)
      return MGRSTORE(), Win32Err_(35, "CDevMgr::EnterPerSystem, CreateMutex(NULL,FALSE,\"%s\")",
                                   kPerSystemName);
  }
  // The thread that owns a Win32 mutex may enter again without blocking, but each successful entry
  // needs its own LeaverPerSystem.
  switch (WaitForSingleObject(d.hPerSystem, kPerSystemWaitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its last owner died: the section is ours
      return true;
    case WAIT_TIMEOUT:
      return MGRSTORE(), Err_(36, "CDevMgr::EnterPerSystem, mutex timeout (%ld ms)",
                              static_cast<long>(kPerSystemWaitMs));
    default:
      return MGRSTORE(), Win32Err_(37, "CDevMgr::EnterPerSystem, WaitForSingleObject(0x%lx,%ld)",
                                   reinterpret_cast<unsigned long>(d.hPerSystem),
                                   static_cast<long>(kPerSystemWaitMs));
  }
}

// Must be called by the thread that entered, because the mutex belongs to a thread. Leaving before
// the first entry finds no handle and ends in error 38.
bool CDevMgr::LeaverPerSystem() {
  HANDLE h = MgrData().hPerSystem;
  if (h && ReleaseMutex(h)) return true;
  return MGRSTORE(), Win32Err_(38, "CDevMgr::LeaverPerSystem, ReleaseMutex(0x%lx)=FALSE\n",
                               reinterpret_cast<unsigned long>(h));
}
