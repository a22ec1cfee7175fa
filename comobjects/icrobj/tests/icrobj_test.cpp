// The board switching object against the fake routing service: the bytes of
// each command, the replies that end the members, failing replies, events
// and the arguments refused before anything is sent.
#include "icr_fixture.h"

#include <functional>

namespace {

using namespace icrtest;

constexpr HRESULT kBase = static_cast<HRESULT>(0x80040000);
constexpr int kUnknownBoardError = 77;

class IcrObject : public IcrFixture {
 protected:
  static void SetUpTestSuite() { SetUpMachine(true, {"--board-error", std::to_string(kUnknownBoardError)}, ""); }
  static void TearDownTestSuite() { TearDownMachine(); }
};

TEST_F(IcrObject, SwitchingCommandsSendTheirBytesAndEndWithTheReply) {
  struct Case {
    std::function<HRESULT(IIcrObj*)> call;
    const char* bytes;
  };
  const Case cases[] = {
      {[](IIcrObj* o) { return o->Route(0, 1, 2, 3, 4); }, "07 00 00 00 00 04 00 02 00 01 00 03 00"},
      {[](IIcrObj* o) { return o->TransmitPatternToH100(1, 5, 255); }, "08 00 00 00 01 05 00 ff 00 00 00 00 00"},
      {[](IIcrObj* o) { return o->ListenTo(1, -2, 7); }, "06 00 00 00 01 fe ff 07 00 00 00 00 00"},
      {[](IIcrObj* o) { return o->UnTransmit(0, 300); }, "0c 00 00 00 00 2c 01 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    sink.events.clear();
    const std::size_t before = Commands().size();
    ASSERT_EQ(c.call(icr.Get()), S_OK) << c.bytes << " " << LastError();
    const std::vector<std::string> sent = Commands();
    ASSERT_EQ(sent.size(), before + 1) << c.bytes;
    EXPECT_EQ(sent.back(), c.bytes);
    ASSERT_FALSE(sink.events.empty()) << c.bytes;
    EXPECT_EQ(sink.events.front().rfind("OperationComplete(", 0), 0u) << c.bytes;
  }
  LONG mode = -1;
  ASSERT_EQ(icr->SetCTClockMode(1, 2, 3, Int(4), Missing(), Int(6), &mode), S_OK);
  EXPECT_EQ(Commands().back(), "0d 00 00 00 01 02 03 04 00 06 00 00 00");
  EXPECT_EQ(mode, 0);
}

TEST_F(IcrObject, QueriesAnswerWithTheReply) {
  LONG n = -1;
  ASSERT_EQ(icr->GetCount(&n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Commands().back(), "00 00 00 00 00 00 00 00 00 00 00 00 00");
  ASSERT_EQ(icr->GetScBusBase(1, &n), S_OK);
  EXPECT_EQ(n, 128);
  BSTR version = nullptr;
  ASSERT_EQ(icr->GetVersion(0, &version), S_OK);
  EXPECT_EQ(com::BstrToUtf8(version), "v1.0");
  SysFreeString(version);
  // Board 0 is the object's own state, with no command.
  const std::size_t before = Commands().size();
  DEV_STATE state{};
  ASSERT_EQ(icr->GetState(Missing(), &state), S_OK);
  EXPECT_EQ(state, DEV_STATE_Idle);
  EXPECT_EQ(Commands().size(), before);
  BSTR name = nullptr;
  ASSERT_EQ(icr->GetStateName(Int(1), &name), S_OK);
  EXPECT_EQ(com::BstrToUtf8(name), "Idle");
  SysFreeString(name);
  EXPECT_EQ(Commands().back(), "01 00 00 00 01 00 00 00 00 00 00 00 00");
}

TEST_F(IcrObject, AFailingReplyFiresItsEventThenFailsTheMember) {
  EXPECT_EQ(icr->ListenTo(9, 1, 2), kBase | CSE_XDS);
  EXPECT_EQ(LastError(), "Error 77 during Operation");
  EXPECT_EQ(sink.events, std::vector<std::string>{"OperationComplete(9,False)"});
  EXPECT_TRUE(log_->WaitFor("@E CSE_XDS Error 77 during Operation"));
}

TEST_F(IcrObject, ASecondCommandWhileOneWaitsIsRefused) {
  HRESULT second = S_OK;
  sink.onOperationComplete = [&] {
    LONG n = 0;
    second = icr->GetCount(&n);
  };
  ASSERT_EQ(icr->UnListen(0, 5), S_OK);
  EXPECT_EQ(second, kBase | CSE_BUSY);
  sink.onOperationComplete = nullptr;
  LONG n = 0;
  EXPECT_EQ(icr->GetCount(&n), S_OK);
}

TEST_F(IcrObject, ArgumentsOutOfRangeAreLoggedAndNothingIsSent) {
  const std::size_t before = Commands().size();
  EXPECT_EQ(icr->ListenTo(256, 1, 2), S_OK);
  EXPECT_EQ(icr->TransmitPatternToMC3(0, 1, 256), S_OK);
  EXPECT_EQ(icr->Route(0, 40000, 1, 1, 1), S_OK);
  EXPECT_EQ(Commands().size(), before);
  for (const char* line : {"@E Invalid Argument: iBoardIndex(256) must be in range 0 to 255",
                           "@E Invalid Argument: pattern(256) must be in range 0 to 255",
                           "@E Invalid Argument: mc3_xmt_timeslot(40000) must be in range -32768 to 32767"})
    EXPECT_TRUE(log_->WaitFor(line)) << line;
}

TEST_F(IcrObject, ResetWaitsForTheBoardToComeBack) {
  ASSERT_EQ(icr->Reset(Int(1)), S_OK) << LastError();
  EXPECT_EQ(Commands().back(), "02 00 00 00 01 00 00 00 00 00 00 00 00");
  EXPECT_EQ(std::vector<std::string>(sink.events.begin(), sink.events.begin() + 2),
            (std::vector<std::string>{"StateChange(1,3,5)", "StateChange(1,5,3)"}));
  EXPECT_TRUE(WaitForEvent(sink, "OperationComplete(1,True)"));
}

}  // namespace
