#include "phone_window.h"

#include "simback_object.h"
#include "velim/simphone.h"

namespace simback {
namespace {

constexpr const char* kPhoneWindowTitle = "SIMPHIDDENNAME";
// Posted by a control to its own window once it is made.
constexpr WPARAM kSpmRegister = 11;

CSimBack* g_active = nullptr;
HWND g_activeWindow = 0;
HWND g_pendingTrunk = 0;

// The control a window was made for. The registration takes it from the
// window, never from the message: a message from another process carries
// plain values only.
CSimBack* ControlOf(HWND window) { return reinterpret_cast<CSimBack*>(GetWindowLongPtr(window, GWLP_USERDATA)); }

void Register(HWND window) {
  CSimBack* control = ControlOf(window);
  if (!control) return;
  g_active = control;
  g_activeWindow = window;
  if (!g_pendingTrunk) return;
  HWND trunk = g_pendingTrunk;
  g_pendingTrunk = 0;
  control->AttachTrunk(trunk);
}

void OnCommand(HWND window, WPARAM code, LPARAM value) {
  if (code == kSpmRegister) return Register(window);
  if (code == SPM_TRUNKWND && !g_active) {
    g_pendingTrunk = static_cast<HWND>(value);
    return;
  }
  if (!g_active) return;
  switch (code) {
    case SPM_TRUNKWND: return g_active->AttachTrunk(static_cast<HWND>(value));
    case SPM_LINESTATE: return g_active->OnLineState(value);
    case SPM_APPSTATE: return g_active->OnAppState(value);
    case SPM_TEXT: return g_active->OnText(value);
    case SPM_DIAL: return g_active->OnDial(value);
    default: return;
  }
}

LRESULT PhoneWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const UINT command = PhoneMessage();
  if (!command || msg != command) return DefWindowProc(hwnd, msg, wp, lp);
  OnCommand(hwnd, wp, lp);
  return 0;
}

}  // namespace

UINT PhoneMessage() {
  static const UINT message = RegisterWindowMessage(kSimPhoneMessage);
  return message;
}

HWND CreatePhoneWindow(CSimBack& control) {
  if (!PhoneMessage()) return 0;
  HWND window = plat::CreateHiddenWindow(kSimPhoneWindowClass, kPhoneWindowTitle, &PhoneWindowProc);
  if (!window) return 0;
  SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(&control));
  // The trunk of an engine in another process finds the window by its class.
  plat::PublishWindow(window);
  PostMessage(window, PhoneMessage(), kSpmRegister, 0);
  return window;
}

void DestroyPhoneWindow(HWND window) {
  if (!window) return;
  SetWindowLongPtr(window, GWLP_USERDATA, 0);
  if (window == g_activeWindow) {
    g_active = nullptr;
    g_activeWindow = 0;
  }
  DestroyWindow(window);
}

}  // namespace simback
