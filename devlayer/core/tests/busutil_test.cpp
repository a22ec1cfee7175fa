// Bus helpers: SC-bus access local and remote, the floating transmit slot,
// call-logging events and board event texts.
#include <cstring>
#include <string>

#include "dev_support.h"
#include "platform/dynlib.h"
#include "vendor/gammafax.h"
#include "sim_libs.h"
#include "velim/busutil.h"
#include "velim/devmgr.h"
#include "vendorapi/events.h"
#include "hizevent.h"
#include "velim/multicast.h"
#include "vendorapi/trace.h"

using namespace devtest;

namespace {

// Looks up one simulator export and stores it in fn, with F deduced from the pointer passed in, so
// the caller names no type. The assertion is fatal only inside Bind: after a missing export the
// caller goes on to its next Bind, and this pointer stays null.
template <class F>
void Bind(const char* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(GetProcAddress(LoadLibrary(lib), name));
  ASSERT_NE(fn, nullptr) << name;
}

// Switches and probes exported by the simulator libraries. The signatures must match the exports
// by hand, since the reinterpret_cast in Bind checks nothing. One instance is filled per suite and
// shared by its tests.
struct Scenario {
  void (*refuseLocal)(bool);
  void (*refuseRemote)(bool);
  void (*setSlot)(int, int);
  int (*listening)(int);
  const char* (*calls)();
  void (*reset)();
  void (*setUsrAttr)(int, const char*);
  void (*setStatus)(long, long, long, long);
  void (*setErrMsg)(long, const char*);
};
Scenario sim;

class Bus : public DevFixture {
 protected:
  static void SetUpTestSuite() {
    DevFixture::SetUpTestSuite();
    // Comes before the Bind calls because they load the libraries by bare file name.
    velimtest::UseSimLibsFirst();
    Bind("NTGDK.DLL", "simgfax_refuse_local", sim.refuseLocal);
    Bind("NTGDK.DLL", "simgfax_refuse_remote", sim.refuseRemote);
    Bind("NTGDK.DLL", "simgfax_set_slot", sim.setSlot);
    Bind("NTGDK.DLL", "simgfax_listening", sim.listening);
    Bind("NTGDK.DLL", "simgfax_calls", sim.calls);
    Bind("NTGDK.DLL", "simgfax_reset", sim.reset);
    Bind("CLLIB.DLL", "simcl_set_usrattr", sim.setUsrAttr);
    Bind("LIBDXXMT.DLL", "simdx_set_status", sim.setStatus);
    Bind("LIBSRLMT.DLL", "simsrl_set_errmsg", sim.setErrMsg);
  }
  void SetUp() override {
    DevFixture::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against unbound
    // simulators.
    ASSERT_NE(sim.reset, nullptr);
    sim.reset();
  }
  void TearDown() override {
    // The bus mode outlives a test, and a second ScBusEnter answers -1, so a bus left entered
    // would break the next test. The refusals are lifted first because a refused remote exit
    // leaves the mode at Remote.
    if (ScBusGetMode() != ScBusMode::NotEntered) {
      sim.refuseLocal(false);
      sim.refuseRemote(false);
      ScBusExit();
    }
    DevFixture::TearDown();
  }
};

TEST_F(Bus, LocalLibraryServesTheBus) {
  sim.setSlot(3, 41);
  ASSERT_EQ(ScBusEnter(), 0);
  EXPECT_EQ(ScBusGetMode(), ScBusMode::Local);
  EXPECT_EQ(ScBusEnter(), -1) << "already entered";
  EXPECT_EQ(ScBusGetMode(), ScBusMode::Local);
  int32_t slot = -1;
  // A record with one array element that points at slot. The same variable thus receives the
  // result of ScBusGetXmitSlot and supplies the slot for ScBusListen.
  SC_TSINFO info{1, &slot};
  ASSERT_EQ(ScBusGetXmitSlot(3, &info), 0);
  EXPECT_EQ(slot, 41);
  slot = 12;
  ASSERT_EQ(ScBusListen(3, &info), 0);
  EXPECT_EQ(sim.listening(3), 12);
  ASSERT_EQ(ScBusUnlisten(3), 0);
  EXPECT_EQ(sim.listening(3), -1);
  EXPECT_EQ(ScBusGetXmitSlot(9, &info), -1) << "the library's own failure passes through";
  ASSERT_EQ(ScBusExit(), 0);
  EXPECT_EQ(ScBusGetMode(), ScBusMode::NotEntered);
  // The simulator logs its calls, so a missing gfdRemoteRequest shows that local mode was served
  // without the remote path.
  EXPECT_EQ(std::string(sim.calls()).find("gfdRemoteRequest"), std::string::npos);
}

TEST_F(Bus, RemoteRequestWhenTheLocalLibraryRefuses) {
  // With the local library refusing, ScBusEnter still returns 0 but settles on the remote path,
  // and the later calls follow the mode chosen here.
  sim.refuseLocal(true);
  sim.setSlot(5, 77);
  ASSERT_EQ(ScBusEnter(), 0);
  EXPECT_EQ(ScBusGetMode(), ScBusMode::Remote);
  int32_t slot = -1;
  SC_TSINFO info{1, &slot};
  ASSERT_EQ(ScBusGetXmitSlot(5, &info), 0);
  EXPECT_EQ(slot, 77);
  slot = 33;
  ASSERT_EQ(ScBusListen(5, &info), 0);
  EXPECT_EQ(sim.listening(5), 33) << "the slot goes as both values";
  ASSERT_EQ(ScBusUnlisten(5), 0);
  EXPECT_EQ(sim.listening(5), -1);
  // Reset to -1 so that the 0 seen afterwards must come from the failed query and not from an
  // earlier value.
  slot = -1;
  EXPECT_EQ(ScBusGetXmitSlot(6, &info), -1) << "no slot for device 6";
  EXPECT_EQ(slot, 0) << "a failed remote query leaves 0";
  SC_TSINFO noArray{0, nullptr};
  EXPECT_EQ(ScBusGetXmitSlot(5, &noArray), -1) << "a record without a slot is refused";
  EXPECT_EQ(ScBusListen(5, &noArray), -1);
  ASSERT_EQ(ScBusExit(), 0);
  EXPECT_EQ(ScBusGetMode(), ScBusMode::NotEntered);
  // Taken after ScBusExit so that the log also holds the exit request. Each code is searched with
  // its surrounding commas, which keeps a short number from matching inside a longer one.
  std::string calls = sim.calls();
  for (int code : {GFDSCENTER, GFDGETTIMESLOT, GFDLISTEN, GFDUNLISTEN, GFDSCEXIT})
    EXPECT_NE(calls.find(", " + std::to_string(code) + ","), std::string::npos) << code;
}

TEST_F(Bus, NothingWorksOutsideTheBus) {
  // Both paths refuse, so ScBusEnter fails and the mode stays NotEntered. Every later call then
  // answers -1, and unlike a failed remote query it does not set the slot to 0.
  sim.refuseLocal(true);
  sim.refuseRemote(true);
  EXPECT_EQ(ScBusEnter(), -1);
  EXPECT_EQ(ScBusGetMode(), ScBusMode::NotEntered);
  int32_t slot = 99;
  SC_TSINFO info{1, &slot};
  EXPECT_EQ(ScBusGetXmitSlot(1, &info), -1);
  EXPECT_EQ(slot, 99) << "record untouched";
  EXPECT_EQ(ScBusListen(1, &info), -1);
  EXPECT_EQ(ScBusUnlisten(1), -1);
  EXPECT_EQ(ScBusExit(), -1);
}

TEST_F(Bus, RemoteExitFailureKeepsTheBusEntered) {
  sim.refuseLocal(true);
  ASSERT_EQ(ScBusEnter(), 0);
  // Refusal starts only after a successful enter, so it hits the exit request alone. The mode
  // stays Remote, which lets TearDown lift the refusal and exit again.
  sim.refuseRemote(true);
  EXPECT_EQ(ScBusExit(), -1);
  EXPECT_EQ(ScBusGetMode(), ScBusMode::Remote);
}

// Board stand-in for the floating-slot refresh.
int g_boardSlot = 0;
int g_boardCalls = 0;
// Counts the call even when it refuses. A negative g_boardSlot gives -7 and leaves the record
// alone; any other value is written to the first array element.
int BoardSlot(int, SC_TSINFO* info) {
  ++g_boardCalls;
  if (g_boardSlot < 0) return -7;
  info->sc_tsarrayp[0] = g_boardSlot;
  return 0;
}

TEST_F(Bus, FloatingSlotRefresh) {
  // One refresh: the stored profile values and the board's answer go in, and the result, the
  // number of board calls and the slot stored afterwards are expected.
  struct Case {
    const char* what;
    int listenType, busType, stored, board;
    bool result;
    int calls, slotAfter;
  };
  // The board is asked only for a free listen on the SC bus. There a stored 5 and a board answer
  // of 9 end as 9 after one call, while a refusal returns false and keeps the 5.
  const Case cases[] = {
      {"fixed listen: board not asked", LISTENTYPE_Fixed, LISTENBUSTYPE_SC, 5, 9, true, 0, 5},
      {"other bus: board not asked", LISTENTYPE_Free, LISTENBUSTYPE_None, 5, 9, true, 0, 5},
      {"new slot written", LISTENTYPE_Free, LISTENBUSTYPE_SC, 5, 9, true, 1, 9},
      {"same slot kept", LISTENTYPE_Free, LISTENBUSTYPE_SC, 9, 9, true, 1, 9},
      {"board refuses", LISTENTYPE_Free, LISTENBUSTYPE_SC, 5, -1, false, 1, 5},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4DxMedia, 2, REGID_ListenType, c.listenType));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4DxMedia, 2, REGID_ListenBusType, c.busType));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4DxMedia, 2, REGID_ScBusTransmitSlot, c.stored));
    g_boardSlot = c.board;
    g_boardCalls = 0;
    // The probe keeps the last error number, so without this a successful case would still see the
    // number of an earlier failure.
    probe->lastNumber = 0;
    EXPECT_EQ(R4ScBusFloatingSlotRefresh(TECHTYPE_R4DxMedia, 2, 30, &BoardSlot), c.result) << c.what;
    EXPECT_EQ(g_boardCalls, c.calls) << c.what;
    int slot = -1;
    ASSERT_TRUE(CDevMgr::GetDevIntTech(TECHTYPE_R4DxMedia, 2, REGID_ScBusTransmitSlot, &slot));
    EXPECT_EQ(slot, c.slotAfter) << c.what;
    EXPECT_EQ(LastError(), c.result ? 0 : FileToHelpIndex("R4ScBusFloatingSlotHelper", 1)) << c.what;
  }
}

// Without a buffer, Describe succeeds and asks for 128 bytes. With one, needed becomes the length
// of the text written plus its terminator. The event type appears in decimal, so 0x3001 reads
// 12289.
TEST_F(Bus, HizEventDescribesItsDevice) {
  CHizEvent ev;
  ev.EventType = 0x3001;
  ev.Device = 12;
  ev.EventData[0] = 0x55;
  ev.Transaction = 4;
  int needed = 0;
  EXPECT_TRUE(ev.Describe(nullptr, 0, &needed));
  EXPECT_EQ(needed, 128);
  char text[128];
  ASSERT_TRUE(ev.Describe(text, sizeof text, &needed));
  EXPECT_STREQ(text, "Event CL device ?[12] 12289 Message received");
  EXPECT_EQ(needed, static_cast<int>(std::strlen(text)) + 1);

  // A nonzero trace word is set beforehand so that the check below can tell whether Describe
  // restores it.
  SetDialogicAPILog(LOG_EVENTS);
  sim.setUsrAttr(12, "Trunk 3 logger");
  ASSERT_TRUE(ev.Describe(text, sizeof text, &needed));
  EXPECT_STREQ(text, "Event Trunk 3 logger[12] 12289 Message received");
  EXPECT_EQ(GetDialogicAPILog(), LOG_EVENTS) << "the trace word is put back";
  SetLogNone();
  // Ten bytes hold nine characters and the terminator. The call still succeeds, and needed reports
  // the shortened text, not the full length.
  ASSERT_TRUE(ev.Describe(text, 10, &needed));
  EXPECT_STREQ(text, "Event Tru");
  EXPECT_EQ(needed, 10);

  // An empty attribute counts as none, so the "CL device ?" wording returns.
  sim.setUsrAttr(12, "");
  ASSERT_TRUE(ev.Describe(text, sizeof text, &needed));
  EXPECT_STREQ(text, "Event CL device ?[12] 12289 Message received");
}

TEST(HizEvent, ParamsAndClone) {
  CHizEvent ev;
  ev.EventType = 0x3001;
  ev.Device = 3;
  ev.EventData[0] = 0x81;
  ev.EventData[1] = 0x99;
  ev.Transaction = 17;
  ev.TransactionValue = 2;
  ev.MessageValue = 6;
  std::strcpy(ev.Called, "5551234");
  std::strcpy(ev.Calling, "5550000");
  std::strcpy(ev.MessageName, "SETUP");
  std::strcpy(ev.MessageText, "Setup received");
  CEvent* clone = nullptr;
  ASSERT_TRUE(ev.Clone(&clone));
  // The cast succeeds only if Clone built a CHizEvent and not just the base part.
  auto* copy = dynamic_cast<CHizEvent*>(clone);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->EventData[1], 0x99u);
  EXPECT_EQ(copy->TransactionValue, 2);
  EXPECT_EQ(copy->MessageValue, 6);
  EXPECT_STREQ(copy->Called, "5551234");
  EXPECT_STREQ(copy->Calling, "5550000");
  EXPECT_STREQ(copy->MessageName, "SETUP");
  EXPECT_STREQ(copy->MessageText, "Setup received");
  int p[4];
  // The four values come out as event type, device, transaction and first data word.
  ASSERT_TRUE(copy->GetParams(&p[0], &p[1], &p[2], &p[3]));
  EXPECT_EQ(p[0], 0x3001);
  EXPECT_EQ(p[1], 3);
  EXPECT_EQ(p[2], 17);
  EXPECT_EQ(p[3], 0x81);
  // The clone belongs to the caller.
  delete clone;
}

TEST_F(Bus, EventTexts) {
  // The first value after the device feeds the play, record and digit texts, the second the call
  // progress text. The third is added when the second is 0x100, as for device 21. Device 23 gets
  // no status and reads as 0x0.
  sim.setStatus(20, 0x40, 0, 0);
  sim.setStatus(21, 0, 0x100, 0x2B);
  sim.setStatus(22, 0x200, 7, 0);
  sim.setErrMsg(20, "Bad parameter");
  // The data words are little-endian: the second word here reads 0x35, and the two bytes of sig
  // read 0x1211.
  const unsigned char cst[] = {0x08, 0x00, 0x35, 0x00};
  const unsigned char hookOff[] = {0x01, 0x00};
  const unsigned char hookOther[] = {0x05, 0x00};
  const unsigned char sig[] = {0x11, 0x12};  // A on, wink
  // The numbers sit at odd offsets, 1 and 5, so they are copied with memcpy. The three bytes at 17
  // are the digits and their terminator.
  unsigned char dcb[24] = {};
  int32_t conf = 4, ts = 66;
  std::memcpy(dcb + 1, &conf, 4);
  std::memcpy(dcb + 5, &ts, 4);
  std::memcpy(dcb + 17, "5#", 3);
  struct Case {
    long dev, type;
    const void* data;
    const char* text;
  };
  // Texts are compared exactly, trailing and double blanks included. Missing data or an unlisted
  // hook value leaves just the event's name, as in "CST " and "SetHook ".
  const Case cases[] = {
      {20, 0x81, nullptr, "Play Completed Data 0x40 Terminating digit"},
      {22, 0x82, nullptr, "Record Completed Data 0x200 End of file"},
      {23, 0x83, nullptr, "Get Digits Completed Data 0x0 Normal Termination"},
      {20, 0xE0, nullptr, "Stream/Record Completed Data 0x0 Normal Termination"},
      {21, 0x85, nullptr, "Call Progress Completed Data 0x100 Call analysis error 0x2b"},
      {22, 0x85, nullptr, "Call Progress Completed Data 0x7 Line busy"},
      {20, 0x86, cst, "CST Data 0x35 Digit Received"},
      {20, 0x86, nullptr, "CST "},
      {20, 0x87, hookOff, "SetHook Data 0x1 Offhook"},
      {20, 0x87, hookOther, "SetHook "},
      {20, 0x89, nullptr, "Error  Bad parameter"},
      {20, 0x204D, sig, "Signalling Data 0x1211 A On Wink"},
      {20, 0x204D, nullptr, "Signalling"},
      {20, 0x2049, hookOther, "T1/E1 error condition Data 0x5"},
      {20, 0x20F0, hookOther, "Error condition Data 0x5 Bad parameter"},
      {20, 0x863, nullptr, "Status of information requested\\received"},
      {20, 0x8096, dcb, "DCB digit 5# detected on scb slot 66 conf 4"},
      {20, 0x3001, nullptr, "Message received"},
      {20, 0xC106, nullptr, "Party added"},
      {20, 0x12345, nullptr, "Unknown Event"},
  };
  for (const Case& c : cases) {
    char text[1024];
    GetEventText(c.dev, c.type, c.data, text, sizeof text);
    EXPECT_STREQ(text, c.text) << std::hex << c.type;
  }
  // Eight bytes leave room for seven characters and the terminator.
  char small[8];
  GetEventText(20, 0x81, nullptr, small, sizeof small);
  EXPECT_STREQ(small, "Play Co");
}

TEST_F(Bus, DeletedDeviceLeavesItsMulticastGroups) {
  FakeDev* a = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(a, nullptr);
  CMulticastMgr::Subscribe(a, "Board9", "Gone");  // an unknown interest still joins
  // Taken out of the manager's map before the delete, so that the map keeps no pointer to a
  // destroyed device.
  manager.open.erase({RESTYPE_Media, a->GetResIndex()});
  delete a;
  EXPECT_TRUE(CMulticastMgr::Broadcast("Board9", "Gone", MULTICAST_Generic, 1))
      << "no delivery to the deleted device";
  CMulticastMgr::Shutdown();
}

}  // namespace
