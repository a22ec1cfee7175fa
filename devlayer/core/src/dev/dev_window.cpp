// The device's hidden window: created on the owner thread, it carries
// posted state changes, events, completions and messages to the device.
#include "dev_internal.h"
#include "memprobe.h"
#include "platform/error.h"
#include "platform/window.h"
#include "velim/client_binding.h"
#include "velim/event.h"

namespace {
const char kClassName[] = "VUXDEVHIDDEN_ClassName";
const char kWindowName[] = "VUXDEVHIDDEN_WindowName";

HINSTANCE ClientInstance() {
  HINSTANCE instance = nullptr;
  return GetClientInstance(&instance) ? instance : nullptr;
}
}  // namespace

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
  SetLastError(0);
  if (SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(this)) == 0 &&
      GetLastError() != 0) {
    DEVSTORE();
    Win32Err(32, "CDev::SetWindowLong(0x%x, 0x%x, 0x%x)", static_cast<unsigned>(hwnd),
             static_cast<unsigned>(GWLP_USERDATA),
             static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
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
  while (PeekMessage(&msg, m_hWnd, kMsgSetState, kMsgTechEvent, PM_REMOVE)) {
    if (msg.message == kMsgSetState) {
      delete reinterpret_cast<StateMsg*>(msg.wParam);
      --m_iOutstandingStateChangeMessages;
    } else {
      delete reinterpret_cast<CEvent*>(msg.lParam);
    }
  }
}

bool CDev::DestroyHiddenWindow() {
  if (!m_hWnd) return true;
  if (IsOwnerThread()) DropQueuedRecords();
  HWND hwnd = m_hWnd;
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

bool CDev::PostToHiddenWindow(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return DEVSTORE(), Err(35, "No hidden window");
  if (PostMessage(m_hWnd, msg, wParam, lParam)) return true;
  return DEVSTORE(), Win32Err(36, "PostToHiddenWindow(0x%lx, 0x%x, 0x%x, 0x%x)",
                              static_cast<unsigned long>(m_hWnd), msg,
                              static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
}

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
  if (!dev || !MemReadable(dev, sizeof(CDev)) || dev->m_hWnd != hwnd)
    return DefWindowProc(hwnd, msg, wParam, lParam);
  return dev->Dispatch(hwnd, msg, wParam, lParam);
}

// The device may be deleted by a state change applied here: nothing touches
// it after the handler of a posted record returns.
LRESULT CDev::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgSetState: {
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
      OnTechEvent(*event);
      delete event;
      return 0;
    }
    case kMsgOperationComplete: OperationComplete(lParam != 0); return 0;
    case kMsgOperationCompleteListen: OperationCompleteListen(lParam != 0); return 0;
    case kMsgAutoOpenStep: AutoOpenStep(lParam != 0); return 0;
    case WM_TIMER:
      if (wParam >= 0xFF00 && wParam <= 0xFF1F) {
        OnTimerMsg(wParam);
        return 0;
      }
      break;
    default:
      if (msg >= kResMsgBase && msg < kResMsgBase + 256)
        OnResMsg(static_cast<int>(msg - kResMsgBase), wParam, lParam);
      else if (msg >= kTechMsgBase && msg < kTechMsgBase + 256)
        OnTechMsg(static_cast<int>(msg - kTechMsgBase), wParam, lParam);
  }
  return WindowProc(hwnd, msg, wParam, lParam);
}
