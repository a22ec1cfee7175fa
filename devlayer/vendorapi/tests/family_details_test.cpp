// What particular families add to the common shape: failure values without
// their library, the call-reference and GlobalCall result details, the
// station-interface texts, and the board administration consumer.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "platform/dynlib.h"
#include "platform/error.h"
#include "test_support.h"
#include "vendor/calllog.h"
#include "vendor/cnf.h"
#include "vendor/d42.h"
#include "vendor/dcb.h"
#include "vendor/fax.h"
#include "vendor/gammafax.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"
#include "vendor/msi.h"
#include "vendor/station.h"
#include "vendor/t1e1.h"
#include "vendorapi/hotswap.h"
#include "vendorapi/station_texts.h"
#include "vendorapi/wrappers.h"
#include "velim/r4hotswapsource.h"
#include "vendorapi_support.h"

namespace {

using vapitest::Take;
using vapitest::Value;

// Fetches a wrapper by name from the wrapper table and casts it to the type the caller gives. Fn
// has to match the member's real signature, since the cast checks nothing; the callers take it
// from decltype of the declaration.
template <class Fn>
Fn Hidden(const char* name) {
  return reinterpret_cast<Fn>(GetVendorWrapper(name));
}

// One member of each family without its library: its result, the last error
// and whether its one line is the not-found line.
TEST(Child, EveryFamilyWithoutItsLibrary) {
  VAPI_CHILD_ONLY();
  struct Case {
    const char* name;
    // Each result is turned into a long, pointers included, so a null pointer prints as 0 and a
    // failed int call as -1.
    std::function<long()> call;
  } cases[] = {
      {"gc_Start", [] { return static_cast<long>(gc_Start(nullptr)); }},
      {"gc_util_find_parm", [] { return reinterpret_cast<long>(gc_util_find_parm(nullptr, 1, 2)); }},
      {"dt_open", [] { return static_cast<long>(dt_open("dtiB1", 0)); }},
      {"ATD4_CHTYPE", [] { return static_cast<long>(Hidden<decltype(&ATD4_CHTYPE)>("ATD4_CHTYPE")(3)); }},
      {"cc_Open", [] { return static_cast<long>(cc_Open(nullptr, nullptr, 0)); }},
      {"si_Open", [] { return static_cast<long>(si_Open(nullptr, nullptr, 0, nullptr)); }},
      {"gfdOpen", [] { return static_cast<long>(Hidden<decltype(&gfdOpen)>("gfdOpen")(nullptr, nullptr)); }},
      {"gfdQueryStatus", [] { return static_cast<long>(Hidden<decltype(&gfdQueryStatus)>("gfdQueryStatus")(1)); }},
      {"fx_open", [] { return static_cast<long>(fx_open("dxxxB1C1", 0)); }},
      {"ATFX_FXVERSION", [] { return reinterpret_cast<long>(ATFX_FXVERSION(3)); }},
      {"cl_Open", [] { return static_cast<long>(cl_Open(nullptr, nullptr, nullptr)); }},
      {"ms_open", [] { return static_cast<long>(ms_open("msiB1", 0)); }},
      {"cnf_Open", [] { return static_cast<long>(cnf_Open("cnfB1", nullptr, nullptr)); }},
      {"dcb_open", [] { return static_cast<long>(dcb_open("dcbB1", 0)); }},
  };
  SetLogNone();
  for (const Case& c : cases) {
    // Cleared before each call, so the error printed for one member cannot be left over from the
    // member before it.
    SetLastError(0);
    long result = c.call();
    // Read straight after the call, before collecting the lines or printing could change it.
    unsigned error = GetLastError();
    std::string lines = Take();
    // Both halves are needed: the text must be there, and exactly one newline means that nothing
    // else was logged beside it.
    bool notFound = lines.find(" : DLL containing this function not found\n") != std::string::npos &&
                    std::count(lines.begin(), lines.end(), '\n') == 1;
    // One line per member in the form name=result error flag, for example "gc_Start=-1 120 1"; the
    // parent test looks these lines up by name.
    std::printf("%s=%ld %u %d\n", c.name, result, error, notFound ? 1 : 0);
  }
  // This member returns nothing, so its log line is the evidence. The replacement turns everything
  // from " : DLL" through the newline into "|", which leaves the call text and keeps the output on
  // one line.
  Hidden<decltype(&gfqClearRec)>("gfqClearRec")(nullptr);
  std::printf("gfqClearRec=%s", std::regex_replace(Take(), std::regex(" : DLL.*\n"), "|").c_str());
  // Starts as true, so a printed 0 shows that IsSupported really wrote false.
  bool supported = true;
  CR4HotswapMulticastSource::IsSupported(&supported);
  std::printf("\nhotswap=%d\n", supported ? 1 : 0);
}

TEST(FamilyDetails, WithoutTheirLibrariesMembersGiveTheirFailureValues) {
  std::string dir = velimtest::MakeTempDir("nolibs");
  // An empty file is no loadable shared object, so a load that picks one of these fails. A family
  // added to the child's cases needs its library name here too.
  for (const char* name : {"libgc.so", "libdtimt.so", "libdti.so", "libd42mt.so", "libmeasiapi.so", "libntgdk.so",
                           "libfaxmt.so", "libfax.so", "libcllib.so", "libcnf.so", "libsrlmt.so",
                           "libdlgadminconsumerfw.so"})
    velimtest::WriteFile(dir + "/" + name, "");
  // The members are called in a child run that is given this directory, apart from any libraries
  // this process has already bound.
  vapitest::ChildRun run = vapitest::RunChild("Child.EveryFamilyWithoutItsLibrary", dir);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The expected text is result, last error and not-found flag: "-1 120 1" means the call gave -1,
  // set error 120 and logged just the not-found line. Members that fail with 0 or null, such as
  // gc_util_find_parm, expect "0 120 1".
  struct Case {
    const char* member;
    const char* expected;
  } cases[] = {
      {"gc_Start", "-1 120 1"},   {"gc_util_find_parm", "0 120 1"}, {"dt_open", "-1 120 1"},
      {"ATD4_CHTYPE", "0 120 1"}, {"cc_Open", "-1 120 1"},          {"si_Open", "-1 120 1"},
      {"gfdOpen", "0 120 1"},     {"gfdQueryStatus", "-1 120 1"},   {"fx_open", "-1 120 1"},
      {"ATFX_FXVERSION", "0 120 1"}, {"cl_Open", "-1 120 1"},       {"ms_open", "-1 120 1"},
      {"cnf_Open", "-1 120 1"},   {"dcb_open", "-1 120 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(run.out, c.member), c.expected) << c.member;
  EXPECT_EQ(Value(run.out, "gfqClearRec"), "@X gfqClearRec(0x0000000000000000)|") << "a void member: the line only";
  EXPECT_EQ(Value(run.out, "hotswap"), "0");
}

using CallReference = vapitest::VendorTest;

// A failed call by reference names its line device, cause value and text.
TEST_F(CallReference, FailedCallShowsTheLineDeviceCause) {
  vfake_set_result("cc_AnswerCall", -1);
  // The arguments arrive as raw bits, so args[1] is the address of the caller's output variable.
  // Writing 7 there makes 7 the line device that the expected line shows in cc_CauseValue(7).
  vfake_set_action("cc_CRN2LineDev", [](const uint64_t* args, int) { *reinterpret_cast<int*>(args[1]) = 7; });
  vfake_set_result("cc_CauseValue", 16);
  // Static, so the lambda can name it without a capture; a lambda with a capture would not convert
  // to the plain function pointer VFAKE_ACTION.
  static char text[] = "Normal clearing";
  vfake_set_action("cc_ResultMsg", [](const uint64_t* args, int) { *reinterpret_cast<char**>(args[2]) = text; });
  SetDialogicAPILog(0);
  EXPECT_EQ(cc_AnswerCall(0x1234, 2, EV_ASYNC), -1);
  EXPECT_EQ(Take(), "@D cc_AnswerCall(0x1234, 2, EV_ASYNC)=-1, cc_CauseValue(7)=16, Normal clearing\n");
  std::string calls = vfake_calls();
  // The fake logs signed arguments in decimal, so the reference 0x1234 appears as 4660.
  EXPECT_NE(calls.find("cc_CRN2LineDev(4660, "), std::string::npos) << calls;

  vfake_set_result("cc_AnswerCall", 0);
  cc_AnswerCall(0x1234, 2, EV_ASYNC);
  EXPECT_EQ(Take(), "") << "a success is written only with result lines on";

  // The call itself still returns 0 here, yet a line is written: the reference is looked up after
  // a success too, and a failed lookup is reported on its own.
  vfake_set_result("cc_CRN2LineDev", -1);
  cc_AnswerCall(0x1234, 2, EV_ASYNC);
  EXPECT_EQ(Take(), "@D cc_AnswerCall(0x1234, 2, EV_ASYNC)=0 cc_CRN2LineDev(4660)=-1\n");

  vfake_set_result("cc_ReleaseCall", -1);
  cc_ReleaseCall(0x1234);
  EXPECT_EQ(Take(), "@X cc_ReleaseCall(0x1234)=-1\n") << "no reference lookup for this one";
}

TEST_F(CallReference, GlobalCallFailureShowsTheErrorValues) {
  vfake_set_result("gc_DropCall", -1);
  // The three outputs reappear in the expected line in another order: args[1] as lib 8, args[0] as
  // gen_error 0x5 and args[2] as loc_error 0x21. The last is written as a long, the others as int.
  vfake_set_action("gc_ErrorValue", [](const uint64_t* args, int) {
    *reinterpret_cast<int*>(args[0]) = 0x5;
    *reinterpret_cast<int*>(args[1]) = 8;
    *reinterpret_cast<long*>(args[2]) = 0x21;
  });
  static char text[] = "Invalid state";
  vfake_set_action("gc_ResultMsg", [](const uint64_t* args, int) { *reinterpret_cast<char**>(args[2]) = text; });
  SetDialogicAPILog(0);
  gc_DropCall(0x77, 16, EV_ASYNC);
  EXPECT_EQ(Take(), "@X gc_DropCall(0x77, 16, EV_ASYNC)=-1, lib 8 gen_error 0x5 loc_error 0x21, Invalid state\n");

  // With the action removed and the result -1 the error query itself fails, so the drop is logged
  // without details, after a "No ErrorValue" line.
  vfake_set_action("gc_ErrorValue", nullptr);
  vfake_set_result("gc_ErrorValue", -1);
  gc_DropCall(0x77, 16, EV_ASYNC);
  EXPECT_EQ(Take(), "No ErrorValue\n@X gc_DropCall(0x77, 16, EV_ASYNC)=-1\n");
  SetLogSecondaryWritef(LogWriter());
  gc_ErrorValue(nullptr, nullptr, nullptr);
  EXPECT_EQ(Take(), "") << "the failing query itself writes no result line";
}

// The name of a line device comes from its network device, else its own.
TEST_F(CallReference, GlobalCallDeviceNames) {
  static char network[] = "dtiB1T2";
  static char invalid[] = "Invalid Device";
  // Supplies handle 42 for device 3. The name is then asked of 42, not of 3, which the recorded
  // ATDV_NAMEP(42) confirms.
  vfake_set_action("gc_GetResourceH", [](const uint64_t* args, int) { *reinterpret_cast<int*>(args[1]) = 42; });
  SetDialogicAPILog(LOG_EXIT);
  vapitest::FakeReturns("ATDV_NAMEP", network);
  gc_SetChanState(3, 1, EV_SYNC);
  EXPECT_EQ(Take(), "@D gc_SetChanState(3[dtiB1T2], 1, EV_SYNC)=0\n");
  std::string calls = vfake_calls();
  EXPECT_NE(calls.find("ATDV_NAMEP(42)"), std::string::npos) << calls;

  // Drops the earlier action and results, so that only the failures set below shape the second
  // half.
  vfake_reset();
  vfake_set_result("gc_GetResourceH", -1);
  vfake_set_result("gc_GetNetworkH", -1);
  // With both handle lookups failing, the name query answers "Invalid Device", which the trace
  // shows as "?" in the brackets.
  vapitest::FakeReturns("ATDV_NAMEP", invalid);
  gc_SetChanState(3, 1, EV_SYNC);
  // Kept in a variable because both checks search the same text, and Take hands over only what was
  // logged since the last Take.
  std::string lines = Take();
  EXPECT_NE(lines.find("@D gc_SetChanState(3[?], 1, EV_SYNC)=0\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("gc_GetResourceH(0x3"), std::string::npos) << "traced once more for an invalid device";
}

TEST(StationTexts, RecordsAndNames) {
  SI_RINGER ringer{3, 7};
  // Device 3 has no name in the table, so the text shows [Unrecognized] instead of a number.
  SI_VOLUME volume{3, 9};
  SI_CURSORPOS cursor{1, 2, 3};
  SI_PARM parm{2, 4, nullptr};
  // Value-initialised, so the character fields not filled below are empty strings.
  SI_CALLERID caller{};
  std::strcpy(caller.month, "12");
  std::strcpy(caller.day, "24");
  std::strcpy(caller.hour, "18");
  std::strcpy(caller.minute, "05");
  std::strcpy(caller.name, "Ann");
  std::strcpy(caller.number, "5551234");
  char key[] = "Redial";
  SI_SOFTKEYTEXT soft{2, 6, key};
  // SiEventToStr gets the whole array but names its first entry only: 62 gives Enum_SiEvKeyState,
  // while 63 and 64 do not show.
  int events[] = {62, 63, 64};
  int error = 12;
  struct Case {
    std::string text;
    const char* expected;
  } cases[] = {
      {SiRingerText(&ringer), "iCadence=3, iTone=7"},
      {SiVolumeText(&volume), "eDevice=[Unrecognized], iVolume=9"},
      {SiCursorPosText(&cursor), "iPage=1, iCurrentRow=2, iCurrentCol=3, "},
      {SiParmText(&parm), "eParameter=Enum_SiParmUserContext, iLen=4, pvData="},
      {SiCallerIdText(&caller), "day=24, hour=18, minute=05, month=12, name=Ann, number=5551234"},
      {SiSoftKeyText(&soft), "ulKeyId=2, iLen=6, pszText=Redial"},
      {SiRingerText(nullptr), "NULL"},
      {SiEventToStr(events), "Enum_SiEvKeyState"},
      {SiErrorToStr(&error), "Enum_SiErrorInvIndicatorId"},
      {SiModeToStr(1), "Enum_AsyncMode"},
      {SiAlertTypeToStr(static_cast<int>(0x80000000u)), "Enum_SiAlertTypeNone"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  // The record states a length of 300 and gets a text of 300 characters, more than the result can
  // hold; the returned text stops at 127 characters in all.
  SI_DISPLAYTEXT display{0, 1, 2, 0, 300, nullptr};
  std::string longText(300, 'x');
  display.pszText = longText.data();
  EXPECT_EQ(SiDisplayText(&display).size(), 127u) << "cut to the record text's room";
}

TEST_F(CallReference, StationCallsShowRecordsAndNames) {
  SI_RINGER ringer{3, 7};
  int events[] = {62, 63, 64};
  SetDialogicAPILog(LOG_EXIT);
  si_SetRinger(5, &ringer, 1);
  si_SetEventMask(5, events, 3, 1);
  // The buffer must start empty: the logged line breaks off where the name would stand, with
  // neither the other arguments nor a result.
  char board[8] = "";
  si_GetBoardName(0, board, nullptr, nullptr);
  // Addresses in these lines are written as signed decimal numbers, so the expected text is built
  // from the run's own addresses.
  const std::string ringerAddress = std::to_string(reinterpret_cast<long>(&ringer));
  const std::string eventsAddress = std::to_string(reinterpret_cast<long>(events));
  EXPECT_EQ(Take(), "@D si_SetRinger(5, " + ringerAddress + "[iCadence=3, iTone=7], 1[Enum_AsyncMode])=0\n" +
                        "@D si_SetEventMask(5, " + eventsAddress +
                        "[Enum_SiEvKeyState], 3, 1[Enum_SiEventStateEnable])=0\n" +
                        "@D si_GetBoardName(0, \n")
      << "a name buffer that starts empty ends the call text";
}

// The service library raises its events on a thread of its own.
TEST(HotSwap, EventsReachTheListenerOnTheServiceThread) {
  // Static, so the callback can reach them without a capture; it is registered with a null context
  // and gets no other way to pass its findings out.
  static std::atomic<int> seen{0};
  static std::atomic<int> board{0};
  static std::thread::id thread;
  const AdminConsumer::FilterCallbackAssoc assocs[] = {
      {AdminConsumer::BoardStarted,
       [](const AdminConsumer::AdminEvent* event, void*) {
         board = event->physicalBoard;
         thread = std::this_thread::get_id();
         // Counted last: once the waiting test sees seen change, board and thread have already
         // been written.
         ++seen;
       },
       nullptr}};
  DlgEventService::DlgAdminConsumer consumer("tests", u"channel", assocs, 1, "", 0);
  ASSERT_TRUE(consumer.HasLibrary());
  ASSERT_TRUE(consumer.StartListening());
  EXPECT_TRUE(consumer.IsFilterEnable(AdminConsumer::BoardStarted));
  HMODULE service = LoadLibrary("libdlgadminconsumerfw.dll");
  bool (*raise)(uint32_t, int) = nullptr;
  // The raise function has to come from the same loaded library as the consumer, because it
  // delivers to that library's own current consumer.
  BindProc(service, "hotswapfake_raise", raise);
  ASSERT_NE(raise, nullptr);
  // Raised first on purpose. The queue is served in order, so once the BoardStarted event for
  // board 4 has arrived, this unregistered one has already been passed over.
  ASSERT_TRUE(raise(AdminConsumer::BoardRemoved, 1));
  ASSERT_TRUE(raise(AdminConsumer::BoardStarted, 4));
  // Waits at most 500 times 10 ms, about five seconds, and leaves as soon as the first event is
  // seen.
  for (int i = 0; i < 500 && seen == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Stopping joins the fake's worker, so no callback can change the values checked below.
  consumer.StopListening();
  EXPECT_EQ(seen, 1) << "only the registered filter";
  EXPECT_EQ(board, 4);
  EXPECT_NE(thread, std::this_thread::get_id());
  // Starts as false, the opposite of the expected answer, so the check proves that IsSupported
  // wrote it.
  bool supported = false;
  EXPECT_TRUE(CR4HotswapMulticastSource::IsSupported(&supported));
  EXPECT_TRUE(supported);
}

}  // namespace
