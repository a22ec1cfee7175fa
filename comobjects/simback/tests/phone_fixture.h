// Simulated phone controls created by ProgID with a sink on their events,
// the window messages they need pumped, and a trunk window of the test's
// own that records what the controls send it.
#pragma once
#include "control_fixture.h"
#include "simback.h"

#include <functional>
#include <string>
#include <vector>

#include "com/olecontrol.h"
#include "platform/window.h"

namespace simbacktest {

// The events of one control, by name ("DigBufChanged(12#)" with its text).
class EventSink final : public _ISimBackEventsSink {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT AppStart() override { return Seen("AppStart"); }
  HRESULT AppStop() override { return Seen("AppStop"); }
  HRESULT DigBufChanged(BSTR digits) override;
  HRESULT DoCPA() override;
  HRESULT OffHook() override { return Seen("OffHook"); }
  HRESULT OnHook() override { return Seen("OnHook"); }

  std::vector<std::string> events;
  // Runs inside the DoCPA event, as a host answers it.
  std::function<void()> onDoCpa;

 private:
  HRESULT Seen(const std::string& name);
  ULONG refs_ = 1;
};

// What a trunk window received: the code and its value, an atom's text
// read (and the atom deleted) as the trunk does.
struct TrunkMessage {
  int code;
  long value;
  std::string text;
  bool operator==(const TrunkMessage&) const = default;
};

class FakeTrunk {
 public:
  FakeTrunk();
  ~FakeTrunk();
  HWND Window() const { return window_; }
  std::vector<TrunkMessage> received;

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND window_ = 0;
};

class PhoneFixture : public controltest::ControlFixture {
 protected:
  static void SetUpTestSuite() { RegisterLibrary("QEL_SIMBACK_LIB"); }
  void TearDown() override;

  // A control with 'sink' advised, registered as the active one; with a
  // site, in the mode the site answers.
  com::ComPtr<ISimBack> Create(EventSink& sink, IOleClientSite* site = nullptr);
  // Unadvises the control's sink and releases it.
  void Destroy(com::ComPtr<ISimBack>& control);
  // Its telephone window, as the trunk finds it.
  static HWND PhoneWindow();
  // Posts a trunk report to the phone window and handles it.
  static void Report(int code, LPARAM value);

 private:
  struct Advice {
    ISimBack* control;
    com::ComPtr<IConnectionPoint> point;
    DWORD cookie;
  };
  std::vector<Advice> advised_;
};

// Handles the thread's window messages until 'done' holds or 'ms' pass.
bool PumpUntil(const std::function<bool()>& done, int ms);
void PumpPending();
UINT PhoneCommand();
// Sets a text property through its put member.
HRESULT PutText(ISimBack* control, HRESULT (ISimBack::*put)(BSTR), const char16_t* text);

}  // namespace simbacktest
