// The object framework through the probe object: event records and their
// firing, FreezeEvents, failing sinks, design mode, optional arguments, the
// wait with its timer and break message, what the hidden window takes from
// another process, and the error report.
#include "fake_log_server.h"
#include "probe/probe_object.h"

#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Puts the code in the low 16 bits of a failure result of the interface facility: 20001 is 0x4E21
// and gives 0x80044E21. The code must fit in 16 bits, or it would change the facility.
HRESULT ProbeError(int code) { return static_cast<HRESULT>(0x80040000 | code); }

// Records the events a probe fires; 'result' is what it answers.
class Sink final : public _IProbeObjEventsSink {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IProbeObjEvents) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Counts without deleting, because the sinks are members of the fixture and end with it,
  // whatever the count says.
  ULONG Release() override { return --refs; }
  // The call is recorded before 'result' is returned, so a sink set to fail still shows that it
  // was reached. Number 5, a true flag and "hi" are kept as "Ping 5 T hi".
  HRESULT Ping(LONG number, VARIANT_BOOL flag, BSTR text) override {
    seen.push_back("Ping " + std::to_string(number) + (flag ? " T " : " F ") + com::BstrToUtf8(text));
    return result;
  }
  HRESULT Pong() override {
    seen.push_back("Pong");
    return result;
  }
  ULONG refs = 1;
  HRESULT result = S_OK;
  std::vector<std::string> seen;
};

// A host's site answering the ambient user mode.
class Site final : public IOleClientSite, public IDispatch {
 public:
  explicit Site(bool userMode) : userMode(userMode) {}
  // The two COM bases have separate vtables, so each interface needs its own cast; IUnknown is
  // answered through IOleClientSite every time, which keeps the identity stable.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  // Reads 'userMode' at the moment of the call, so a test can change the mode of a site that is
  // already attached.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != DISPID_AMBIENT_USERMODE) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_BOOL;
    result->boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  ULONG refs = 1;
  bool userMode;
};

class FrameworkTest : public ::testing::Test {
 protected:
  // The directory variables are set before the server is made, because it serves the pipe in
  // QEL_RUNDIR. mkdtemp writes the final name into 'dir', which therefore has to be a writable
  // array.
  static void SetUpTestSuite() {
    char dir[] = "/tmp/qel-comframe-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("QEL_WINDIR", dir, 1);
    setenv("QEL_RUNDIR", dir, 1);
    ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
    server_ = new FakeLogServer;
    ASSERT_TRUE(server_->Ready());
  }
  static void TearDownTestSuite() { delete server_; }

  // Each test gets a new probe object, with error popups switched off. The hook collects message
  // boxes as "caption: text" and answers IDOK, so no box holds up the run.
  void SetUp() override {
    plat::SetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT) {
      popups_.push_back(caption + ": " + text);
      return IDOK;
    });
    SetErrorPopupEnabled(false);
    ASSERT_EQ(ProbeObj_CreateInstance(IID_IProbeObj, probe_.PutVoid()), S_OK);
    // Borrowed pointer to the class behind the interface, for reading its counters; the reference
    // is held by 'probe_', so it must not be used once that is reset.
    object_ = static_cast<CProbeObj*>(probe_.Get());
  }
  // The sinks are disconnected while they still exist, then the connection point and the object
  // are let go. The hook goes last because it captures this fixture.
  void TearDown() override {
    for (DWORD cookie : cookies_) point_->Unadvise(cookie);
    point_.Reset();
    probe_.Reset();
    plat::SetMessageBoxHook({});
  }

  void Advise(Sink& sink) {
    com::ComPtr<IConnectionPointContainer> cpc;
    ASSERT_EQ(probe_->QueryInterface(IID_IConnectionPointContainer, cpc.PutVoid()), S_OK);
    ASSERT_EQ(cpc->FindConnectionPoint(DIID__IProbeObjEvents, point_.Put()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point_->Advise(&sink, &cookie), S_OK);
    cookies_.push_back(cookie);
  }
  // Handles what is queued now.
  static void Pump() {
    // PeekMessage does not wait, so the loop ends once the queue is empty; messages posted by a
    // handler during the loop are handled too.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  HRESULT PostPing(LONG id, long number, bool flag, const char16_t* text) {
    com::Variant t = com::Variant::Str(text);
    return probe_->Post(id, com::Variant::I4(number), com::Variant::Bool(flag), t);
  }
  // The missing first argument makes Post choose the record without arguments, which is the form
  // Pong needs.
  HRESULT PostPong() {
    com::Variant missing = com::Variant::Missing();
    return probe_->Post(DISPID__IProbeObjEvents_Pong, missing, missing, missing);
  }
  // The probe's log line with 'text' arrives (its log is detailed).
  static bool Logged(const std::string& text) { return server_->WaitFor(text); }

  static FakeLogServer* server_;
  com::ComPtr<IProbeObj> probe_;
  CProbeObj* object_ = nullptr;
  // Sinks are members, not locals of a test, because TearDown disconnects them after the test body
  // has returned.
  Sink sink_, second_;
  com::ComPtr<IConnectionPoint> point_;
  std::vector<DWORD> cookies_;
  std::vector<std::string> popups_;
};

FakeLogServer* FrameworkTest::server_ = nullptr;

TEST_F(FrameworkTest, PostedRecordsFireOnceOnTheObjectsThread) {
  Sink& sink = sink_;
  Advise(sink);
  ASSERT_EQ(PostPing(DISPID__IProbeObjEvents_Ping, 5, true, u"hi"), S_OK);
  ASSERT_EQ(PostPong(), S_OK);
  EXPECT_TRUE(sink.seen.empty());   // nothing fires inside the member
  Pump();
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"Ping 5 T hi", "Pong"}));
  EXPECT_TRUE(Logged("@V Ping(5,True,hi)"));
  // A second round finds nothing more to fire, which shows that a record is used up by its first
  // firing.
  Pump();
  EXPECT_EQ(sink.seen.size(), 2u);
}

TEST_F(FrameworkTest, ARecordForAnUnknownDispidIsLoggedAndNotFired) {
  Sink& sink = sink_;
  Advise(sink);
  // Post itself accepts the unknown id 13; the error appears only when the queued record is
  // handled.
  ASSERT_EQ(PostPing(13, 0, false, u""), S_OK);
  Pump();
  EXPECT_TRUE(sink.seen.empty());
  EXPECT_TRUE(Logged("@E Internal error: OnHiddenWndFireEventMsg, DispId=13"));
}

TEST_F(FrameworkTest, FrozenEventsAreLoggedAndLost) {
  Sink& sink = sink_;
  Advise(sink);
  com::ComPtr<IOleControl> control;
  ASSERT_EQ(probe_->QueryInterface(IID_IOleControl, control.PutVoid()), S_OK);
  // Freezes nest: after two TRUE calls and one FALSE the object is still frozen, and only the
  // second FALSE below releases it.
  control->FreezeEvents(TRUE);
  control->FreezeEvents(TRUE);
  control->FreezeEvents(FALSE);
  ASSERT_EQ(PostPong(), S_OK);
  Pump();
  EXPECT_TRUE(sink.seen.empty());
  EXPECT_TRUE(Logged("WYX Probe Object: Cannot fire Pong, events frozen"));
  control->FreezeEvents(FALSE);
  ASSERT_EQ(PostPong(), S_OK);
  Pump();
  // One entry, not two: the Pong posted during the freeze was dropped rather than kept for later.
  EXPECT_EQ(sink.seen, std::vector<std::string>{"Pong"});
}

TEST_F(FrameworkTest, AFailingSinkDoesNotStopTheOthers) {
  Sink& failing = sink_;
  Sink& fine = second_;
  failing.result = E_FAIL;
  // The failing sink is connected first, so that firing which stopped at the first failure would
  // be likely to miss the second one.
  Advise(failing);
  Advise(fine);
  ASSERT_EQ(PostPong(), S_OK);
  Pump();
  EXPECT_EQ(failing.seen.size(), 1u);
  EXPECT_EQ(fine.seen.size(), 1u);
  EXPECT_TRUE(Logged("@E Fire_Pong() failed, HRESULT=0x80004005"));
}

TEST_F(FrameworkTest, DesignModeRefusesGetsAndRunsMethods) {
  Site site(false);
  com::ComPtr<IOleObject> ole;
  ASSERT_EQ(probe_->QueryInterface(IID_IOleObject, ole.PutVoid()), S_OK);
  // A fresh object: its lazy start has not run yet.
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  // The four calls below cover the member kinds in design mode: an ordinary get is refused, an
  // ordinary put runs, a design-time get runs, and a put on a read-only property is refused.
  LONG value = -1;
  EXPECT_EQ(probe_->get_Value(&value), CTL_E_GETNOTSUPPORTED);
  EXPECT_EQ(probe_->put_Value(3), S_OK);
  EXPECT_EQ(probe_->get_Fixed(&value), S_OK);
  EXPECT_EQ(probe_->put_Fixed(1), CTL_E_SETNOTSUPPORTED);
  Sink& sink = sink_;
  Advise(sink);
  EXPECT_EQ(PostPong(), S_OK);
  Pump();
  EXPECT_TRUE(sink.seen.empty());   // events fire in run mode only
  // Several members were called, yet the design start ran once, and none of those calls was
  // counted as an enter.
  EXPECT_EQ(object_->designStarts, 1);
  EXPECT_EQ(object_->enters, 0);

  site.userMode = true;
  com::ComPtr<IOleControl> control;
  ASSERT_EQ(probe_->QueryInterface(IID_IOleControl, control.PutVoid()), S_OK);
  // The object learns of the new mode through this notice, and the run start happens here, before
  // any further member is called.
  EXPECT_EQ(control->OnAmbientPropertyChange(DISPID_AMBIENT_USERMODE), S_OK);
  EXPECT_EQ(object_->runStarts, 1);
  EXPECT_EQ(probe_->get_Value(&value), S_OK);
  // The 3 was stored while in design mode and survives the switch.
  EXPECT_EQ(value, 3);
  EXPECT_EQ(object_->enters, 1);
  EXPECT_TRUE(Logged("Run mode init (container switched mode)"));
  // The site is a local while the object lives until TearDown, so it has to be detached before
  // this scope ends.
  ole->SetClientSite(nullptr);
}

TEST_F(FrameworkTest, OptionalArgumentsTakeDefaultsOrConvertOrFail) {
  com::Bstr shown;
  com::Variant missing = com::Variant::Missing();
  ASSERT_EQ(probe_->Optional(missing, missing, missing, shown.Put()), S_OK);
  EXPECT_EQ(shown.Utf8(), "42 True none");
  // Arguments of other types are converted: the string "7" to a number, the integer 0 to False and
  // the integer 12 to text.
  ASSERT_EQ(probe_->Optional(com::Variant::Str(u"7"), com::Variant::I4(0), com::Variant::I4(12), shown.Put()), S_OK);
  EXPECT_EQ(shown.Utf8(), "7 False 12");

  struct Case {
    com::Variant number, flag, text;
    const char* error;
  } cases[] = {
      {com::Variant::Str(u"seven"), missing, missing, "optional integer argument is not a integer."},
      {missing, com::Variant::Str(u"maybe"), missing, "optional boolean argument is not a boolean."},
      {missing, missing, com::Variant::Dispatch(nullptr), "optional string argument is not a string."},
  };
  for (const Case& c : cases) {
    // The counters run on for the life of the object, so each case compares with the value just
    // before its call.
    int enters = object_->enters;
    EXPECT_EQ(probe_->Optional(c.number, c.flag, c.text, shown.Put()), ProbeError(20001)) << c.error;
    EXPECT_TRUE(Logged(std::string("@E CSE_OPTTYPE The value passed into an ") + c.error));
    EXPECT_EQ(object_->enters, enters + 1);
    EXPECT_EQ(object_->leaves, object_->enters);   // what the prologue did is undone
  }
}

TEST_F(FrameworkTest, AWaitEndsAtItsTimeOutAndLeavesNoTimer) {
  VARIANT_BOOL timedOut = VARIANT_FALSE;
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(probe_->Wait(300, &timedOut), S_OK);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(timedOut, VARIANT_TRUE);
  // The lower bound leaves 10 ms of slack under the 300 ms asked for; the upper one is wide, so a
  // slow machine does not fail the test.
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, 3000);
  // KillTimer fails when no timer has this id, so a false result shows that the wait removed its
  // own.
  EXPECT_FALSE(KillTimer(object_->HiddenWindow(), CObjectFramework::kWaitTimer));
  EXPECT_FALSE(object_->InWait());
}

TEST_F(FrameworkTest, FromAnotherProcessTheBreakArrivesAndARecordIsRefused) {
  Sink& sink = sink_;
  Advise(sink);
  // QEL_TEST_HELPERS must be set, since a std::string cannot be built from a null pointer.
  const std::string peer = std::string(getenv("QEL_TEST_HELPERS")) + "/comobject_post_peer";
  // A record pointer from outside would be freed here as if it were ours.
  HANDLE child = plat::Spawn({peer, "ProbeObjHiddenWindowClass", "QelProbeObjHiddenWindow", "1026", "0", "4660",
                              "1024", "2025", "0"});
  ASSERT_NE(child, nullptr);
  // Starts as true so that the false expected below has to come from Wait: the wait was ended by
  // the break, not by its 10 seconds running out.
  VARIANT_BOOL timedOut = VARIANT_TRUE;
  ASSERT_EQ(probe_->Wait(10000, &timedOut), S_OK);
  EXPECT_EQ(timedOut, VARIANT_FALSE);
  WaitForSingleObject(child, 10000);
  // Starts as a failure, so an exit code that could not be read does not pass for success; 0 means
  // the window was found and both posts were sent.
  DWORD code = 1;
  EXPECT_TRUE(plat::GetExitCode(child, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(child);
  Pump();
  EXPECT_TRUE(sink.seen.empty());
}

TEST_F(FrameworkTest, RecordsStillQueuedAtDestructionAreFreedUnfired) {
  Sink& sink = sink_;
  Advise(sink);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(PostPing(DISPID__IProbeObjEvents_Ping, i, true, u"late"), S_OK);
  // Disconnects by hand and empties 'cookies_', because TearDown would otherwise call Unadvise
  // through a connection point that is already reset. Dropping 'point_' also gives up its
  // reference before the object is released.
  for (DWORD cookie : cookies_) point_->Unadvise(cookie);
  cookies_.clear();
  point_.Reset();
  probe_.Reset();   // the leak checker sees any record left behind
  Pump();
  EXPECT_TRUE(sink.seen.empty());
}

TEST_F(FrameworkTest, ErrorsComeBackWithTheirCodeAndPopUpWhenSwitchedOn) {
  EXPECT_EQ(probe_->Fail(20012, com::Bstr(u"too late").Get()), ProbeError(20012));
  EXPECT_TRUE(popups_.empty());
  // Not switched back at the end of the test; SetUp turns it off again before the next one.
  SetErrorPopupEnabled(true);
  EXPECT_EQ(probe_->Fail(20012, com::Bstr(u"too late").Get()), ProbeError(20012));
  ASSERT_EQ(popups_.size(), 1u);
  EXPECT_NE(popups_[0].find("Error CSE_TIMEOUT (20012) too late"), std::string::npos);
  // Code 20010 comes back as a result like the others but shows no box even with the switch on, so
  // the count stays at 1.
  EXPECT_EQ(probe_->Fail(20010, com::Bstr(u"hung up").Get()), ProbeError(20010));
  EXPECT_EQ(popups_.size(), 1u);
  EXPECT_EQ(probe_->Fail(0, com::Bstr(u"").Get()), S_OK);
}

TEST_F(FrameworkTest, AMemberThatThrowsFailsWithTheObjectsError) {
  // std::bad_alloc becomes 20011, while the std::runtime_error below becomes 20025, with the
  // member's name and the exception's text in the log.
  EXPECT_EQ(probe_->Throw(VARIANT_TRUE), ProbeError(20011));
  EXPECT_TRUE(Logged("@E CSE_OUTOFMEMORY The system has run out of memory."));
  EXPECT_EQ(probe_->Throw(VARIANT_FALSE), ProbeError(20025));
  EXPECT_TRUE(Logged("@E CSE_INVALIDSTATE Internal error in Throw: probe"));
  // Leaving is balanced with entering even when the body ended by an exception.
  EXPECT_EQ(object_->leaves, object_->enters);
}

}  // namespace
