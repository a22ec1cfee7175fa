// Fax device base: send and receive refusals by state and polling, the
// fax-call bookkeeping, and the stream held for the running call.
#include "dev_support.h"
#include "velim/faxdev.h"
#include "velim/handlefactory.h"
#include "velim/streammgr.h"

namespace {

using namespace devtest;

// Runs the fax device base against a technology that records what it is asked to do. A test starts
// a call with Send or Receive, ends it with Finish in a chosen state, and pumps with Settle until
// the device is in that state with no operation pending. Stream handles count their live
// instances, which shows whether the device still holds the stream. Refused calls are checked by
// error number and then settled as well, before the next step.
class CountingHandle : public CStreamHandle {
 public:
  CountingHandle() { ++live; }
  ~CountingHandle() override { --live; }
  bool Open(const CStream&, bool forWriting) override {
    lastForWriting = forWriting;
    return true;
  }
  bool Close() override { return true; }
  // Static because the device gets its handles through the factory, where the test has no pointer
  // to them.
  static inline int live = 0;
  static inline bool lastForWriting = false;
};

// The technology answers from the test: completes into 'endState'.
class TestFax : public CFaxDev {
 public:
  TECHTYPE GetTechType() override { return TECHTYPE_R4FxFax; }
  // Open, close and reset set their end state at once, whereas a send or receive stays running
  // until the test calls Finish.
  bool DoOpen() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoAbort() override { return true; }
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory**) override { return false; }
  bool DoListen(TECHTYPE, int) override { return false; }
  bool DoUnlisten() override { return false; }
  bool DoSend() override {
    ++sends;
    // Sampled while the call starts, because the role is back to kRoleNone by the time the call
    // has ended.
    GetRole(&roleAtStart);
    return true;
  }
  bool DoReceive() override {
    ++receives;
    GetRole(&roleAtStart);
    return true;
  }
  // The comma expression stores the flag and then yields true: the query succeeds even when the
  // answer is that polling is unsupported.
  bool IsPollingSupported(bool* s) override { return *s = polling, true; }
  bool DoEnableHeader() override { return header = true, true; }
  bool DoDisableHeader() override { return header = false, true; }
  bool DoSetHeaderText(const char* t) override { return headerText = t, true; }
  bool DoSetLocalId(const char* id) override { return localId = id, true; }
  bool DoGetRemoteId(char*, int, int*) override { return false; }
  bool DoGetPageCount(int* n) override { return *n = 2, true; }
  bool GetStreamHandleFactory(CStreamHandleFactory** f) override {
    // One static factory serves all calls, so the pointer handed out stays valid and the caller
    // must not delete it.
    static TStreamHandleFactory<CountingHandle> factory;
    *f = &factory;
    return true;
  }
  // Plays the technology's completion: ends the running send or receive in the given state. Follow
  // it with Settle before checking the result.
  void Finish(DEVSTATE state) { SetState(state, true, __FILE__, __LINE__); }

  bool polling = true, header = false;
  int sends = 0, receives = 0, roleAtStart = 0;
  std::string headerText, localId;
};

class FaxDev : public DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    manager.techs[TECHTYPE_R4FxFax] = {RESTYPE_Fax, 0, 2};
    fax = new TestFax;
    ASSERT_TRUE(fax->Open(0, &monitor));
    // Entered after Open so that the key can use the resource index of the opened device.
    manager.open[{RESTYPE_Fax, fax->GetResIndex()}] = fax;
    ASSERT_TRUE(Settle(DEVSTATE_Idle));
    ASSERT_TRUE(CStreamMgr::OpenList(&stream));
    // The count is static and would carry over from the test before.
    CountingHandle::live = 0;
  }
  void TearDown() override {
    // The test opened this stream itself, so it also closes it, before the base fixture tears
    // down.
    CStreamMgr::Close(stream);
    DevFixture::TearDown();
  }
  bool Settle(DEVSTATE state) {
    // The state alone is not enough: a refused call leaves it unchanged, so it would match at once
    // while the operation may still be pending.
    return PumpUntil([&] { return fax->GetState() == state && !fax->InAsyncOperation(); });
  }
  void ExpectIdleCall() {
    int role = 0;
    // Starts as true so that a getter that writes nothing fails the check below.
    bool polling = true;
    CFaxDev::FAXRECEIVEMODE mode{};
    fax->GetRole(&role);
    fax->GetPolling(&polling);
    fax->GetReceiveMode(&mode);
    EXPECT_EQ(role, CFaxDev::kRoleNone);
    EXPECT_FALSE(polling);
    EXPECT_EQ(mode, CFaxDev::FAXRECEIVEMODE_Normal);
    CStream* held = nullptr;
    // Passes when GetStream fails and also when it succeeds with a null stream; only a non-null
    // stream counts as held.
    EXPECT_FALSE(fax->GetStream(&held) && held) << "the stream is released";
    EXPECT_EQ(CountingHandle::live, 0);
  }

  TestFax* fax = nullptr;
  CStream* stream = nullptr;
};

TEST_F(FaxDev, ReceiveThatEndsPolledThenSendKeepsTheRole) {
  ASSERT_TRUE(fax->Receive(*stream, CFaxDev::FAXRECEIVEMODE_Normal));
  EXPECT_EQ(fax->roleAtStart, CFaxDev::kRoleReceivesFirst);
  // Receiving writes the stream and sending reads it, so the flag flips for the send further down.
  EXPECT_TRUE(CountingHandle::lastForWriting);
  EXPECT_EQ(CountingHandle::live, 1);
  fax->Finish(DEVSTATE_Polled);
  ASSERT_TRUE(Settle(DEVSTATE_Polled));
  ExpectIdleCall();

  // In the Polled state a send that asks for polling is refused, while the same send with false is
  // accepted.
  EXPECT_FALSE(fax->Send(*stream, true));
  EXPECT_EQ(LastError(), FileToHelpIndex("faxdev", 2));
  // The refusal must leave the device in Polled, or the correct send could not follow.
  ASSERT_TRUE(Settle(DEVSTATE_Polled));
  ExpectIdleCall();
  ASSERT_TRUE(fax->Send(*stream, false));
  EXPECT_FALSE(CountingHandle::lastForWriting);
  fax->Finish(DEVSTATE_Idle);
  ASSERT_TRUE(Settle(DEVSTATE_Idle));
  ExpectIdleCall();
}

TEST_F(FaxDev, PollingRefusals) {
  fax->polling = false;
  EXPECT_FALSE(fax->Send(*stream, true));
  EXPECT_EQ(LastError(), FileToHelpIndex("faxdev", 1));
  ASSERT_TRUE(Settle(DEVSTATE_Idle));
  EXPECT_FALSE(fax->Receive(*stream, CFaxDev::FAXRECEIVEMODE_Poll));
  EXPECT_EQ(LastError(), FileToHelpIndex("faxdev", 4));
  ASSERT_TRUE(Settle(DEVSTATE_Idle));
  // Both refusals come from the base, before DoSend or DoReceive is reached.
  EXPECT_EQ(fax->sends + fax->receives, 0);
  ExpectIdleCall();

  fax->polling = true;
  ASSERT_TRUE(fax->Send(*stream, true));
  EXPECT_EQ(fax->roleAtStart, CFaxDev::kRoleSendsFirst);
  // After a send that ended in Polling, a Normal receive is refused with code 5 and a Poll receive
  // is accepted.
  fax->Finish(DEVSTATE_Polling);
  ASSERT_TRUE(Settle(DEVSTATE_Polling));
  EXPECT_FALSE(fax->Receive(*stream, CFaxDev::FAXRECEIVEMODE_Normal));
  EXPECT_EQ(LastError(), FileToHelpIndex("faxdev", 5));
  ASSERT_TRUE(Settle(DEVSTATE_Polling));
  ASSERT_TRUE(fax->Receive(*stream, CFaxDev::FAXRECEIVEMODE_Poll));
  fax->Finish(DEVSTATE_Idle);
  ASSERT_TRUE(Settle(DEVSTATE_Idle));
  ExpectIdleCall();
}

TEST_F(FaxDev, HeaderAndLocalId) {
  ASSERT_TRUE(fax->SetHeaderText("ACME fax"));
  EXPECT_TRUE(fax->header);
  // An empty text is valid: it is passed on and switches the header off. A null pointer is an
  // error.
  ASSERT_TRUE(fax->SetHeaderText(""));
  EXPECT_EQ(fax->headerText, "");
  EXPECT_FALSE(fax->header);
  EXPECT_FALSE(fax->SetHeaderText(nullptr));
  EXPECT_EQ(LastError(), FileToHelpIndex("faxdev", 7));
  EXPECT_FALSE(fax->SetLocalId(nullptr));
  EXPECT_EQ(LastError(), FileToHelpIndex("faxdev", 8));
  ASSERT_TRUE(fax->SetLocalId("+1 555"));
  EXPECT_EQ(fax->localId, "+1 555");
}

}  // namespace
