/*
 * Surrounds the control with test doubles: a sink that records its events as text and a hidden
 * window that records what it sends to the trunk. Create connects the sink and then pumps the
 * queue, so the registration the control posted to its own window is handled before the test goes
 * on. Report posts to the telephone window and pumps again, so its effects are visible on return.
 * The trunk's window procedure is static and finds its object through g_trunk, which the latest
 * FakeTrunk sets.
 */
#include "phone_fixture.h"

#include "platform/process.h"
#include "platform/sync.h"
#include "velim/simphone.h"

namespace simbacktest {

HRESULT EventSink::QueryInterface(REFIID iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__ISimBackEvents) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT EventSink::DigBufChanged(BSTR digits) {
  return Seen("DigBufChanged(" + com::BstrToUtf8(digits) + ")");
}

HRESULT EventSink::DoCPA() {
  Seen("DoCPA");
  // The event is recorded before the callback, so events the callback causes come after DoCPA in
  // the list.
  if (onDoCpa) onDoCpa();
  return S_OK;
}

HRESULT EventSink::Seen(const std::string& name) {
  events.push_back(name);
  return S_OK;
}

namespace {
FakeTrunk* g_trunk = nullptr;

bool CarriesText(int code) { return code == SPM_ANI || code == SPM_DNIS || code == SPM_CALLERNAME; }
}  // namespace

FakeTrunk::FakeTrunk() {
  g_trunk = this;
  window_ = plat::CreateHiddenWindow("SimBackTestTrunk", "", &FakeTrunk::Proc);
}

FakeTrunk::~FakeTrunk() {
  DestroyWindow(window_);
  g_trunk = nullptr;
}

LRESULT FakeTrunk::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != PhoneCommand() || !g_trunk) return DefWindowProc(hwnd, msg, wp, lp);
  TrunkMessage m{static_cast<int>(wp), static_cast<long>(lp), {}};
  if (CarriesText(m.code) && lp) {
    char text[256] = {};
    GlobalGetAtomName(static_cast<ATOM>(lp), text, sizeof text);
    // The receiver deletes the atom, because the control deletes it only when the send fails.
    GlobalDeleteAtom(static_cast<ATOM>(lp));
    m.text = text;
  }
  g_trunk->received.push_back(m);
  return 0;
}

void PhoneFixture::TearDown() {
  for (Advice& a : advised_) a.point->Unadvise(a.cookie);
  advised_.clear();
  ControlFixture::TearDown();
}

com::ComPtr<ISimBack> PhoneFixture::Create(EventSink& sink, IOleClientSite* site) {
  auto control = CreateByProgId<ISimBack>(u"Halvern.SimBack.9.2", IID_ISimBack);
  if (!control) return control;
  if (site) {
    com::ComPtr<IOleObject> ole;
    EXPECT_EQ(control->QueryInterface(IID_IOleObject, ole.PutVoid()), S_OK);
    EXPECT_EQ(ole->SetClientSite(site), S_OK);
  }
  com::ComPtr<IConnectionPointContainer> cpc;
  EXPECT_EQ(control->QueryInterface(IID_IConnectionPointContainer, cpc.PutVoid()), S_OK);
  Advice a{control.Get(), {}, 0};
  EXPECT_EQ(cpc->FindConnectionPoint(DIID__ISimBackEvents, a.point.Put()), S_OK);
  EXPECT_EQ(a.point->Advise(&sink, &a.cookie), S_OK);
  advised_.push_back(a);
  PumpPending();
  return control;
}

void PhoneFixture::Destroy(com::ComPtr<ISimBack>& control) {
  for (auto it = advised_.begin(); it != advised_.end();) {
    if (it->control != control.Get()) {
      ++it;
      continue;
    }
    it->point->Unadvise(it->cookie);
    // erase returns the next element, so the iterator is advanced by hand only for entries that
    // are kept.
    it = advised_.erase(it);
  }
  control.Reset();
}

// With several controls any of their windows will do, since trunk reports act on the active
// control whichever window receives them.
HWND PhoneFixture::PhoneWindow() { return FindWindow(kSimPhoneWindowClass, "SIMPHIDDENNAME"); }

void PhoneFixture::Report(int code, LPARAM value) {
  PostMessage(PhoneWindow(), PhoneCommand(), static_cast<WPARAM>(code), value);
  PumpPending();
}

// The condition is tested before the deadline, so even with ms at 0 the queue is pumped and the
// condition tested once.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms);
  for (;;) {
    PumpPending();
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    // Wakes on a message or after 20 ms, so a condition that changes without a message is still
    // noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

void PumpPending() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// Windows gives the same number for the same string throughout a session, so this equals the
// control's PhoneMessage.
UINT PhoneCommand() { return RegisterWindowMessage(kSimPhoneMessage); }

HRESULT PutText(ISimBack* control, HRESULT (ISimBack::*put)(BSTR), const char16_t* text) {
  com::Bstr b(text);
  return (control->*put)(b.Get());
}

}  // namespace simbacktest
