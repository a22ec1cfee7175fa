// The call-control adapter against the recording fakes of the ISDN and
// GlobalCall libraries: which library each board type reaches, the blocks
// it builds for each, the operations a board type lacks, and its traces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adapter_engine.h"
#include "du_gc.h"
#include "du_trace.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "vendorfake.h"

namespace {

// What the fakes' actions saw of the blocks they were given.
std::vector<std::uint8_t> g_elements;
// The fakes' actions take no captures, so what they see is left in these globals and checked once
// the adapter call has returned.
long g_crnOfBlock = 0;
// Kept as an address to compare with the test's own block; it is not read through.
void* g_makeCallIsdn = nullptr;
GC_CALLACK_BLK g_ack{};

// Copies as many bytes as the block's own length field says, so later checks do not depend on how
// long the adapter's block lives.
void keep_elements(const IE_BLK* b) { g_elements.assign(b->data, b->data + b->length); }

std::string calls() { return vfake_calls(); }
// A plain substring search over all calls recorded since the last reset, so a name with its
// opening parenthesis matches whatever the arguments are.
bool called(const std::string& line) { return calls().find(line) != std::string::npos; }

// Starts from a fresh TraceSet and hands the same one over for both sets, so the layer switch is
// the only one set here.
void layer_trace(bool on) {
  TraceSet set;
  set.on[TrLayer] = on;
  trace_apply(&set, &set, false);
}

// Fixture that gives each test an empty call record and layer tracing on; the globals other than
// g_elements keep their values from one test to the next.
class GcAdapter : public ::testing::Test {
 protected:
  // The engine comes first, since tracing and the log are used through it.
  void SetUp() override {
    adapter_engine();
    vfake_reset();
    layer_trace(true);
    g_elements.clear();
  }
  void TearDown() override { layer_trace(false); }
  // Flushes before reading, so that lines still queued are part of the returned text.
  static std::string Log() {
    log_flush_all();
    return adapter_engine().log();
  }
};

TEST_F(GcAdapter, TheBoardTypeChoosesTheLibraryAndIsClearedAfterEachCall) {
  // A null call marks a type that must reach neither library: 0, which is also the cleared state,
  // and 7, which matches no board.
  struct Case {
    int type;
    const char* call;
    int result;
  } cases[] = {{kCcBoardIsdn, "cc_DropCall(", 0}, {kCcBoardGlobalCall, "gc_DropCall(", 0}, {0, nullptr, -1}, {7, nullptr, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    vfake_reset();
    // Needed before every adapter call, because each one sets the type back to 0, even when it
    // fails.
    du_set_cc_board_type(c.type);
    EXPECT_EQ(du_gc_DropCall(0x31, 16), c.result);
    EXPECT_EQ(du_cc_board_type(), 0);
    if (c.call)
      EXPECT_TRUE(called(c.call)) << calls();
    else
      EXPECT_FALSE(called("DropCall(")) << "a bad board type calls neither library\n" << calls();
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Bad board type 7\n"), std::string::npos) << log;
  EXPECT_NE(log.find("@T cc_DropCall(0x31, 16, EV_ASYNC) = 0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("@T ??_DropCall(0x31, 16, EV_ASYNC) = -1"), std::string::npos) << log;
  EXPECT_EQ(log.find("@T gc_DropCall(0x31"), std::string::npos) << "GlobalCall traces itself\n" << log;
}

TEST_F(GcAdapter, ElementsGoBehindTheirLengthWrappedForGlobalCall) {
  // 253 bytes is the longest run accepted; 254 is refused further down.
  const std::vector<std::uint8_t> bytes(253, 0x5A);
  // Actions get the call's arguments as raw 64-bit words, so a[1] is the second argument, here the
  // element block's address.
  vfake_set_action("cc_SetInfoElem",
                   [](const uint64_t* a, int) { keep_elements(reinterpret_cast<const IE_BLK*>(a[1])); });
  du_set_cc_board_type(kCcBoardIsdn);
  ASSERT_EQ(du_gc_SetInfoElem(41, 253, bytes.data()), 0);
  EXPECT_EQ(g_elements, bytes);

  g_elements.clear();
  vfake_set_action("gc_SetInfoElem", [](const uint64_t* a, int) {
    const auto* wrapped = reinterpret_cast<const GC_IE_BLK*>(a[1]);
    EXPECT_EQ(wrapped->gclib, nullptr);
    keep_elements(wrapped->cclib);
  });
  du_set_cc_board_type(kCcBoardGlobalCall);
  // Passes 3 of the 253 bytes: the length argument decides how much is sent.
  ASSERT_EQ(du_gc_SetInfoElem(41, 3, bytes.data()), 0);
  EXPECT_EQ(g_elements, std::vector<std::uint8_t>(3, 0x5A));

  vfake_reset();
  du_set_cc_board_type(kCcBoardIsdn);
  const std::vector<std::uint8_t> tooMany(254, 1);
  EXPECT_EQ(du_gc_SetInfoElem(41, 254, tooMany.data()), -1);
  EXPECT_EQ(du_gc_SndMsg(0x41, 5, tooMany.data(), 254), -1);
  EXPECT_EQ(calls(), "") << "too many bytes call nothing";
  EXPECT_EQ(du_cc_board_type(), 0);
}

TEST_F(GcAdapter, GlobalCallMessagesGoToTheLineDeviceOfTheirCall) {
  // Plays the lookup's out-argument: line device 43 is written through the second argument, and
  // the message must then go to 43.
  vfake_set_action("gc_CRN2LineDev", [](const uint64_t* a, int) { *reinterpret_cast<long*>(a[1]) = 43; });
  vfake_set_action("gc_SndMsg", [](const uint64_t* a, int) {
    g_crnOfBlock = static_cast<long>(a[1]);
    keep_elements(reinterpret_cast<const GC_IE_BLK*>(a[3])->cclib);
  });
  const std::uint8_t bytes[] = {0x28, 0x01, 0x41};
  du_set_cc_board_type(kCcBoardGlobalCall);
  ASSERT_EQ(du_gc_SndMsg(0x42, SndMsg_Information, bytes, 3), 0);
  // The record prints these arguments in decimal: call reference 0x42 shows as 66.
  EXPECT_TRUE(called("gc_SndMsg(43, 66, 123,")) << calls();
  EXPECT_EQ(g_crnOfBlock, 0x42);
  EXPECT_EQ(g_elements, std::vector<std::uint8_t>(bytes, bytes + 3));

  // Empties the record, so the gc_SndMsg of the successful send above cannot satisfy or spoil the
  // check below.
  vfake_reset();
  vfake_set_result("gc_CRN2LineDev", -1);
  du_set_cc_board_type(kCcBoardGlobalCall);
  EXPECT_EQ(du_gc_SndMsg(0x42, SndMsg_Information, bytes, 3), -1);
  EXPECT_FALSE(called("gc_SndMsg")) << calls();
  EXPECT_NE(Log().find("Can't get lindev from crn\n"), std::string::npos);
}

TEST_F(GcAdapter, GlobalCallGetsItsOwnBlocks) {
  MAKECALL_BLK block{};
  vfake_set_action("gc_MakeCall", [](const uint64_t* a, int) {
    auto* wrapper = reinterpret_cast<GC_MAKECALL_BLK*>(a[3]);
    g_makeCallIsdn = wrapper ? wrapper->cclib : nullptr;
  });
  du_set_cc_board_type(kCcBoardGlobalCall);
  long crn = 0;
  ASSERT_EQ(du_gc_MakeCall(44, &crn, "4001", &block, 0), 0);
  EXPECT_EQ(g_makeCallIsdn, &block) << "the wrapper points to the ISDN block";
  du_set_cc_board_type(kCcBoardGlobalCall);
  ASSERT_EQ(du_gc_MakeCall(44, &crn, "4001", nullptr, 0), 0);
  // The first call left the block's address here, so null also shows that the action ran again.
  EXPECT_EQ(g_makeCallIsdn, nullptr) << "no block, no wrapper";

  // Copies the whole structure, because the checks run after the adapter has returned.
  vfake_set_action("gc_CallAck", [](const uint64_t* a, int) { g_ack = *reinterpret_cast<GC_CALLACK_BLK*>(a[1]); });
  du_set_cc_board_type(kCcBoardGlobalCall);
  ASSERT_EQ(du_gc_GetMoreDigits(0x45, 3, 10), 0);
  EXPECT_EQ(g_ack.type, GCACK_SERVICE_DNIS);
  EXPECT_EQ(g_ack.rfu[1], 255);
  du_set_cc_board_type(kCcBoardGlobalCall);
  ASSERT_EQ(du_gc_CallAck(0x45, 6, 7), 0);
  EXPECT_EQ(g_ack.type, GCACK_SERVICE_ISDN);
  // The two arguments after the call reference land in rfu in order, 6 then 7.
  EXPECT_EQ(g_ack.rfu[0], 6);
  EXPECT_EQ(g_ack.rfu[1], 7);

  du_set_cc_board_type(kCcBoardGlobalCall);
  ASSERT_EQ(du_gc_WaitCall(44, &crn, 0), 0);
  // The caller passes &crn, yet the library is given a null pointer in its place.
  EXPECT_TRUE(called("gc_WaitCall(44, 0x0,")) << "no call reference out-argument\n" << calls();
}

TEST_F(GcAdapter, OperationsABoardTypeLacks) {
  struct Case {
    int type;
    // A plain function pointer, so each lambda captures nothing and holds its own arguments and
    // out-variables.
    int (*op)();
    // Refusals come in two kinds: -1 for hold and retrieve-reject, kDuGcUnsupported for the
    // others.
    int result;
    const char* logged;
  } cases[] = {
      {kCcBoardGlobalCall, [] { return du_gc_HoldCall(0x46); }, -1, "HoldCall not supported for GC type\n"},
      {kCcBoardGlobalCall, [] { return du_gc_RetrieveRej(0x46, 3); }, -1, "RetrieveRej not supported for GC type\n"},
      {kCcBoardGlobalCall, [] {
         int crv = 0;
         return du_gc_GetNetCRV(0x46, &crv);
       }, kDuGcUnsupported, "gc_GetNetCRV not supported by Global Call\n"},
      {kCcBoardIsdn, [] {
         long consultation = 0;
         return du_gc_SetupTransfer(0x46, &consultation);
       }, kDuGcUnsupported, "gc_SetupTransfer not supported by ISDN\n"},
      {kCcBoardIsdn, [] { return du_gc_BlindTransfer(0x46, "12", 0); }, kDuGcUnsupported,
       "gc_BlindTransfer not supported by ISDN\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    vfake_reset();
    du_set_cc_board_type(c.type);
    EXPECT_EQ(c.op(), c.result);
    // The refusal is made before any library is reached, and the board type is still cleared.
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(du_cc_board_type(), 0);
    EXPECT_NE(Log().find(c.logged), std::string::npos);
  }
}

}  // namespace
