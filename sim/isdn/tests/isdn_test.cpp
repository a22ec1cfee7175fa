// The simulated ISDN library on an ISDN span: calls both ways, overlap
// digits, hold and retrieve, information elements and messages, restarts,
// B and D channel states, the D channel trace, and bad handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dynlib.h"
#include "sim/board.h"
#include "sim/gc_scenario.h"
#include "sim/isdn_scenario.h"
#include "tests/sim_test_support.h"
#include "vendor/isdn.h"
#include "vendor/srl.h"
#include "vendor/t1e1.h"

namespace {

using simtest::EventLog;
using simtest::SeenEvent;

using simboard::GcMessage;

// The string comes from a C literal, so a zero byte written inside the literal would end it early.
// The elements used here have none.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Reduces messages to their types, for checks where the order matters and the element bytes do
// not.
std::vector<int> Types(const std::vector<GcMessage>& messages) {
  std::vector<int> types;
  for (const GcMessage& m : messages) types.push_back(m.type);
  return types;
}

// The caller keeps the string within the data array; the longest one passed here has
// CC_MAX_IE_BYTES characters. Bytes past the length stay zero.
CC_IE_BLK Block(const std::string& bytes) {
  CC_IE_BLK b{};
  b.length = static_cast<uint16_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), b.data);
  return b;
}

// Every test starts with one ISDN span configured, an empty event log and dtiB1T1 open as 'line'.
// The library's events reach the log through the handler, and Next walks the log forward only, so
// a test has to ask for events in the order they arrive.
class IsdnTest : public simtest::BoardTest {
 protected:
  void SetUp() override {
    Configure("[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=digital\nSpan=isdn\n");
    // Cleared before the handler goes in: Next starts at index 0 and would otherwise accept an
    // event left by an earlier test.
    EventLog::Get().Clear();
    ASSERT_EQ(sr_enbhdlr(EV_ANYDEV, EV_ANYEVT, EventLog::Handler), 0);
    ASSERT_EQ(cc_Open(&line, const_cast<char*>("dtiB1T1"), 0), 0);
  }
  void TearDown() override {
    // The handler goes before the line is closed, so nothing the closing raises is logged.
    sr_dishdlr(EV_ANYDEV, EV_ANYEVT, EventLog::Handler);
    cc_Close(line);
    simtest::BoardTest::TearDown();
  }

  // The next event of 'type' on 'dev' after those already taken.
  SeenEvent Next(long dev, long type) {
    SeenEvent found{-1, -1, {}, {}};
    bool seen = simtest::Eventually([&] {
      // The log is read afresh at each try, because events go on arriving while the test waits.
      std::vector<SeenEvent> all = EventLog::Get().All();
      for (size_t i = taken_; i < all.size(); ++i)
        if (all[i].dev == dev && all[i].type == type) {
          found = all[i];
          // Skips the match and also everything before it. With events A, B and C at 0, 1 and 2,
          // asking for B sets taken_ to 2; C can still be found, A no longer.
          taken_ = i + 1;
          return true;
        }
      return false;
    });
    // A missing event fails the test but does not stop it; the caller then goes on with the -1
    // values and empty data set above.
    EXPECT_TRUE(seen) << "no event 0x" << std::hex << type << " on " << std::dec << dev;
    return found;
  }
  long CrnOf(SeenEvent& e) {
    long crn = 0;
    EXPECT_EQ(cc_GetCRN(&crn, e.data.data()), 0);
    return crn;
  }
  int State(long crn) {
    int state = -1;
    EXPECT_EQ(cc_CallState(crn, &state), 0);
    return state;
  }
  // The wait is asynchronous and gets no place for a CRN, so the handle of the new call comes from
  // the data of the offered event. The wait has to be in force before the ring.
  long Incoming(const std::string& dnis = "1234") {
    EXPECT_EQ(cc_WaitCall(line, nullptr, nullptr, 0, EV_ASYNC), 0);
    EXPECT_EQ(simboard::Ring(1, {"5551000", dnis, "", false, 0}), "");
    SeenEvent offered = Next(line, CCEV_OFFERED);
    return CrnOf(offered);
  }
  // Leaves a connected call and the log position just after CCEV_ANSWERED. The connect is then the
  // first message the line has sent for the call.
  long Answered() {
    long crn = Incoming();
    EXPECT_EQ(cc_AnswerCall(crn, 0, EV_ASYNC), 0);
    Next(line, CCEV_ANSWERED);
    return crn;
  }

  int line = -1;
  size_t taken_ = 0;
};

TEST_F(IsdnTest, OutgoingCallCarriesItsNumbersAndElementsAndIsCleared) {
  ASSERT_EQ(cc_SetCallingNum(line, const_cast<char*>("5550100")), 0);
  CC_IE_BLK ies = Block("\x1e\x02\x81\x83");
  // The elements are kept on the line until a message takes them along. Here that is the set-up,
  // as messages[0] shows below.
  ASSERT_EQ(cc_SetInfoElem(line, &ies), 0);
  long crn = 0;
  ASSERT_EQ(cc_MakeCall(line, &crn, const_cast<char*>("5551234"), nullptr, 0, EV_ASYNC), 0);
  ASSERT_NE(crn, 0);
  // Looked at before any event is awaited: the call counts as dialing as soon as cc_MakeCall has
  // returned.
  EXPECT_EQ(State(crn), CCST_DIALING);
  Next(line, CCEV_ALERTING);
  SeenEvent connected = Next(line, CCEV_CONNECTED);
  // The event must carry the same CRN that cc_MakeCall wrote, or a program could not match the
  // two.
  EXPECT_EQ(CrnOf(connected), crn);
  EXPECT_EQ(State(crn), CCST_CONNECTED);
  int dev = -1;
  EXPECT_EQ(cc_CRN2LineDev(crn, &dev), 0);
  EXPECT_EQ(dev, line);
  simboard::GcNetworkView seen = simboard::GcSeen("dtiB1T1");
  EXPECT_EQ(seen.called, "5551234");
  EXPECT_EQ(seen.calling, "5550100");
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0], (GcMessage{simboard::kMsgSetup, Bytes("\x1e\x02\x81\x83")}));
  EXPECT_EQ(simboard::Dialled(1), "5551234");

  ASSERT_EQ(cc_DropCall(crn, CC_CAUSE_NORMAL_CLEARING, EV_ASYNC), 0);
  Next(line, CCEV_DROPCALL);
  // Dropping ends the call but not its handle. The CRN must still be good here, after
  // CCEV_DROPCALL, and only the release makes it unknown.
  ASSERT_EQ(cc_ReleaseCall(crn), 0);
  int state = 0;
  EXPECT_EQ(cc_CallState(crn, &state), -1) << "a released call is gone";

  // The elements went with that set-up only; the calling number stays.
  simboard::AnswerNext(1, "busy");
  ASSERT_EQ(cc_MakeCall(line, &crn, const_cast<char*>("5559999"), nullptr, 0, EV_ASYNC), 0);
  // A busy party shows as a disconnect with a cause, not as an error of cc_MakeCall, which has
  // already returned 0.
  SeenEvent busy = Next(line, CCEV_DISCONNECTED);
  EXPECT_EQ(cc_ResultValue(busy.data.data()), CC_CAUSE_USER_BUSY);
  // The cause is kept on the line as well, so it can be read without the event.
  EXPECT_EQ(cc_CauseValue(line), CC_CAUSE_USER_BUSY);
  char* text = nullptr;
  ASSERT_EQ(cc_ResultMsg(line, CC_CAUSE_USER_BUSY, &text), 0);
  EXPECT_STREQ(text, "User busy");
  seen = simboard::GcSeen("dtiB1T1");
  EXPECT_EQ(seen.called, "5559999");
  EXPECT_EQ(seen.calling, "5550100");
  // The last message is the second call's set-up whether or not the list still holds those of the
  // first call.
  EXPECT_EQ(seen.messages.back(), (GcMessage{simboard::kMsgSetup, {}}));
}

TEST_F(IsdnTest, MakeCallTakesTheCallingNumberFromTheBlockWhenNoneWasSet) {
  MAKECALL_BLK block{};
  // The number goes in the block alone; cc_SetCallingNum is not called in this test, as a number
  // set that way would hide the one under test.
  std::strcpy(block.isdn.origination_phone_number, "4420");
  long crn = 0;
  ASSERT_EQ(cc_MakeCall(line, &crn, const_cast<char*>("77"), &block, 0, EV_ASYNC), 0);
  simboard::GcNetworkView seen = simboard::GcSeen("dtiB1T1");
  EXPECT_EQ(seen.calling, "4420");
  // The network side gets the block whole: the size agrees, and the first digit of 4420 is found
  // at the field's offset.
  ASSERT_EQ(seen.callBlock.size(), sizeof block);
  EXPECT_EQ(seen.callBlock[offsetof(MAKECALL_BLK, isdn.origination_phone_number)], '4');
}

TEST_F(IsdnTest, AlertingCanBeMaskedOut) {
  // CCACT_SUBMSK takes the named bits out of the mask and leaves the others, so CCEV_CONNECTED
  // still arrives below.
  ASSERT_EQ(cc_SetEvtMsk(line, CCMSK_ALERT, CCACT_SUBMSK), 0);
  unsigned long mask = 0;
  ASSERT_EQ(cc_GetEvtMsk(line, &mask), 0);
  EXPECT_EQ(mask & CCMSK_ALERT, 0u);
  long crn = 0;
  ASSERT_EQ(cc_MakeCall(line, &crn, const_cast<char*>("5"), nullptr, 0, EV_ASYNC), 0);
  Next(line, CCEV_CONNECTED);
  // An outgoing call alerts before it connects, so an alerting event would be in the log by now.
  // The whole log is searched, since Next has already moved past the place where it would stand.
  for (const SeenEvent& e : EventLog::Get().All()) EXPECT_NE(e.type, CCEV_ALERTING);
}

TEST_F(IsdnTest, IncomingCallGetsItsDigitsInParts) {
  // Given before the ring, so that the elements come in with the offered call.
  ASSERT_EQ(simboard::GcGiveElements("dtiB1T1", Bytes("\x70\x01\x31")), "");
  ASSERT_EQ(cc_WaitCall(line, nullptr, nullptr, 0, EV_ASYNC), 0);
  // The comma cuts the called number into parts: 12 comes with the offer and 34 is held back until
  // more digits are asked for.
  ASSERT_EQ(simboard::Ring(1, {"5551000", "12,34", "", false, 0}), "");
  SeenEvent offered = Next(line, CCEV_OFFERED);
  long crn = CrnOf(offered);
  int dev = -1;
  EXPECT_EQ(cc_GetLineDev(&dev, offered.data.data()), 0);
  EXPECT_EQ(dev, line);
  CC_IE_BLK sig{};
  ASSERT_EQ(cc_GetSigInfo(reinterpret_cast<char*>(&sig), CCSIG_IES, offered.data.data()), 0);
  // Built with the length, because information elements are bytes and may hold a zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sig.data), sig.length), "\x70\x01\x31");
  EXPECT_EQ(State(crn), CCST_OFFERED);

  char buf[300] = {};
  ASSERT_EQ(cc_GetANI(crn, buf), 0);
  EXPECT_STREQ(buf, "5551000");
  ASSERT_EQ(cc_GetDNIS(crn, buf), 0);
  EXPECT_STREQ(buf, "12");
  ASSERT_EQ(cc_CallAck(crn, 0, 1), 0);
  // Two digits are asked for, just what the part 34 holds. cc_GetDNIS then gives everything
  // received so far, 12 and 34 joined to 1234, not the new part alone.
  ASSERT_EQ(cc_GetMoreDigits(crn, 2, 5, EV_ASYNC), 0);
  Next(line, CCEV_INFO);
  ASSERT_EQ(cc_GetDNIS(crn, buf), 0);
  EXPECT_STREQ(buf, "1234");
  ASSERT_EQ(cc_GetCallInfo(crn, CCINFO_CALLED_NUMBER, buf), 0);
  EXPECT_STREQ(buf, "1234");
  ASSERT_EQ(cc_GetCallInfo(crn, CCINFO_CALLING_NUMBER, buf), 0);
  EXPECT_STREQ(buf, "5551000");
  CC_IE_BLK info{};
  ASSERT_EQ(cc_GetCallInfo(crn, CCINFO_IES, reinterpret_cast<char*>(&info)), 0);
  // Three bytes, the same 70 01 31 that came with the offered event; reading them there did not
  // use them up.
  EXPECT_EQ(info.length, 3);
  CC_IE_BLK last{};
  ASSERT_EQ(cc_GetInfoElem(line, &last), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(last.data), last.length), "\x70\x01\x31");
  EXPECT_EQ(cc_GetCallInfo(crn, 99, buf), -1);
  EXPECT_EQ(cc_GetCallInfo(crn, CCINFO_CALLED_NUMBER, nullptr), -1);
  // The line keeps the cause of its last failure, here the null buffer.
  EXPECT_EQ(cc_CauseValue(line), CC_ERR_BADPARM);

  // No part is left: the request fails when its time-out runs out.
  ASSERT_EQ(cc_GetMoreDigits(crn, 2, 1, EV_ASYNC), 0);
  SeenEvent none = Next(line, CCEV_TIMEOUT);
  EXPECT_EQ(cc_ResultValue(none.data.data()), CC_ERR_NOINFO);
  // A request for no digits is refused at once, without an event.
  EXPECT_EQ(cc_GetMoreDigits(crn, 0, 1, EV_ASYNC), -1);

  ASSERT_EQ(cc_CallProgress(crn, 8), 0);
  ASSERT_EQ(cc_AcceptCall(crn, 0, EV_ASYNC), 0);
  Next(line, CCEV_ACCEPT);
  EXPECT_EQ(State(crn), CCST_ACCEPTED);
  ASSERT_EQ(cc_AnswerCall(crn, 0, EV_ASYNC), 0);
  Next(line, CCEV_ANSWERED);
  EXPECT_EQ(State(crn), CCST_CONNECTED);
  EXPECT_EQ(cc_CallAck(crn, 0, 1), -1) << "only an offered call is acknowledged";
  EXPECT_EQ(cc_GetMoreDigits(crn, 1, 1, EV_ASYNC), -1);
  // One message for each step that succeeded, in order: cc_CallAck, cc_CallProgress,
  // cc_AcceptCall, cc_AnswerCall. The two calls refused after the answer sent nothing.
  EXPECT_EQ(Types(simboard::GcSeen("dtiB1T1").messages),
            (std::vector<int>{simboard::kMsgCallProceeding, CC_MSG_PROGRESS, simboard::kMsgAlerting, simboard::kMsgConnect}));

  // The far end hangs up here, so the line learns of it by an event with the normal clearing cause
  // and has not dropped the call itself.
  ASSERT_EQ(simboard::Hangup(1), "");
  SeenEvent gone = Next(line, CCEV_DISCONNECTED);
  EXPECT_EQ(cc_ResultValue(gone.data.data()), CC_CAUSE_NORMAL_CLEARING);
}

TEST_F(IsdnTest, HoldAndRetrieveAreAcknowledgedOrRejected) {
  long crn = Answered();
  ASSERT_EQ(cc_HoldCall(crn, EV_ASYNC), 0);
  Next(line, CCEV_HOLDACK);
  EXPECT_EQ(State(crn), CCST_HOLD);
  EXPECT_EQ(cc_HoldCall(crn, EV_ASYNC), -1) << "held already";
  ASSERT_EQ(cc_RetrieveCall(crn, EV_ASYNC), 0);
  Next(line, CCEV_RETRIEVEACK);
  EXPECT_EQ(State(crn), CCST_CONNECTED);
  EXPECT_EQ(cc_RetrieveCall(crn, EV_ASYNC), -1) << "not held";

  ASSERT_EQ(simboard::IsdnRefuseHold("dtiB1T1", true), "");
  // The request is still taken with 0, as the refusal is the far end's answer and comes later as
  // an event. The call stays connected.
  ASSERT_EQ(cc_HoldCall(crn, EV_ASYNC), 0);
  SeenEvent rejected = Next(line, CCEV_HOLDREJ);
  EXPECT_EQ(cc_ResultValue(rejected.data.data()), CC_CAUSE_FACILITY_REJECTED);
  EXPECT_EQ(State(crn), CCST_CONNECTED);

  // The far end asks; the line acknowledges or rejects.
  EXPECT_EQ(cc_HoldAck(crn), -1) << "nobody asked";
  // The flag picks the request: false asks for a hold, true for a retrieve.
  ASSERT_EQ(simboard::GcAskHold("dtiB1T1", false), "");
  Next(line, CCEV_HOLDCALL);
  ASSERT_EQ(cc_HoldRej(crn, CC_CAUSE_FACILITY_REJECTED), 0);
  // The line's own refusal is confirmed with the same event type as a refusal by the far end.
  Next(line, CCEV_HOLDREJ);
  EXPECT_EQ(State(crn), CCST_CONNECTED);
  ASSERT_EQ(simboard::GcAskHold("dtiB1T1", false), "");
  Next(line, CCEV_HOLDCALL);
  ASSERT_EQ(cc_HoldAck(crn), 0);
  EXPECT_EQ(State(crn), CCST_HOLD);
  ASSERT_EQ(simboard::GcAskHold("dtiB1T1", true), "");
  Next(line, CCEV_RETRIEVECALL);
  ASSERT_EQ(cc_RetrieveRej(crn, CC_CAUSE_FACILITY_REJECTED), 0);
  EXPECT_EQ(State(crn), CCST_HOLD);
  // An answer uses the request up. After the rejection there is nothing left to acknowledge until
  // the far end asks again.
  EXPECT_EQ(cc_RetrieveAck(crn), -1) << "answered already";
  ASSERT_EQ(simboard::GcAskHold("dtiB1T1", true), "");
  Next(line, CCEV_RETRIEVECALL);
  ASSERT_EQ(cc_RetrieveAck(crn), 0);
  Next(line, CCEV_RETRIEVEACK);
  EXPECT_EQ(State(crn), CCST_CONNECTED);
  std::vector<GcMessage> sent = simboard::GcSeen("dtiB1T1").messages;
  // Eight in all: the connect, three requests of the line itself (hold, retrieve and the hold that
  // was refused), then four answers to the far end. The refused calls in between left no message.
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(Types({sent.begin() + 1, sent.begin() + 4}),
            (std::vector<int>{simboard::kMsgHold, simboard::kMsgRetrieve, simboard::kMsgHold}));
  // The cause travels as a Q.931 element: identifier 0x08, a length of 2, then the cause value in
  // the last byte with its top bit set as the extension bit.
  EXPECT_EQ(sent[4], (GcMessage{simboard::kMsgHoldRej, {0x08, 2, 0x80, 0x80 | CC_CAUSE_FACILITY_REJECTED}}));
  EXPECT_EQ(Types({sent.begin() + 5, sent.end()}),
            (std::vector<int>{simboard::kMsgHoldAck, simboard::kMsgRetrieveRej, simboard::kMsgRetrieveAck}));
}

TEST_F(IsdnTest, ElementsMessagesAndBillingGoOnTheCall) {
  CC_IE_BLK tooLong{};
  // One byte past the limit must fail, while the block below, filled to exactly CC_MAX_IE_BYTES,
  // must pass.
  tooLong.length = CC_MAX_IE_BYTES + 1;
  EXPECT_EQ(cc_SetInfoElem(line, &tooLong), -1);
  EXPECT_EQ(cc_CauseValue(line), CC_ERR_BADPARM);
  CC_IE_BLK full = Block(std::string(CC_MAX_IE_BYTES, '\x7e'));
  EXPECT_EQ(cc_SetInfoElem(line, &full), 0) << "goes with the next message: the answer";

  long crn = Answered();
  CC_IE_BLK ies = Block("\x28\x01\x41");
  ASSERT_EQ(cc_SndMsg(crn, CC_MSG_INFORMATION, &ies), 0);
  ASSERT_EQ(cc_SndMsg(crn, CC_MSG_NOTIFY, nullptr), 0);
  EXPECT_EQ(cc_SndMsg(crn, 0x05, &ies), -1) << "a set-up is no message of a call";
  // The next number after a valid CRN belongs to no call.
  EXPECT_EQ(cc_SndMsg(crn + 1, CC_MSG_INFORMATION, &ies), -1);

  int32_t rate = 250;
  ASSERT_EQ(cc_SetBilling(crn, CC_RATE_NEW, &rate, EV_ASYNC), 0);
  Next(line, CCEV_SETBILLING);
  // An unknown kind of rate is refused and records nothing: seen.billing below still has one
  // entry, CC_RATE_NEW with 250.
  EXPECT_EQ(cc_SetBilling(crn, 9, &rate, EV_ASYNC), -1);
  simboard::GcNetworkView seen = simboard::GcSeen("dtiB1T1");
  ASSERT_EQ(seen.messages.size(), 3u);
  EXPECT_EQ(seen.messages[0], (GcMessage{simboard::kMsgConnect, std::vector<uint8_t>(CC_MAX_IE_BYTES, 0x7e)}));
  EXPECT_EQ(seen.messages[1], (GcMessage{CC_MSG_INFORMATION, Bytes("\x28\x01\x41")}));
  EXPECT_EQ(seen.messages[2], (GcMessage{CC_MSG_NOTIFY, {}}));
  EXPECT_EQ(seen.billing, (std::vector<simboard::GcBilling>{{CC_RATE_NEW, 250}}));

  char charge[40] = {};
  EXPECT_EQ(cc_GetBilling(crn, charge), -1) << "nothing reported yet";
  // The charge is stored for the call now on the line, so this has to come after Answered; without
  // a call IsdnCharge returns an error text.
  ASSERT_EQ(simboard::IsdnCharge("dtiB1T1", "EUR 0.12"), "");
  ASSERT_EQ(cc_GetBilling(crn, charge), 0);
  EXPECT_STREQ(charge, "EUR 0.12");

  // The line device is the time slot's device too.
  int32_t slot = -1;
  // Room for one time slot number, which is written through the pointer.
  SC_TSINFO ts{1, &slot};
  ASSERT_EQ(dt_getxmitslot(line, &ts), 0);
  EXPECT_EQ(slot, simboard::TransmitSlot("dtiB1T1"));

  int crv = 0, again = 0;
  ASSERT_EQ(cc_GetNetCRV(crn, &crv), 0);
  // Read twice because the reference belongs to the call: a second query must not hand out a new
  // one.
  ASSERT_EQ(cc_GetNetCRV(crn, &again), 0);
  EXPECT_NE(crv, 0);
  EXPECT_EQ(crv, again);

  // Parameter 7 is only stored and read back; nothing else in the test depends on it.
  ASSERT_EQ(cc_SetParm(line, 7, 42), 0);
  int32_t value = 0;
  ASSERT_EQ(cc_GetParm(line, 7, &value), 0);
  EXPECT_EQ(value, 42);
}

TEST_F(IsdnTest, RestartAndChannelStates) {
  int state = -1;
  ASSERT_EQ(cc_GetBChanState(line, &state), 0);
  EXPECT_EQ(state, ISDN_IN_SERVICE);
  // The state is set by the program, with no alarm on the span. It is enough to make the next
  // cc_MakeCall fail.
  ASSERT_EQ(cc_SetChanState(line, ISDN_OUT_OF_SERVICE, EV_ASYNC), 0);
  Next(line, CCEV_SETCHANSTATE);
  ASSERT_EQ(cc_GetBChanState(line, &state), 0);
  EXPECT_EQ(state, ISDN_OUT_OF_SERVICE);
  long crn = 0;
  EXPECT_EQ(cc_MakeCall(line, &crn, const_cast<char*>("5"), nullptr, 0, EV_ASYNC), -1);
  EXPECT_EQ(cc_CauseValue(line), CC_ERR_BADSTATE);
  // A value that is no channel state is refused.
  EXPECT_EQ(cc_SetChanState(line, 7, EV_ASYNC), -1);

  // The restart also brings a slot the program took out of service back into service.
  ASSERT_EQ(cc_Restart(line, EV_ASYNC), 0);
  Next(line, CCEV_RESTART);
  ASSERT_EQ(cc_GetBChanState(line, &state), 0);
  EXPECT_EQ(state, ISDN_IN_SERVICE);
  // The whole list is compared, so this also shows that the refused cc_MakeCall sent no set-up and
  // that the change of state sent nothing.
  EXPECT_EQ(Types(simboard::GcSeen("dtiB1T1").messages), (std::vector<int>{simboard::kMsgRestart}));

  // A restart also ends a call.
  crn = Answered();
  // The call is still up and is neither dropped nor released. Its CRN is unknown once CCEV_RESTART
  // has come.
  ASSERT_EQ(cc_Restart(line, EV_ASYNC), 0);
  Next(line, CCEV_RESTART);
  EXPECT_EQ(cc_CallState(crn, &state), -1);
}

TEST_F(IsdnTest, DChannelFollowsTheSpanAlarm) {
  int board = -1;
  // A name without a time slot opens the span's D channel, with a handle and an event mask of its
  // own.
  ASSERT_EQ(cc_Open(&board, const_cast<char*>("dtiB1"), 0), 0);
  int state = -1;
  ASSERT_EQ(cc_GetDChanState(board, &state), 0);
  EXPECT_EQ(state, ISDN_DATA_LINK_UP);
  std::string trace = simtest::TempDir() + "/dchannel.txt";
  ASSERT_EQ(cc_StartTrace(board, trace.data()), 0);
  EXPECT_EQ(cc_StartTrace(board, trace.data()), -1) << "tracing already";

  ASSERT_EQ(simboard::GcBlock("dtiB1", true), "");
  // Taken before the board's event, since the slots are told first and Next cannot go back.
  Next(line, CCEV_BLOCKED);
  SeenEvent down = Next(board, CCEV_D_CHAN_STATUS);
  EXPECT_EQ(cc_ResultValue(down.data.data()), ISDN_DATA_LINK_DOWN);
  // The slot's handle answers for the D channel of its span too.
  ASSERT_EQ(cc_GetDChanState(line, &state), 0);
  EXPECT_EQ(state, ISDN_DATA_LINK_DOWN);
  ASSERT_EQ(cc_GetBChanState(line, &state), 0);
  EXPECT_EQ(state, ISDN_OUT_OF_SERVICE);
  // Stopped before the span is unblocked, so that the file must lack what follows.
  ASSERT_EQ(cc_StopTrace(board), 0);
  EXPECT_EQ(cc_StopTrace(board), -1);

  // Without the status bit in its mask the board is not told.
  ASSERT_EQ(cc_SetEvtMsk(board, CCMSK_D_CHAN_STATUS, CCACT_SUBMSK), 0);
  ASSERT_EQ(simboard::GcBlock("dtiB1", false), "");
  Next(line, CCEV_UNBLOCKED);
  // The board looks at its D channel once every slot had its turn, a clock
  // tick after the slots' events.
  const int64_t unblocked = simboard::Now();
  // With the status bit masked out there is no event to wait for, so the test lets simulated time
  // pass instead.
  ASSERT_TRUE(simtest::Eventually([&] { return simboard::Now() >= unblocked + 100; }));
  ASSERT_EQ(cc_GetDChanState(board, &state), 0);
  EXPECT_EQ(state, ISDN_DATA_LINK_UP);
  // The bit goes back only after the D channel is seen to be up; earlier, the way up could still
  // be reported and be taken for the second way down.
  ASSERT_EQ(cc_SetEvtMsk(board, CCMSK_D_CHAN_STATUS, CCACT_ADDMSK), 0);
  ASSERT_EQ(simboard::GcBlock("dtiB1", true), "");
  SeenEvent downAgain = Next(board, CCEV_D_CHAN_STATUS);
  EXPECT_EQ(cc_ResultValue(downAgain.data.data()), ISDN_DATA_LINK_DOWN) << "the way up was not told";

  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  // A trace line names the device, its handle and the event type in hex. The trace is started on
  // the board but takes in the events of its slots too, as the next check shows.
  EXPECT_NE(text.str().find("dtiB1 " + std::to_string(board) + " event 0x82e"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("dtiB1T1 " + std::to_string(line) + " event 0x832"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("0x833"), std::string::npos) << "written after the trace stopped";
  int statuses = 0;
  for (const SeenEvent& e : EventLog::Get().All()) statuses += e.type == CCEV_D_CHAN_STATUS;
  // Counted over the whole log: two ways down were told, and the way up between them fell to the
  // mask.
  EXPECT_EQ(statuses, 2);
  EXPECT_EQ(cc_Close(board), 0);
}

TEST_F(IsdnTest, BadHandlesAndArgumentsFail) {
  int h = -1;
  long crn = 0;
  int state = 0;
  unsigned long mask = 0;
  char buf[64] = {};
  char* text = nullptr;
  // The calls run while the list is being built, in the order written; the loop afterwards only
  // compares the results. A new case must therefore leave 'line' open for those after it.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"open a slot past the span", cc_Open(&h, const_cast<char*>("dtiB1T24"), 0)},
      {"open a span not there", cc_Open(&h, const_cast<char*>("dtiB2"), 0)},
      {"open a slot open already", cc_Open(&h, const_cast<char*>("dtiB1T1"), 0)},
      {"open without a name", cc_Open(&h, nullptr, 0)},
      {"close a handle nobody opened", cc_Close(9999)},
      {"call on a bad line device", cc_MakeCall(9999, &crn, const_cast<char*>("1"), nullptr, 0, EV_ASYNC)},
      {"call without a number", cc_MakeCall(line, &crn, nullptr, nullptr, 0, EV_ASYNC)},
      {"wait on a bad line device", cc_WaitCall(9999, nullptr, nullptr, 0, EV_ASYNC)},
      {"answer a bad call", cc_AnswerCall(0x1234, 0, EV_ASYNC)},
      {"drop a bad call", cc_DropCall(0x1234, 16, EV_ASYNC)},
      {"release a bad call", cc_ReleaseCall(0x1234)},
      {"hold a bad call", cc_HoldCall(0x1234, EV_ASYNC)},
      {"state of a bad call", cc_CallState(0x1234, &state)},
      {"ANI of a bad call", cc_GetANI(0x1234, buf)},
      {"line of a bad call", cc_CRN2LineDev(0x1234, &h)},
      {"cause of a bad line device", cc_CauseValue(9999)},
      {"CRN of no event", cc_GetCRN(&crn, nullptr)},
      {"CRN of foreign data", cc_GetCRN(&crn, buf)},
      {"D channel of a bad device", cc_GetDChanState(9999, &state)},
      {"B channel of a bad device", cc_GetBChanState(9999, &state)},
      {"trace on a line device", cc_StartTrace(line, const_cast<char*>("x"))},
      {"mask with a bad action", cc_SetEvtMsk(line, 1, 9)},
      {"mask of a bad device", cc_GetEvtMsk(9999, &mask)},
      {"restart a bad line device", cc_Restart(9999, EV_ASYNC)},
      {"message without a text pointer", cc_ResultMsg(line, 16, nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.what;
  // A code without a text of its own is no error: the call succeeds and gives a general text.
  ASSERT_EQ(cc_ResultMsg(line, 12345, &text), 0);
  EXPECT_STREQ(text, "Unknown cause");
}

TEST_F(IsdnTest, ClosedLineDevicesStopAnswering) {
  ASSERT_EQ(cc_Close(line), 0);
  int state = -1;
  EXPECT_EQ(cc_GetBChanState(line, &state), -1);
  // With the device closed the scenario side finds no ISDN line for the name and answers with an
  // error text.
  EXPECT_NE(simboard::IsdnRefuseHold("dtiB1T1", true), "");
  // The new handle goes into 'line', so that TearDown has an open device to close.
  ASSERT_EQ(cc_Open(&line, const_cast<char*>("dtiB1T1"), 0), 0) << "the slot can be opened again";
}

// The binding looks for the functions under the digital-interface library's
// name, as it would for the real ones.
TEST(IsdnLibrary, IsFoundThroughTheDigitalInterfaceLibrary) {
  HMODULE lib = LoadLibrary("LIBDTIMT.DLL");
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"cc_Open", "cc_MakeCall", "cc_GetMoreDigits", "cc_RetrieveRej", "cc_CRN2LineDev"})
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  // The address found by name is that of the function linked into this program, so both ways lead
  // to the same code and the same board rather than to a second copy.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "cc_HoldCall")), reinterpret_cast<void*>(&cc_HoldCall));
  FreeLibrary(lib);
}

}  // namespace
