// The simulated phone control against a trunk window of the test's own: what
// each member sends, what each trunk report becomes, the call-progress
// dialog through a recording host, and the members refused by mode.
#include "phone_fixture.h"
#include "simback/cpa_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "com/olecontrol.h"
#include "velim/simphone.h"

namespace {

using namespace simbacktest;

// Both codes have the severity bit set, so they are failures; the literals are unsigned, hence the
// casts to the signed HRESULT.
constexpr HRESULT kGetNotSupported = static_cast<HRESULT>(0x800A018A);
constexpr HRESULT kSetNotSupported = static_cast<HRESULT>(0x800A017F);

// A host's site answering the ambient user mode.
class Site final : public IOleClientSite, public IDispatch {
 public:
  explicit Site(bool userMode) : userMode_(userMode) {}
  // IUnknown is answered through the IOleClientSite base: the class inherits IUnknown twice, and
  // COM identity wants the same pointer each time. An interface it does not have sets the out
  // pointer to null before failing.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // Only counts. The site is a member of the fixture, so a count of zero must not delete it; refs_
  // starts at 1 for that owner.
  ULONG Release() override { return --refs_; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  // Knows the one ambient property and ignores the call flags. The caller has to pass a result,
  // which is written without a check.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != DISPID_AMBIENT_USERMODE) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_BOOL;
    result->boolVal = userMode_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
  bool userMode_;
};

// The call-progress dialog as a test answers it: the model it was shown,
// and the answer, or a step run while it is open (End() then closes it).
class RecordingCpaHost final : public simback::CpaDialogHost {
 public:
  // Without whileOpen it returns the answer at once, as a person who chose quickly. With it, the
  // step runs and messages are pumped until End() is called, which gives nullopt. If End() does
  // not come within 2000 ms the prepared answer is returned, so a dialog that was not closed shows
  // up as a wrong result in the test.
  std::optional<simback::CpaChoice> Run(const simback::CpaDialogModel& model) override {
    shown.push_back(model.dialled);
    if (!whileOpen) return answer;
    // Cleared before the step runs, so that an End() called from inside the step still counts.
    ended = false;
    whileOpen();
    PumpUntil([&] { return ended; }, 2000);
    return ended ? std::nullopt : answer;
  }
  // Sets the flag only; the pump loop in Run sees it and returns.
  void End() override { ended = true; }

  std::vector<std::string> shown;
  std::optional<simback::CpaChoice> answer;
  std::function<void()> whileOpen;
  bool ended = false;
};

// The control is declared after the host, trunk and sink, so its pointer is destroyed before the
// objects it may still refer to.
class SimBackControl : public PhoneFixture {
 protected:
  // Installs the recording host, creates the control, then introduces the trunk window. The
  // control answers SPM_TRUNKWND with its own window handle; that message is checked and cleared
  // so each test sees only what it caused itself.
  void SetUp() override {
    PhoneFixture::SetUp();
    previousHost_ = simback::SetCpaDialogHost(&host);
    control = Create(sink);
    ASSERT_TRUE(control);
    Report(SPM_TRUNKWND, static_cast<LPARAM>(trunk.Window()));
    ASSERT_EQ(trunk.received, (std::vector<TrunkMessage>{{SPM_PHONEWND, static_cast<long>(PhoneWindow()), ""}}));
    trunk.received.clear();
  }
  void TearDown() override {
    // The member host is about to be destroyed, so the earlier one goes back in first.
    simback::SetCpaDialogHost(previousHost_);
    PhoneFixture::TearDown();
  }
  // A global atom of 'text' as the trunk makes it.
  static LPARAM Atom(const char* text) { return GlobalAddAtom(text); }

  RecordingCpaHost host;
  FakeTrunk trunk;
  EventSink sink;
  com::ComPtr<ISimBack> control;

 private:
  simback::CpaDialogHost* previousHost_ = nullptr;
};

// The three texts must arrive before SPM_RING, in this order. The fake trunk deletes each atom as
// it reads it, so a text still found at the end would mean the control had added an extra
// reference to it.
TEST_F(SimBackControl, RingSendsCallerNumberDialledNumberAndNameThenRings) {
  ASSERT_EQ(PutText(control.Get(), &ISimBack::put_ANI, u"5551234"), S_OK);
  ASSERT_EQ(PutText(control.Get(), &ISimBack::put_DNIS, u"800"), S_OK);
  ASSERT_EQ(PutText(control.Get(), &ISimBack::put_CallerName, u"Ann"), S_OK);
  ASSERT_EQ(control->Ring(), S_OK);
  ASSERT_EQ(trunk.received.size(), 4u);
  EXPECT_EQ(trunk.received[0].code, SPM_ANI);
  EXPECT_EQ(trunk.received[0].text, "5551234");
  EXPECT_EQ(trunk.received[1].code, SPM_DNIS);
  EXPECT_EQ(trunk.received[1].text, "800");
  EXPECT_EQ(trunk.received[2].code, SPM_CALLERNAME);
  EXPECT_EQ(trunk.received[2].text, "Ann");
  EXPECT_EQ(trunk.received[3], (TrunkMessage{SPM_RING, 0, ""}));
  for (const char* text : {"5551234", "800", "Ann"}) EXPECT_EQ(GlobalFindAtom(text), 0) << text;
}

// A text that was not set is sent as value 0 instead of an atom, and the ring still consists of
// four messages.
TEST_F(SimBackControl, EmptyTextsRingWithZero) {
  ASSERT_EQ(PutText(control.Get(), &ISimBack::put_ANI, u"5551234"), S_OK);
  ASSERT_EQ(control->Ring(), S_OK);
  ASSERT_EQ(trunk.received.size(), 4u);
  EXPECT_EQ(trunk.received[1], (TrunkMessage{SPM_DNIS, 0, ""}));
  EXPECT_EQ(trunk.received[2], (TrunkMessage{SPM_CALLERNAME, 0, ""}));
}

// A key travels as its character code, so '7' arrives as 55. The puts of reason and result send at
// once, and the result can also be read back.
TEST_F(SimBackControl, KeysHangUpAndResultsGoToTheTrunk) {
  ASSERT_EQ(control->SendDigit('7'), S_OK);
  ASSERT_EQ(control->SendDigit('#'), S_OK);
  ASSERT_EQ(control->Disconnect(), S_OK);
  ASSERT_EQ(control->put_CPAREASON(CPAREASON_LoopDrop), S_OK);
  ASSERT_EQ(control->put_CPARESULT(CPARESULT_NoDialTone), S_OK);
  EXPECT_EQ(trunk.received, (std::vector<TrunkMessage>{{SPM_DIGIT, '7', ""},
                                                        {SPM_DIGIT, '#', ""},
                                                        {SPM_DISCONNECT, 0, ""},
                                                        {SPM_CPAREASON, CPAREASON_LoopDrop, ""},
                                                        {SPM_CPARESULT, CPARESULT_NoDialTone, ""}}));
  CPARESULT result{};
  ASSERT_EQ(control->get_CPARESULT(&result), S_OK);
  EXPECT_EQ(result, CPARESULT_NoDialTone);
}

TEST_F(SimBackControl, TrunkReportsBecomeEventsAndState) {
  struct Case {
    int code;
    LPARAM value;
    const char* event;
    bool onHook, appRunning;
  };
  // The rows build on each other, so their order matters: the line reports expect the application
  // to be running still from the first row, and the last row expects the hook state left by the
  // third.
  const Case cases[] = {
      {SPM_APPSTATE, 1, "AppStart", true, true},   {SPM_LINESTATE, 1, "OffHook", false, true},
      {SPM_LINESTATE, 0, "OnHook", true, true},    {SPM_APPSTATE, 0, "AppStop", true, false},
  };
  for (const Case& c : cases) {
    // Emptied for each row, so the comparison proves that one report raises exactly one event.
    sink.events.clear();
    Report(c.code, c.value);
    EXPECT_EQ(sink.events, std::vector<std::string>{c.event});
    VARIANT_BOOL onHook = 0, running = 0;
    ASSERT_EQ(control->get_bIsOnHook(&onHook), S_OK);
    ASSERT_EQ(control->get_bAppRunning(&running), S_OK);
    EXPECT_EQ(onHook != 0, c.onHook) << c.event;
    EXPECT_EQ(running != 0, c.appRunning) << c.event;
  }
}

// The value of SPM_TEXT is an atom, which the control reads into its buffer and deletes; the value
// 0 stands for an empty text and clears the buffer.
TEST_F(SimBackControl, TextFromTheTrunkIsTheDigitBuffer) {
  Report(SPM_TEXT, Atom("12#"));
  EXPECT_EQ(sink.events, std::vector<std::string>{"DigBufChanged(12#)"});
  EXPECT_EQ(GlobalFindAtom("12#"), 0);
  com::Bstr digits;
  ASSERT_EQ(control->get_DigBuf(digits.Put()), S_OK);
  EXPECT_EQ(digits.Utf8(), "12#");
  Report(SPM_TEXT, 0);
  ASSERT_EQ(control->get_DigBuf(digits.Put()), S_OK);
  EXPECT_EQ(digits.Utf8(), "");
}

// Follows one dial through: the report raises DoCPA, the handler calls DoCPADialog, the host is
// shown the number and returns NoConnect, and the control sends that to the trunk as
// CPARESULT_RingNoAnswer. The number's atom must be gone afterwards.
TEST_F(SimBackControl, DialRequestShowsTheDialogAndSendsItsAnswer) {
  host.answer = simback::CpaChoice::NoConnect;
  sink.onDoCpa = [&] { EXPECT_EQ(control->DoCPADialog(), S_OK); };
  Report(SPM_DIAL, Atom("5551000"));
  EXPECT_EQ(sink.events, std::vector<std::string>{"DoCPA"});
  EXPECT_EQ(host.shown, std::vector<std::string>{"5551000"});
  EXPECT_EQ(GlobalFindAtom("5551000"), 0);
  EXPECT_EQ(trunk.received, (std::vector<TrunkMessage>{{SPM_CPARESULT, CPARESULT_RingNoAnswer, ""}}));
}

TEST_F(SimBackControl, ApplicationStopClosesTheDialogAndTheResultStaysAsItWas) {
  // Glare is set so the outcome can be told apart: had the host's NoConnect been used, the trunk
  // would get RingNoAnswer. The message this put sends is cleared away.
  ASSERT_EQ(control->put_CPARESULT(CPARESULT_Glare), S_OK);
  trunk.received.clear();
  host.answer = simback::CpaChoice::NoConnect;
  // Posted, not handled here, so the stop arrives through the pump in Run while the dialog counts
  // as open. The control then calls End(), Run returns nullopt, and the earlier result is sent.
  host.whileOpen = [] { PostMessage(PhoneWindow(), PhoneCommand(), SPM_APPSTATE, 0); };
  sink.onDoCpa = [&] { EXPECT_EQ(control->DoCPADialog(), S_OK); };
  Report(SPM_DIAL, Atom("5552000"));
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"DoCPA", "AppStop"}));
  EXPECT_EQ(trunk.received, (std::vector<TrunkMessage>{{SPM_CPARESULT, CPARESULT_Glare, ""}}));
}

// The second dial is pumped while the handler of the first is still on the stack. A single DoCPA
// shows that the control does not enter the event again.
TEST_F(SimBackControl, DialWhileTheDoCpaEventRunsIsIgnored) {
  const LPARAM second = Atom("5553000");
  sink.onDoCpa = [&] {
    PostMessage(PhoneWindow(), PhoneCommand(), SPM_DIAL, second);
    PumpPending();
  };
  Report(SPM_DIAL, Atom("5551000"));
  EXPECT_EQ(sink.events, std::vector<std::string>{"DoCPA"});
  // The test removes this atom itself, so that the text does not stay in the global table.
  GlobalDeleteAtom(static_cast<ATOM>(second));
}

TEST_F(SimBackControl, ReadOnlyPropertiesRefuseTheirPut) {
  com::Bstr text(u"x");
  EXPECT_EQ(control->put_Tag(text.Get()), kSetNotSupported);
  EXPECT_EQ(control->put_Name(text.Get()), kSetNotSupported);
  EXPECT_EQ(control->put_DigBuf(text.Get()), kSetNotSupported);
  EXPECT_EQ(control->put_Index(1), kSetNotSupported);
  EXPECT_EQ(control->put_bAppRunning(VARIANT_TRUE), kSetNotSupported);
  EXPECT_EQ(control->put_bIsOnHook(VARIANT_FALSE), kSetNotSupported);
  // Starts at -1 so that reading 0 proves the getter wrote it.
  LONG index = -1;
  ASSERT_EQ(control->get_Index(&index), S_OK);
  EXPECT_EQ(index, 0);
}

// Sinks and sites outlive the controls, which the fixture releases last.
class SimBackDesignMode : public PhoneFixture {
 protected:
  // Answers user mode with false, which puts the control in design mode.
  Site site{false};
  EventSink sink;
  FakeTrunk trunk;
};

// Run-time properties fail with the get or set code, while the ring texts work as usual. The
// trunk's introduction is still answered with SPM_PHONEWND, but application reports raise no
// event.
TEST_F(SimBackDesignMode, RunModePropertiesAreNotReadAndNothingIsSent) {
  auto control = Create(sink, &site);
  ASSERT_TRUE(control);
  com::Bstr text;
  EXPECT_EQ(control->get_DigBuf(text.Put()), kGetNotSupported);
  EXPECT_EQ(control->get_Tag(text.Put()), kGetNotSupported);
  VARIANT_BOOL b = 0;
  EXPECT_EQ(control->get_bIsOnHook(&b), kGetNotSupported);
  EXPECT_EQ(control->put_Tag(text.Get()), kSetNotSupported);
  // The texts a ring presents are set and read in design mode.
  ASSERT_EQ(PutText(control.Get(), &ISimBack::put_ANI, u"5551234"), S_OK);
  ASSERT_EQ(control->get_ANI(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "5551234");
  // No events in design mode.
  Report(SPM_TRUNKWND, static_cast<LPARAM>(trunk.Window()));
  Report(SPM_APPSTATE, 1);
  EXPECT_TRUE(sink.events.empty());
  // Succeeds without sending: the trunk's list below still holds only the reply to its
  // introduction.
  EXPECT_EQ(control->put_CPARESULT(CPARESULT_Answered), S_OK);
  EXPECT_EQ(trunk.received, (std::vector<TrunkMessage>{{SPM_PHONEWND, static_cast<long>(PhoneWindow()), ""}}));
}

// The sinks are members because the controls are locals of the test bodies and must go first.
class SimBackRegistration : public PhoneFixture {
 protected:
  EventSink sinkA, sinkB, sinkC;
  FakeTrunk trunk;
};

// Reports go to the control created last. When that one is destroyed the older control does not
// take over; the trunk's introduction is held and answered only once a new control is created.
TEST_F(SimBackRegistration, TheLastControlIsActiveAndAWaitingTrunkGoesToTheNext) {
  auto a = Create(sinkA);
  auto b = Create(sinkB);
  ASSERT_TRUE(a && b);
  Report(SPM_APPSTATE, 1);
  EXPECT_TRUE(sinkA.events.empty());
  EXPECT_EQ(sinkB.events, std::vector<std::string>{"AppStart"});
  // The active control goes: a trunk announced now waits for the next one.
  Destroy(b);
  // The phone window is still there after its active control has gone, so a trunk can find and
  // post to it.
  PostMessage(FindWindow(kSimPhoneWindowClass, "SIMPHIDDENNAME"), PhoneCommand(), SPM_TRUNKWND,
              static_cast<LPARAM>(trunk.Window()));
  PumpPending();
  EXPECT_TRUE(trunk.received.empty());
  auto c = Create(sinkC);
  ASSERT_TRUE(c);
  ASSERT_EQ(trunk.received.size(), 1u);
  EXPECT_EQ(trunk.received[0].code, SPM_PHONEWND);
  Report(SPM_LINESTATE, 1);
  EXPECT_EQ(sinkC.events, std::vector<std::string>{"OffHook"});
  EXPECT_TRUE(sinkA.events.empty());
}

// A trunk can find a phone window while no control is registered (published
// before its control's registration is handled, or its control gone) and
// introduces itself at once: the next control takes all of it, in order.
TEST_F(SimBackRegistration, WhatATrunkReportsWhileNoControlIsActiveGoesToTheNextInOrder) {
  auto a = Create(sinkA);
  auto b = Create(sinkB);
  ASSERT_TRUE(a && b);
  Destroy(b);
  const HWND phone = PhoneWindow();
  // All four are posted before any is handled, and none may reach the first control, which still
  // exists but is not active.
  for (auto [code, value] : std::vector<std::pair<int, LPARAM>>{{SPM_TRUNKWND, static_cast<LPARAM>(trunk.Window())},
                                                                {SPM_APPSTATE, 1},
                                                                {SPM_LINESTATE, 1},
                                                                {SPM_TEXT, GlobalAddAtom("42#")}})
    ASSERT_TRUE(PostMessage(phone, PhoneCommand(), static_cast<WPARAM>(code), value));
  PumpPending();
  EXPECT_TRUE(trunk.received.empty());
  auto c = Create(sinkC);
  ASSERT_TRUE(c);
  ASSERT_EQ(trunk.received.size(), 1u);
  EXPECT_EQ(trunk.received[0].code, SPM_PHONEWND);
  EXPECT_EQ(sinkC.events, (std::vector<std::string>{"AppStart", "OffHook", "DigBufChanged(42#)"}));
  EXPECT_EQ(GlobalFindAtom("42#"), 0);
  // Both start at the opposite of the expected value, so the checks show that the waiting reports
  // changed the new control's state as well as raising its events.
  VARIANT_BOOL onHook = VARIANT_TRUE, running = VARIANT_FALSE;
  ASSERT_EQ(c->get_bIsOnHook(&onHook), S_OK);
  ASSERT_EQ(c->get_bAppRunning(&running), S_OK);
  EXPECT_FALSE(onHook);
  EXPECT_TRUE(running);
  EXPECT_TRUE(sinkA.events.empty());
}

// With no control to take them, a trunk that goes on reporting is held to a
// bound: the first reports wait, the texts of those let go are released.
TEST_F(SimBackRegistration, ReportsWaitingForAControlAreBoundedAndTheTextsLetGoAreReleased) {
  auto a = Create(sinkA);
  auto b = Create(sinkB);
  ASSERT_TRUE(a && b);
  Destroy(b);
  // Must stay above the number of reports that are held, or the check that some were let go fails.
  constexpr int kPosted = 500;
  // Each text is different, t0 to t499, so each has an atom of its own and can be looked up
  // separately.
  auto text = [](int i) { return "t" + std::to_string(i); };
  for (int i = 0; i < kPosted; ++i)
    ASSERT_TRUE(PostMessage(PhoneWindow(), PhoneCommand(), SPM_TEXT, GlobalAddAtom(text(i).c_str())));
  PumpPending();
  auto c = Create(sinkC);
  ASSERT_TRUE(c);
  ASSERT_FALSE(sinkC.events.empty());
  EXPECT_LT(sinkC.events.size(), static_cast<size_t>(kPosted));
  // Checks that the oldest reports were kept without a gap: event 3 has to be DigBufChanged(t3).
  for (size_t i = 0; i < sinkC.events.size(); ++i)
    EXPECT_EQ(sinkC.events[i], "DigBufChanged(" + text(static_cast<int>(i)) + ")");
  std::vector<std::string> kept;
  // Covers both kinds of text: those delivered to the new control and those let go while none was
  // active.
  for (int i = 0; i < kPosted; ++i)
    if (GlobalFindAtom(text(i).c_str())) kept.push_back(text(i));
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(kept.empty()) << kept.size() << " texts kept, the first " << kept.front();
}

}  // namespace
