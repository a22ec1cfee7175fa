// CDev: construction, identity and the base behaviour of the hooks.
#include "velim/dev.h"

#include "dev_internal.h"
#include "platform/process.h"
#include "platform/window.h"
#include "velim/devmonitor.h"
#include "velim/multicast.h"
#include "velim/routerinfo.h"

CDev::CDev() = default;

// A device deleted before it reached DEVSTATE_Closed (the manager's
// shutdown) takes its window along, so that no message reaches freed memory.
// Nothing is reported here: the class's own operations are gone already.
CDev::~CDev() {
  if (m_hWnd) {
    if (IsOwnerThread()) DropQueuedRecords();
    SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hWnd);
    m_hWnd = 0;
  }
  delete m_pRouterInfo;
  m_pRouterInfo = nullptr;
  delete m_pAutoOpenMonitor;
  m_pAutoOpenMonitor = nullptr;
  m_bOpen = false;
  // A broadcast must never reach a deleted subscriber.
  CMulticastMgr::Unsubscribe(this);
}

bool CDev::GetTechIndex(int* index) const {
  *index = m_iTechIndex;
  return true;
}

bool CDev::GetRes(RESTYPE* res) {
  *res = GetResType();
  return true;
}

bool CDev::GetTech(TECHTYPE* tech) {
  *tech = GetTechType();
  return true;
}

bool CDev::GetState(DEVSTATE* state) {
  if (!m_bOpen) return DEVSTORE(), Err(24, "Internal error: The device is not open");
  *state = m_eState;
  return true;
}

bool CDev::GetSubState(DEVSUBSTATE* subState) {
  if (!m_bOpen) return DEVSTORE(), Err(25, "Internal error: The device is not open");
  *subState = m_eSubState;
  return true;
}

bool CDev::SetSubState(DEVSUBSTATE subState) {
  m_eSubState = subState;
  return true;
}

bool CDev::IsOwnerThread() const { return m_dwOwnerThread == GetCurrentThreadId(); }

bool CDev::GetSrlHandleForDevConnect(long*) {
  return DEVSTORE(), Err(115, "GetSrlHandleForDevConnect not implemented for this device");
}

bool CDev::ResetWithMedia() { return DoReset(); }
bool CDev::OpenDev() { return DoOpen(); }
bool CDev::CloseDev() { return DoClose(); }
bool CDev::AbortWithMedia() { return DoAbort(); }
bool CDev::OnStateTransition(DEVSTATE, DEVSTATE) { return true; }
bool CDev::OnCommandStart(COMMAND) { return true; }

bool CDev::DoAvailable() { return DEVSTORE(), Err(113, "DoAvailable() called but not defined."); }

bool CDev::DoUnavailable() {
  return DEVSTORE(), Err(114, "DoUnavailable() called but not defined.");
}

bool CDev::OnResMsg(int, WPARAM, LPARAM) { return true; }
bool CDev::OnResTimer(int) { return true; }
bool CDev::OnTechMsg(int, WPARAM, LPARAM) { return true; }
bool CDev::OnTechTimer(int) { return true; }

LRESULT CDev::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool CDev::Notify(NOTIFYTYPE type) {
  if (!m_pMonitor) return true;
  m_bInNotify = true;
  bool result = m_pMonitor->OnNotify(type, true);
  m_bInNotify = false;
  return result;
}

bool CDev::IsInNotify(bool* inNotify) {
  *inNotify = m_bInNotify;
  return true;
}

bool CDev::SwapMonitor(CDevMonitor* monitor, CDevMonitor** old) {
  *old = m_pMonitor;
  m_pMonitor = monitor;
  return true;
}

bool CDev::GetMonitor(CDevMonitor** monitor) {
  *monitor = m_pMonitor;
  return true;
}

bool CDev::SetAbortFunction(DevAbortFn fn) {
  if (!fn) return DEVSTORE(), Err(97, "Internal error. pfnAbortFunction is null.");
  pfnAbortFunction = fn;
  return true;
}

bool CDev::ClearAbortFunction() {
  pfnAbortFunction = nullptr;
  return true;
}
