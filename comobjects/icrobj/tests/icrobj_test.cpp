// The board switching object against the fake routing service: the bytes of
// each command, the replies that end the members, failing replies, events
// and the arguments refused before anything is sent.
#include "icr_fixture.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/fileio.h"

namespace {

using namespace icrtest;

// Failure results carry the error number in the low 16 bits of this value, which is the failure
// bit plus the facility COM leaves to an interface's own codes.
constexpr HRESULT kBase = static_cast<HRESULT>(0x80040000);
// Given to the fake service as its board error. The expected texts below spell out 77, so they
// have to change with it.
constexpr int kUnknownBoardError = 77;

class IcrObject : public IcrFixture {
 protected:
  // A version text of five characters fills the reply without a zero.
  static void SetUpTestSuite() {
    SetUpMachine(true, {"--board-error", std::to_string(kUnknownBoardError), "--version", "V9.2X"}, "");
  }
  static void TearDownTestSuite() { TearDownMachine(); }
};

// In the four table cases the fifth byte is the board and the values after it are 16-bit, low byte
// first: -2 goes out as fe ff and 300 as 2c 01. Argument order is not byte order: Route's 1, 2, 3,
// 4 are sent as 4, 2, 1, 3.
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
    // The service's list keeps growing, so the count before the call shows that exactly one
    // command was added.
    const std::size_t before = Commands().size();
    ASSERT_EQ(c.call(icr.Get()), S_OK) << c.bytes << " " << LastError();
    const std::vector<std::string> sent = Commands();
    ASSERT_EQ(sent.size(), before + 1) << c.bytes;
    EXPECT_EQ(sent.back(), c.bytes);
    ASSERT_FALSE(sink.events.empty()) << c.bytes;
    // A position of 0 from rfind means the event starts with this text; board and result are left
    // unchecked.
    EXPECT_EQ(sink.events.front().rfind("OperationComplete(", 0), 0u) << c.bytes;
  }
  LONG mode = -1;
  // Here the values take one byte each, and the missing fifth argument is sent as 00. The reply
  // replaces the -1 in mode.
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
  EXPECT_EQ(com::BstrToUtf8(version), "V9.2X");
  // The returned string belongs to the caller.
  SysFreeString(version);
  // Board 0 is the object's own state, with no command.
  const std::size_t before = Commands().size();
  DEV_STATE state{};
  ASSERT_EQ(icr->GetState(Missing(), &state), S_OK);
  EXPECT_EQ(state, DEV_STATE_Idle);
  EXPECT_EQ(Commands().size(), before);
  BSTR name = nullptr;
  // With a board number given, the state comes from the service, hence the command checked below.
  ASSERT_EQ(icr->GetStateName(Int(1), &name), S_OK);
  EXPECT_EQ(com::BstrToUtf8(name), "Idle");
  SysFreeString(name);
  EXPECT_EQ(Commands().back(), "01 00 00 00 01 00 00 00 00 00 00 00 00");
}

// Board 9 lies within 0 to 255, so the command is really sent and it is the reply that fails. The
// caller sees this three ways: the event with False, the HRESULT with its error text, and a log
// line that puts the error's name before the same text.
TEST_F(IcrObject, AFailingReplyFiresItsEventThenFailsTheMember) {
  EXPECT_EQ(icr->ListenTo(9, 1, 2), kBase | CSE_XDS);
  EXPECT_EQ(LastError(), "Error 77 during Operation");
  EXPECT_EQ(sink.events, std::vector<std::string>{"OperationComplete(9,False)"});
  EXPECT_TRUE(log_->WaitFor("@E CSE_XDS Error 77 during Operation"));
}

// The second command is issued from inside the event handler, which runs before UnListen has
// returned. The last GetCount shows that the busy state ends with the first command.
TEST_F(IcrObject, ASecondCommandWhileOneWaitsIsRefused) {
  // Starts as success, so the test also fails if the handler is not run.
  HRESULT second = S_OK;
  sink.onOperationComplete = [&] {
    LONG n = 0;
    second = icr->GetCount(&n);
  };
  ASSERT_EQ(icr->UnListen(0, 5), S_OK);
  EXPECT_EQ(second, kBase | CSE_BUSY);
  // The handler refers to a local of this test and must not stay on the sink, which outlives it.
  sink.onOperationComplete = nullptr;
  LONG n = 0;
  EXPECT_EQ(icr->GetCount(&n), S_OK);
}

// A refused argument still answers S_OK; the log line and the unchanged command count are the
// signs of it. Board and pattern stop at 255, one below the 256 tried here, and 40000 does not fit
// a signed 16-bit slot.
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
  // Both state changes must already be recorded when Reset returns, so they are compared without
  // waiting. The completion event is waited for, which leaves its time open.
  EXPECT_EQ(std::vector<std::string>(sink.events.begin(), sink.events.begin() + 2),
            (std::vector<std::string>{"StateChange(1,3,5)", "StateChange(1,5,3)"}));
  EXPECT_TRUE(WaitForEvent(sink, "OperationComplete(1,True)"));
}

// Messages the service would never send, written straight to the object's
// mailslot: logged and dropped, the thread goes on reading.
TEST_F(IcrObject, MessagesOfOtherSizesAndKindsAreLoggedAndTheThreadGoesOn) {
  LONG n = 0;
  ASSERT_EQ(icr->GetCount(&n), S_OK);   // registered by now
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* line;
  };
  // The first two messages are refused by size, and the dump of the longer one is cut short. The
  // last has an accepted size of 11 bytes and gets as far as the type check, where its third byte,
  // 7, is unknown.
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "@E invalid message size 12, ignored (DATA=01 02 03 04 05 06 07 08 09 0a 0b 0c )"},
      {std::vector<std::uint8_t>(30, 0xab),
       "@E invalid message size 30, ignored (DATA=ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab)"},
      {{0, 1, 7, 0, 0, 0, 1, 2, 3, 4, 0}, "@E Unknown ReturnValueType 7, value discaarded"},
  };
  HANDLE slot = CreateFile("\\\\.\\mailslot\\IcrObj1", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  for (const Case& c : cases) {
    DWORD written = 0;
    // One write to a mailslot is one message, so the vector's length is the size the reading
    // thread sees.
    ASSERT_TRUE(WriteFile(slot, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &written, nullptr));
    EXPECT_TRUE(log_->WaitFor(c.line)) << c.line;
  }
  CloseHandle(slot);
  // A normal reply must still reach its caller after the dropped messages.
  EXPECT_EQ(icr->GetCount(&n), S_OK);
  EXPECT_EQ(n, 2);
}

}  // namespace
