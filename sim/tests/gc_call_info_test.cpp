// Call information of the GlobalCall library on an ISDN span: information
// elements and messages reach the network's record, the network's elements
// and call information reach the line, billing and hold answers.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "gc/gc_export.h"
#include "sim/board.h"
#include "sim/gc_scenario.h"
#include "tests/sim_test_support.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"

namespace {

using simboard::GcMessage;
using namespace simboard::gclib;

// Exercises one ISDN line from both ends: gc_ calls act as the application, simboard calls as the
// network. The fixture builds a digital span, opens the line asynchronously and registers Record,
// which copies each metaevent it can fetch into g_events. The tests wait on that list through
// WaitFor, which also yields the call reference used from then on. What reached the network is
// then compared with the record GcSeen returns for kSlot, in sending order, so refused calls must
// leave nothing there.
constexpr char kSlot[] = "dtiB1T1";

// The metaevents of the test's line device.
std::mutex g_mutex;
// Guarded by g_mutex, since Record and the waiting test both use it. Entries stay until the next
// SetUp.
std::vector<METAEVENT> g_events;

long Record() {
  METAEVENT m{};
  if (gc_GetMetaEvent(&m) == 0) {
    std::lock_guard lock(g_mutex);
    g_events.push_back(m);
  }
  return 0;
}

// An element block of 'n' bytes, as the library reads it.
struct Elements {
  // Fills the data with 1, 2, 3 and so on, so n = 3 gives 01 02 03; the count wraps to 0 at the
  // 256th byte. n must not exceed the 300 data bytes reserved below, and 0 makes an empty block to
  // receive into.
  explicit Elements(size_t n) {
    auto* b = reinterpret_cast<IE_BLK*>(bytes);
    b->length = static_cast<uint16_t>(n);
    for (size_t i = 0; i < n; ++i) b->data[i] = static_cast<uint8_t>(i + 1);
    // The block points into this object's own bytes, so a copy would still refer to the original.
    block = {nullptr, b};
  }
  // Takes the size from the length field, so it also shows what the library wrote into the block.
  std::vector<uint8_t> Data() const {
    auto* b = reinterpret_cast<const IE_BLK*>(bytes);
    return {b->data, b->data + b->length};
  }
  alignas(IE_BLK) unsigned char bytes[2 + 300] = {};
  GC_IE_BLK block;
};

class GcCallInfo : public simtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // Replaces the analog board that BoardTest::SetUp has just configured.
    Configure("[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=digital\nSpan=isdn\nChannels=30\n");
    {
      // Events left from an earlier test would satisfy WaitFor at once.
      std::lock_guard lock(g_mutex);
      g_events.clear();
    }
    ASSERT_EQ(gc_OpenEx(&ld, ":N_dtiB1T1:P_ISDN", EV_ASYNC, nullptr), 0);
    ASSERT_EQ(sr_enbhdlr(ld, EV_ANYEVT, Record), 0);
  }
  void TearDown() override {
    // The handler goes first, while ld still names an open device.
    sr_dishdlr(ld, EV_ANYEVT, Record);
    gc_Close(ld);
    BoardTest::TearDown();
  }
  // Waits for an event of 'type'; its call reference.
  long WaitFor(long type) {
    // Stays 0 when no event comes: the failed expectation does not stop the test.
    long crn = 0;
    EXPECT_TRUE(simtest::Eventually([&] {
      std::lock_guard lock(g_mutex);
      // Matches the oldest event of the type and removes nothing, so a second wait for the same
      // type returns the first one again.
      for (const METAEVENT& m : g_events)
        if (static_cast<long>(m.evttype) == type) return crn = m.crn, true;
      return false;
    })) << "no event 0x" << std::hex << type;
    return crn;
  }
  long Offered() {
    EXPECT_EQ(gc_WaitCall(ld, nullptr, nullptr, 0, EV_ASYNC), 0);
    EXPECT_EQ(simboard::Ring(1, {"5551234", "100", "Ann Lee", false, 0}), "");
    return WaitFor(GCEV_OFFERED);
  }
  long Answered() {
    long crn = Offered();
    EXPECT_EQ(gc_AnswerCall(crn, 0, EV_ASYNC), 0);
    WaitFor(GCEV_ANSWERED);
    return crn;
  }
  static int LastError() {
    int gc = 0, lib = 0;
    long cc = 0;
    gc_ErrorValue(&gc, &lib, &cc);
    return gc;
  }
  std::vector<GcMessage> Messages() { return simboard::GcSeen(kSlot).messages; }
  long ld = -1;
};

TEST_F(GcCallInfo, ElementsSetGoWithTheNextMessageOnly) {
  Elements most(GC_MAXLEN_IEDATA), tooMany(GC_MAXLEN_IEDATA + 1);
  EXPECT_EQ(gc_SetInfoElem(ld, &tooMany.block), -1);
  EXPECT_EQ(LastError(), kErrBadParm);
  GC_IE_BLK noElements{nullptr, nullptr};
  EXPECT_EQ(gc_SetInfoElem(ld, &noElements), -1);
  ASSERT_EQ(gc_SetInfoElem(ld, &most.block), 0);
  ASSERT_EQ(gc_SetCallingNum(ld, const_cast<char*>("5550100")), 0);
  MAKECALL_BLK isdn{};
  isdn.isdn.BC_xfer_cap = 0x88;
  GC_MAKECALL_BLK block{nullptr, &isdn};
  long crn = 0;
  ASSERT_EQ(gc_MakeCall(ld, &crn, const_cast<char*>("4001"), &block, 0, EV_ASYNC), 0);
  ASSERT_EQ(gc_DropCall(crn, GCRV_NORMAL, EV_ASYNC), 0);
  simboard::GcNetworkView seen = simboard::GcSeen(kSlot);
  EXPECT_EQ(seen.called, "4001");
  EXPECT_EQ(seen.calling, "5550100");
  ASSERT_EQ(seen.callBlock.size(), sizeof isdn);
  EXPECT_EQ(seen.callBlock[0], 0x88) << "the call block went with the set-up";
  // The disconnect carries no elements: the set-up used them up.
  EXPECT_EQ(seen.messages,
            (std::vector<GcMessage>{{simboard::kMsgSetup, most.Data()}, {simboard::kMsgDisconnect, {}}}));
  char address[GCLIB_ADDRESS_SIZE] = {};
  ASSERT_EQ(gc_GetCallInfo(crn, ORIGINATION_ADDRESS, address), 0);
  EXPECT_STREQ(address, "5550100");
  ASSERT_EQ(gc_GetCallInfo(crn, DESTINATION_ADDRESS, address), 0);
  EXPECT_STREQ(address, "4001");
}

TEST_F(GcCallInfo, CallingNumberMustBeDialDigitsOfAtMost32) {
  // The first has a letter, the second 33 digits, one more than allowed.
  for (const char* bad : {"12a4", "123456789012345678901234567890123"}) {
    EXPECT_EQ(gc_SetCallingNum(ld, const_cast<char*>(bad)), -1) << bad;
    EXPECT_EQ(LastError(), kErrBadParm);
  }
  EXPECT_EQ(gc_SetCallingNum(ld, nullptr), -1);
  EXPECT_EQ(gc_SetCallingNum(ld + 100, const_cast<char*>("1")), -1);
  EXPECT_EQ(LastError(), kErrBadLinedev);
}

TEST_F(GcCallInfo, MessagesNeedTheLinesCallAndAKnownType) {
  Elements two(2);
  // The reference is made up; with no call on the line it must fail as a bad reference, not as a
  // bad message type.
  EXPECT_EQ(gc_SndMsg(ld, 0x10005, SndMsg_Information, &two.block), -1) << "no call";
  EXPECT_EQ(LastError(), kErrBadCrn);
  long crn = Answered();
  EXPECT_EQ(gc_SndMsg(ld, crn + 1, SndMsg_Information, &two.block), -1);
  EXPECT_EQ(LastError(), kErrBadCrn);
  EXPECT_EQ(gc_SndMsg(ld, crn, 0x05, &two.block), -1) << "a set-up is not the application's to send";
  EXPECT_EQ(LastError(), kErrBadParm);
  ASSERT_EQ(gc_SndMsg(ld, crn, SndMsg_Information, &two.block), 0);
  ASSERT_EQ(gc_SndMsg(ld, crn, SndMsg_Notify, nullptr), 0);
  // The connect comes from gc_AnswerCall; the refused sends above leave no entry, and a null block
  // is recorded as a message without elements.
  EXPECT_EQ(Messages(), (std::vector<GcMessage>{{simboard::kMsgConnect, {}},
                                                {SndMsg_Information, two.Data()},
                                                {SndMsg_Notify, {}}}));
  long back = 0;
  ASSERT_EQ(gc_CRN2LineDev(crn, &back), 0);
  EXPECT_EQ(back, ld);
  int crv = 0;
  ASSERT_EQ(gc_GetNetCRV(crn, &crv), 0);
  // The low 15 bits of the call reference: 0x10005 would give 5.
  EXPECT_EQ(crv, crn & 0x7FFF);
  EXPECT_NE(crv, 0);
  EXPECT_EQ(gc_GetNetCRV(crn + 1, &crv), -1);
}

TEST_F(GcCallInfo, TheNetworksElementsAndCallInformationReachTheLine) {
  long crn = Offered();
  const std::vector<uint8_t> network = {0x28, 0x03, 'A', 'n', 'n'};
  ASSERT_EQ(simboard::GcGiveElements(kSlot, network), "");
  ASSERT_EQ(simboard::GcGiveCallInfo(kSlot, CATEGORY_DIGIT, "\x0A"), "");
  ASSERT_EQ(simboard::GcGiveCallInfo(kSlot, CALLINFOTYPE, "CHARGE"), "");
  // One byte too many is refused, and the elements given before stay in place, as the reads below
  // show.
  EXPECT_NE(simboard::GcGiveElements(kSlot, std::vector<uint8_t>(GC_MAXLEN_IEDATA + 1)), "");

  Elements got(0);
  ASSERT_EQ(gc_GetInfoElem(ld, &got.block), 0);
  EXPECT_EQ(got.Data(), network);

  struct Case {
    int item;
    const char* text;
  } texts[] = {{ORIGINATION_ADDRESS, "5551234"}, {DESTINATION_ADDRESS, "100"}, {CALLNAME, "Ann Lee"},
               {CALLINFOTYPE, "CHARGE"}};
  for (const Case& c : texts) {
    char value[64] = {};
    ASSERT_EQ(gc_GetCallInfo(crn, c.item, value), 0) << c.item;
    EXPECT_STREQ(value, c.text);
  }
  unsigned char byte = 0;
  ASSERT_EQ(gc_GetCallInfo(crn, CATEGORY_DIGIT, &byte), 0);
  EXPECT_EQ(byte, 0x0A);
  EXPECT_EQ(gc_GetCallInfo(crn, CONNECT_TYPE, &byte), -1);
  EXPECT_EQ(LastError(), kErrNoInfo) << "not given: not available";
  EXPECT_EQ(gc_GetCallInfo(crn, UUI, got.bytes), -1);
  EXPECT_EQ(LastError(), kErrNoInfo);
  // An unknown item gives another error than a known one the network did not supply.
  EXPECT_EQ(gc_GetCallInfo(crn, 0x999, got.bytes), -1);
  EXPECT_EQ(LastError(), kErrUnsupported);
  ASSERT_EQ(gc_GetCallInfo(crn, U_IES, got.bytes), 0);
  EXPECT_EQ(got.Data(), network);

  METAEVENT offered{};
  offered.linedev = ld;
  ASSERT_EQ(gc_GetSigInfo(ld, reinterpret_cast<char*>(got.bytes), U_IES, &offered), 0);
  EXPECT_EQ(got.Data(), network);
  offered.linedev = ld + 1;
  EXPECT_EQ(gc_GetSigInfo(ld, reinterpret_cast<char*>(got.bytes), U_IES, &offered), -1) << "another line's event";
  EXPECT_EQ(gc_GetSigInfo(ld, reinterpret_cast<char*>(got.bytes), U_IES, nullptr), -1);
}

TEST_F(GcCallInfo, ProgressAndBillingBelongToAnIncomingCallBeforeItEnds) {
  long crn = Offered();
  EXPECT_EQ(gc_CallProgress(crn, 0), -1);
  EXPECT_EQ(LastError(), kErrBadParm);
  // The indicator goes out with the top bit set: 8 becomes 0x80 | 8 = 0x88, the last byte of the
  // expected progress element.
  ASSERT_EQ(gc_CallProgress(crn, 8), 0);
  int rate = 250;
  ASSERT_EQ(gc_SetBilling(crn, 1, &rate, EV_ASYNC), 0);
  WaitFor(GCEV_SETBILLING);
  ASSERT_EQ(gc_AnswerCall(crn, 0, EV_ASYNC), 0);
  EXPECT_EQ(gc_CallProgress(crn, 8), -1) << "answered already";
  // Billing is still allowed after the answer, and a null rate is recorded as 0.
  ASSERT_EQ(gc_SetBilling(crn, 2, nullptr, EV_SYNC), 0);
  ASSERT_EQ(gc_DropCall(crn, GCRV_NORMAL, EV_ASYNC), 0);
  EXPECT_EQ(gc_SetBilling(crn, 1, &rate, EV_SYNC), -1) << "dropped";
  simboard::GcNetworkView seen = simboard::GcSeen(kSlot);
  EXPECT_EQ(seen.billing, (std::vector<simboard::GcBilling>{{1, 250}, {2, 0}}));
  EXPECT_EQ(seen.messages, (std::vector<GcMessage>{{SndMsg_Progress, {0x1E, 2, 0x80, 0x88}},
                                                   {simboard::kMsgConnect, {}},
                                                   {simboard::kMsgDisconnect, {}}}));
}

TEST_F(GcCallInfo, HoldAndRetrieveAnswerOnlyWhatTheNetworkAsked) {
  long crn = Offered();
  // The second argument picks the request: false asks for hold, true for retrieve.
  EXPECT_NE(simboard::GcAskHold(kSlot, false), "") << "not connected yet";
  ASSERT_EQ(gc_AnswerCall(crn, 0, EV_ASYNC), 0);
  EXPECT_EQ(gc_HoldACK(crn), -1) << "nothing asked";
  EXPECT_NE(simboard::GcAskHold(kSlot, true), "") << "not held";

  ASSERT_EQ(simboard::GcAskHold(kSlot, false), "");
  WaitFor(GCEV_HOLDCALL);
  EXPECT_EQ(gc_HoldRej(crn, 0), -1) << "a rejection needs a cause";
  // The refused cause 0 left the request open, so it can still be rejected. Cause 17 goes out as
  // 0x80 | 17 = 0x91.
  ASSERT_EQ(gc_HoldRej(crn, 17), 0);
  EXPECT_EQ(gc_HoldACK(crn), -1) << "answered already";
  // A rejected hold leaves the call connected, so the network may ask again.
  ASSERT_EQ(simboard::GcAskHold(kSlot, false), "");
  ASSERT_EQ(gc_HoldACK(crn), 0);
  EXPECT_NE(simboard::GcAskHold(kSlot, false), "") << "held already";
  EXPECT_EQ(gc_RetrieveAck(crn), -1) << "no retrieve asked";

  ASSERT_EQ(simboard::GcAskHold(kSlot, true), "");
  WaitFor(GCEV_RETRIEVECALL);
  // Cause 34 goes out as 0xA2, and the call remains held, so a second retrieve can be asked.
  ASSERT_EQ(gc_RetrieveRej(crn, 34), 0);
  ASSERT_EQ(simboard::GcAskHold(kSlot, true), "") << "still held";
  ASSERT_EQ(gc_RetrieveAck(crn), 0);
  EXPECT_EQ(Messages(), (std::vector<GcMessage>{{simboard::kMsgConnect, {}},
                                                {simboard::kMsgHoldRej, {0x08, 2, 0x80, 0x80 | 17}},
                                                {simboard::kMsgHoldAck, {}},
                                                {simboard::kMsgRetrieveRej, {0x08, 2, 0x80, 0x80 | 34}},
                                                {simboard::kMsgRetrieveAck, {}}}));
}

}  // namespace
