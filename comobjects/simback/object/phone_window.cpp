#include "phone_window.h"

#include <cstddef>
#include <deque>

#include "simback_object.h"
#include "velim/simphone.h"

namespace simback {
namespace {

constexpr const char* kPhoneWindowTitle = "SIMPHIDDENNAME";
// Posted by a control to its own window once it is made.
constexpr WPARAM kSpmRegister = 11;

// What a trunk may report before a control is registered: the window is
// published before its control's registration is handled, and a trunk that
// finds it at once introduces itself then. Beyond this many the report is
// dropped (a control never registers, yet a trunk goes on reporting).
constexpr std::size_t kMaxWaitingReports = 64;

struct TrunkReport {
  WPARAM code;
  LPARAM value;
};

CSimBack* g_active = nullptr;
HWND g_activeWindow = 0;
// Reports that came while no control was active, in the order they came; the
// next control to register takes them.
std::deque<TrunkReport> g_waiting;

// The control a window was made for. The registration takes it from the
// window, never from the message: a message from another process carries
// plain values only.
CSimBack* ControlOf(HWND window) { return reinterpret_cast<CSimBack*>(GetWindowLongPtr(window, GWLP_USERDATA)); }

bool CarriesAtom(WPARAM code) { return code == SPM_TEXT || code == SPM_DIAL; }

bool IsTrunkReport(WPARAM code) {
  return code == SPM_TRUNKWND || code == SPM_LINESTATE || code == SPM_APPSTATE || CarriesAtom(code);
}

void Deliver(CSimBack& control, const TrunkReport& report) {
  switch (report.code) {
    case SPM_TRUNKWND: return control.AttachTrunk(static_cast<HWND>(report.value));
    case SPM_LINESTATE: return control.OnLineState(report.value);
    case SPM_APPSTATE: return control.OnAppState(report.value);
    case SPM_TEXT: return control.OnText(report.value);
    case SPM_DIAL: return control.OnDial(report.value);
    default: return;
  }
}

void Hold(const TrunkReport& report) {
  if (g_waiting.size() < kMaxWaitingReports) return g_waiting.push_back(report);
  if (CarriesAtom(report.code) && report.value) GlobalDeleteAtom(static_cast<ATOM>(report.value));
}

// One report at a time from the front: an event handler may destroy the
// control, and the rest then waits for the next.
void Register(HWND window) {
  CSimBack* control = ControlOf(window);
  if (!control) return;
  g_active = control;
  g_activeWindow = window;
  while (g_active && !g_waiting.empty()) {
    const TrunkReport report = g_waiting.front();
    g_waiting.pop_front();
    Deliver(*g_active, report);
  }
}

void OnCommand(HWND window, WPARAM code, LPARAM value) {
  if (code == kSpmRegister) return Register(window);
  if (!IsTrunkReport(code)) return;
  if (!g_active) return Hold({code, value});
  Deliver(*g_active, {code, value});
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
