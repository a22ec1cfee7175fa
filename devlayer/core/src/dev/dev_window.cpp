// CDev, window, timers and events: the hidden window on the owner thread, the
// logical timers and the events that reach the device.
#include "dev_internal.h"
#include "dev_registry.h"
#include "platform/error.h"
#include "platform/window.h"
#include "velim/client_binding.h"
#include "velim/devlink.h"
#include "velim/devmonitor.h"
#include "velim/event.h"

// The device's hidden window: created on the owner thread, it carries
// posted state changes, events, completions and messages to the device.
namespace {
const char kClassName[] = "VUXDEVHIDDEN_ClassName";
const char kWindowName[] = "VUXDEVHIDDEN_WindowName";

// A failed lookup in the client binding yields a null instance, which is then used both to
// register the class and to create the window.
HINSTANCE ClientInstance() {
  HINSTANCE instance = nullptr;
  return GetClientInstance(&instance) ? instance : nullptr;
}
}  // namespace

// Ties a new window to this device through its user data. m_hWnd is set last, so messages sent
// while the window is being created fail the checks in HiddenWndProc and get default handling.
bool CDev::CreateHiddenWindow() {
  HINSTANCE instance = ClientInstance();
  WNDCLASS wc;
  wc.lpfnWndProc = &CDev::HiddenWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  RegisterClass(&wc);  // a repeated registration fails harmlessly
  HWND hwnd = CreateWindowEx(0, kClassName, kWindowName, 0, 0, 0, 0, 0, 0, nullptr, instance,
                             nullptr);
  if (!hwnd) return DEVSTORE(), Win32Err(31, "CDev::CreateHiddenWindow, CreateWindow");
  // SetWindowLongPtr returns the previous value, which is 0 for a new window but also 0 on
  // failure. Clearing the last error first lets a non-zero one afterwards mean a real failure.
  SetLastError(0);
  if (SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(this)) == 0 &&
      GetLastError() != 0) {
    DEVSTORE();
    Win32Err(32, "CDev::SetWindowLong(0x%x, 0x%x, 0x%x)", static_cast<unsigned>(hwnd),
             static_cast<unsigned>(GWLP_USERDATA),
             static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
    // Without its user data the window could never reach the device, so it is not kept.
    DestroyWindow(hwnd);
    return false;
  }
  m_hWnd = hwnd;
  return true;
}

// Frees the records of state changes and events still queued for the
// window, which would otherwise be dropped with it and never freed.
void CDev::DropQueuedRecords() {
  MSG msg;
  // Whatever is not kMsgSetState is taken as an event whose lParam owns a CEvent, so no message
  // with another payload may be numbered between these two.
  while (PeekMessage(&msg, m_hWnd, kMsgSetState, kMsgTechEvent, PM_REMOVE)) {
    if (msg.message == kMsgSetState) {
      delete reinterpret_cast<StateMsg*>(msg.wParam);
      // The discarded change will never be applied, so it must stop counting as outstanding.
      --m_iOutstandingStateChangeMessages;
    } else {
      delete reinterpret_cast<CEvent*>(msg.lParam);
    }
  }
}

// Does nothing when there is no window, so a second call is harmless. Failures further down are
// reported, but the result is still true and the device has let go of the handle.
bool CDev::DestroyHiddenWindow() {
  if (!m_hWnd) return true;
  // PeekMessage sees only windows of the calling thread, so the queue can be emptied only on the
  // owner thread.
  if (IsOwnerThread()) DropQueuedRecords();
  HWND hwnd = m_hWnd;
  // Cleared before the window goes, so that messages sent during destruction no longer reach
  // Dispatch and new posts are refused with error 35.
  m_hWnd = 0;
  SetLastError(0);
  if (SetWindowLongPtr(hwnd, GWLP_USERDATA, 0) == 0 && GetLastError() != 0) {
    DEVSTORE();
    Win32Err(33, "CDev::DestroyHiddenWindow() SetWindowLong(0x%x, 0x%x, 0x%x)",
             static_cast<unsigned>(hwnd), static_cast<unsigned>(GWLP_USERDATA), 0u);
  }
  if (!DestroyWindow(hwnd)) {
    DEVSTORE();
    Win32Err(34, "CDev::DestroyHiddenWindow(0x%x), DestroyWindow", static_cast<unsigned>(hwnd));
  }
  return true;
}

// On false nothing was queued, so a record passed by pointer still belongs to the caller, who must
// free it; OnTechEvent does so with its clone.
bool CDev::PostToHiddenWindow(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return DEVSTORE(), Err(35, "No hidden window");
  if (PostMessage(m_hWnd, msg, wParam, lParam)) return true;
  return DEVSTORE(), Win32Err(36, "PostToHiddenWindow(0x%lx, 0x%x, 0x%x, 0x%x)",
                              static_cast<unsigned long>(m_hWnd), msg,
                              static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
}

// An unsigned char keeps n within the 256 numbers that Dispatch accepts. Dispatch subtracts the
// base again, so message kResMsgBase + 5 arrives in OnResMsg as 5.
bool CDev::PostResMsg(unsigned char n, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return DEVSTORE(), Err(35, "No hidden window");
  if (PostMessage(m_hWnd, ResMsgNumber(n), wParam, lParam)) return true;
  return DEVSTORE(), Win32Err(73, "PostResMsg(0x%x, 0x%x, 0x%x, 0x%x)",
                              static_cast<unsigned>(m_hWnd), ResMsgNumber(n),
                              static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
}

bool CDev::PostTechMsg(unsigned char n, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return DEVSTORE(), Err(35, "No hidden window");
  if (PostMessage(m_hWnd, TechMsgNumber(n), wParam, lParam)) return true;
  return DEVSTORE(), Win32Err(74, "PostTechMsg(0x%x, 0x%x, 0x%x, 0x%x)",
                              static_cast<unsigned>(m_hWnd), TechMsgNumber(n),
                              static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
}

LRESULT CDev::HiddenWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* dev = reinterpret_cast<CDev*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  // The order matters: IsLiveDev only compares the address, so it must pass before m_hWnd is read
  // through the pointer. The last test rejects a window that the device does not hold as its
  // current one.
  if (!dev || !IsLiveDev(dev) || dev->m_hWnd != hwnd)
    return DefWindowProc(hwnd, msg, wParam, lParam);
  return dev->Dispatch(hwnd, msg, wParam, lParam);
}

// The device may be deleted by a state change applied here: nothing touches
// it after the handler of a posted record returns.
LRESULT CDev::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgSetState: {
      // Copied and freed before the state is applied, because no cleanup that needs the device may
      // follow SetMsgState.
      StateMsg record = *reinterpret_cast<StateMsg*>(wParam);
      delete reinterpret_cast<StateMsg*>(wParam);
      SetMsgState(record.state, lParam != 0, record.file, record.line);
      return 0;
    }
    case kMsgTechEvent: {
      CEvent* event = reinterpret_cast<CEvent*>(lParam);
      if (!event) {
        DEVSTORE();
        Err_(37, "Internal error: CDev::HiddenWndProc() Null pEvent");
        return 0;
      }
      // The queued event is owned here. If the device is still in a callback or command,
      // OnTechEvent queues a fresh clone, so deleting this one afterwards is right in either case.
      OnTechEvent(*event);
      delete event;
      return 0;
    }
    case kMsgOperationComplete: OperationComplete(lParam != 0); return 0;
    case kMsgOperationCompleteListen: OperationCompleteListen(lParam != 0); return 0;
    case kMsgAutoOpenStep: AutoOpenStep(lParam != 0); return 0;
    case WM_TIMER:
      // These 32 ids are the two window timer ids of each of the 16 logical timers. Other timers
      // go on to WindowProc.
      if (wParam >= 0xFF00 && wParam <= 0xFF1F) {
        OnTimerMsg(wParam);
        return 0;
      }
      break;
    default:
      // Resource and technology messages are also passed on to WindowProc after their handler,
      // unlike the cases above, which return 0.
      if (msg >= kResMsgBase && msg < kResMsgBase + 256)
        OnResMsg(static_cast<int>(msg - kResMsgBase), wParam, lParam);
      else if (msg >= kTechMsgBase && msg < kTechMsgBase + 256)
        OnTechMsg(static_cast<int>(msg - kTechMsgBase), wParam, lParam);
  }
  return WindowProc(hwnd, msg, wParam, lParam);
}

// The 16 logical timers of a device: resource timers 0-7 are logical 0-7,
// technology timers 0-7 are logical 8-15. Logical timer t alternates between
// the window timer ids 0xFF00 + t and 0xFF00 + t + 16, so that a tick still
// queued from an earlier setting (whose id is no longer active) is dropped.
namespace {
constexpr UINT_PTR kTimerIdBase = 0xFF00;
constexpr int kTimersPerFamily = 8;
constexpr int kLogicalTimers = 16;

// The bits of both ids of one logical timer: for logical 3, bits 3 and 19.
uint32_t IdBits(int logical) { return (1u << logical) | (1u << (logical + kLogicalTimers)); }
}  // namespace

bool CDev::SetResTimer(unsigned char timer, UINT ms) {
  if (timer >= kTimersPerFamily)
    return DEVSTORE(), Err(77, "Internal error: SetResTimer(%d) valid is 0 to 7", timer);
  return SetLogicalTimer(timer, timer, ms);
}

// Technology timer 2 becomes logical timer 10, while errors still name it 2.
bool CDev::SetTechTimer(unsigned char timer, UINT ms) {
  if (timer >= kTimersPerFamily)
    return DEVSTORE(), Err(78, "Internal error: SetTechTimer(%d) valid is 0 to 7", timer);
  return SetLogicalTimer(kTimersPerFamily + timer, timer, ms);
}

// A number out of range is refused like the set does, touching no timer.
bool CDev::KillResTimer(unsigned char timer) {
  if (timer >= kTimersPerFamily)
    return DEVSTORE(), Err(77, "Internal error: SetResTimer(%d) valid is 0 to 7", timer);
  return KillLogicalTimer(timer);
}

bool CDev::KillTechTimer(unsigned char timer) {
  if (timer >= kTimersPerFamily)
    return DEVSTORE(), Err(78, "Internal error: SetTechTimer(%d) valid is 0 to 7", timer);
  return KillLogicalTimer(kTimersPerFamily + timer);
}

bool CDev::SetLogicalTimer(int logical, unsigned char timer, UINT ms) {
  // Without a window the system would start a thread timer nobody dispatches.
  if (!m_hWnd) return DEVSTORE(), Err(35, "No hidden window");
  // A running timer is not restarted: it must be killed first, whichever of its two ids is active.
  if (m_dwActiveTimers & IdBits(logical))
    return DEVSTORE(), Err(75, "Internal error: SetXxxTimer(%d), already set", timer);
  // For logical 10 with its toggle bit clear, the slot is 10 and the id 0xFF0A; the next set uses
  // slot 26 and id 0xFF1A.
  int slot = (m_dwTimerToggle >> logical) & 1u ? logical + kLogicalTimers : logical;
  m_dwTimerToggle ^= 1u << logical;
  if (!::SetTimer(m_hWnd, kTimerIdBase + slot, ms, nullptr))
    return DEVSTORE(), Win32Err(76, "SetXxxTimer(%d)", timer);
  // Marked active only once the system timer exists, so a failed set can be tried again without a
  // kill.
  m_dwActiveTimers |= 1u << slot;
  return true;
}

// Kills both ids, so it need not know which one is in use, and succeeds for a timer that was never
// set.
bool CDev::KillLogicalTimer(int logical) {
  if (m_hWnd) {
    ::KillTimer(m_hWnd, kTimerIdBase + logical);
    ::KillTimer(m_hWnd, kTimerIdBase + logical + kLogicalTimers);
  }
  // KillTimer does not remove a WM_TIMER already queued; with the bits cleared, OnTimerMsg ignores
  // it.
  m_dwActiveTimers &= ~IdBits(logical);
  return true;
}

// Id 0xFF1A gives slot 26, then logical 10, and so OnTechTimer(2). The active bit is not cleared
// here, so the timer keeps ticking until it is killed.
bool CDev::OnTimerMsg(WPARAM id) {
  int slot = static_cast<int>(id - kTimerIdBase);
  if (!(m_dwActiveTimers & (1u << slot))) return true;
  int r = slot % kLogicalTimers;
  return r >= kTimersPerFamily ? OnTechTimer(r - kTimersPerFamily) : OnResTimer(r);
}

// Events reaching a device: moved to the owner thread, then to the monitor
// and the device's own handling; commands sent by other devices.
bool CDev::OnTechEvent(const CEvent& event) {
  if (!IsOwnerThread() || m_bInUserCallback || m_bInCommand) {
    CEvent* clone = nullptr;
    // The caller's event is only borrowed for this call, so the queue needs a copy of its own.
    if (!event.Clone(&clone)) return false;
    if (PostToHiddenWindow(kMsgTechEvent, 0, reinterpret_cast<LPARAM>(clone))) return true;
    delete clone;
    return false;
  }
  if (auto* cmd = dynamic_cast<const CDevCmdEvent*>(&event)) return DoDevCmd(*cmd);
  if (m_pMonitor) m_pMonitor->OnTechEvent(event);
  const DevLink& link = GetDevLink();
  if (link.MulticastKind) {
    bool isMulticast = false;
    MULTICAST kind = MULTICAST_Undefined;
    if (!link.MulticastKind(event, &isMulticast, &kind)) return false;
    // Availability multicasts are turned into commands and do not reach DoEventNotify; other
    // multicast kinds do.
    if (isMulticast && kind == MULTICAST_ResourceAvailable)
      return RunAvailabilityCommand(COMMAND_GoAvailable, true);
    if (isMulticast && kind == MULTICAST_ResourceUnavailable)
      return RunAvailabilityCommand(COMMAND_GoUnavailable, false);
  }
  return DoEventNotify(event);
}

bool CDev::StaticOnTechEvent(CDev* dev, const CEvent& event) { return dev->OnTechEvent(event); }

// Looks up the resource for the technology index, then its device, and hands the command to that
// device's OnTechEvent. The target may only have queued it, so true does not prove that the
// command has run.
bool CDev::SendDevCmd(TECHTYPE tech, int index, DEVCMD cmd, int p1, int p2, int p3) {
  const DevLink& link = GetDevLink();
  if (!link.TechToRes || !link.GetDevPtr) return DevLinkMissing("CDevMgr::GetDevPtr");
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  CDev* dev = nullptr;
  if (!link.TechToRes(tech, index, &res, &resIndex) || !link.GetDevPtr(res, resIndex, &dev))
    return false;
  CDevCmdEvent event;
  event.Cmd = cmd;
  event.Param1 = p1;
  event.Param2 = p2;
  event.Param3 = p3;
  return dev->OnTechEvent(event);
}

bool CDev::DoDevCmd(const CDevCmdEvent& event) {
  if (event.Cmd != DEVCMD_UnListen)
    return DEVSTORE(), Err(110, "Unsupported Dev Command %s", DevCmdToStr(event.Cmd));
  // Param1 and Param2 name the technology type and index whose listeners must let go; 0 and 0
  // address the device whatever it listens to.
  bool anyTarget = event.Param1 == 0 && event.Param2 == 0;
  bool thisTarget = m_bListening && m_eListenTechType == event.Param1 &&
                    m_iListenTechIndex == event.Param2;
  // A command about some other target is no error; the device keeps its listen.
  if (!anyTarget && !thisTarget) return true;
  bool pending = false;
  if (!Unlisten(&pending)) return false;
  if (pending)
    return DEVSTORE(), Err(109, "Internal Error: UnListen did not complete in a timely manner");
  return true;
}
