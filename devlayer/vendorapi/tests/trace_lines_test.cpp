// The lines a traced call writes under each trace switch, the out-parameter
// and argument texts, and the result writers.
#include <dlfcn.h>

#include <cstring>

#include "vendor/csp.h"
#include "vendor/devmgmt.h"
#include "vendor/ncm.h"
#include "vendor/voice.h"
#include "vendorapi/texts.h"
#include "vendorapi/wrappers.h"
#include "vendorapi_support.h"

namespace {

using vapitest::Fill;
using vapitest::Hex;
using vapitest::LowerHex;
using vapitest::Take;

// A play from memory and a file, ended by a digit or after three seconds,
// then the completion event taken from the queue.
class PlayTrace : public vapitest::VendorTest {
 protected:
  void SetUp() override {
    VendorTest::SetUp();
    // The arrays are passed without a length: the last entry is the one marked IO_EOT, here and in
    // tpt. An entry marked IO_CONT is followed by another, so changing these marks would send a
    // dump past the array or end it early.
    iott[0].io_type = IO_MEM | IO_CONT;
    iott[0].io_bufp = buffer;
    iott[0].io_length = 16;
    iott[1].io_type = IO_DEV | IO_EOT;
    iott[1].io_fhandle = 7;
    iott[1].io_offset = 44;
    iott[1].io_length = -1;
    tpt[0] = {IO_CONT, DX_MAXDTMF, 1, 9, 0, 0, nullptr};
    // The time is counted in units of 10 ms, so 300 is the three seconds; the dump shows it as
    // 0x012c.
    tpt[1] = {IO_EOT, DX_MAXTIME, 300, 0, 0, 0, nullptr};
    xpb = {FILE_FORMAT_WAVE, DATA_FORMAT_MULAW, DRT_8KHZ, 8};
    // These four answers make up the completion event: its type, its device, its data and the
    // reason the play ended. The event line is put together from them.
    vfake_set_result("sr_getevttype", TDX_PLAY);
    vfake_set_result("sr_getevtdev", 5);
    vapitest::FakeReturns("sr_getevtdatap", eventData);
    vfake_set_result("ATDX_TERMMSK", 0x40);
  }

  // Starts the play and fetches its event under the given switches, then returns what was written.
  // Both calls are made whatever the flags, so each test also shows which of them stays silent
  // under its switch.
  std::string Run(int flags) {
    SetDialogicAPILog(flags);
    EXPECT_EQ(dx_playiottdata(5, iott, tpt, &xpb, EV_ASYNC), 0);
    EXPECT_EQ(sr_getevttype(0), TDX_PLAY);
    SetDialogicAPILog(0);
    return Take();
  }

  // The buffer and event data addresses are filled in by LowerHex and the others by Hex, because
  // the two kinds of line write addresses in different forms.
  std::string Golden(const char* text) {
    return Fill(text, {{"iott", Hex(iott)}, {"tpt", Hex(tpt)}, {"xpb", Hex(&xpb)}, {"buf", LowerHex(buffer)},
                       {"data", LowerHex(eventData)}});
  }

  // These are members rather than locals of Run, so the addresses traced there are still the ones
  // Golden fills in afterwards.
  char buffer[16] = {};
  unsigned char eventData[4] = {1, 2, 3, 4};
  DX_IOTT iott[2] = {};
  DV_TPT tpt[2] = {};
  DX_XPB xpb = {};
};

// One line only: sr_getevttype is called as well but leaves no result line. The device number is
// followed by its name in brackets.
TEST_F(PlayTrace, ResultLines) {
  EXPECT_EQ(Run(LOG_EXIT), Golden("@D dx_playiottdata(5[dxxxB1C1], 0x{iott}, 0x{tpt}, 0x{xpb}, EV_ASYNC)=0\n"));
}

TEST_F(PlayTrace, EntryLines) {
  EXPECT_EQ(Run(LOG_ONENTRY),
            Golden("@O dx_playiottdata(5[dxxxB1C1], 0x{iott}, 0x{tpt}, 0x{xpb}, EV_ASYNC) ON ENTRY\n"));
}

// Both entries of each array are dumped, up to the one marked IO_EOT. The flag names depend on the
// termination kind: 9 under DX_MAXDTMF reads TF_MAXDTMF, while 0 under DX_MAXTIME lists the three
// names expected for zero. A length of -1 is padded to four places as -001.
TEST_F(PlayTrace, StructureDumps) {
  EXPECT_EQ(Run(LOG_STRUCTS), Golden("@S DX_IOTT = 0x{iott} :\n"
                                     "@S     IottNr  0\n"
                                     "@S    io_type  9 IO_MEM | IO_CONT\n"
                                     "@S io_fhandle  0000  \n"
                                     "@S  io_offset  0000  \n"
                                     "@S  io_length  0016  \n"
                                     "@S    io_bufp  0x{buf}  \n"
                                     "@S     IottNr  1\n"
                                     "@S    io_type  4 IO_DEV | IO_EOT\n"
                                     "@S io_fhandle  0007  \n"
                                     "@S  io_offset  0044  \n"
                                     "@S  io_length  -001  \n"
                                     "@S    io_bufp  0x0000  \n"
                                     "@S DV_TPT = 0x{tpt} :\n"
                                     "@S      TptNr  0\n"
                                     "@S    tp_type  0x0001  IO_CONT\n"
                                     "@S  tp_termno  0x0001  DX_MAXDTMF\n"
                                     "@S  tp_length  0x0001  \n"
                                     "@S   tp_flags  0x0009  TF_MAXDTMF\n"
                                     "@S    tp_data  0x0000  DX_TONEOFF\n"
                                     "@S      TptNr  1\n"
                                     "@S    tp_type  0x0004  IO_EOT\n"
                                     "@S  tp_termno  0x0006  DX_MAXTIME\n"
                                     "@S  tp_length  0x012c  \n"
                                     "@S   tp_flags  0x0000  TF_MAXTIME, TF_PMON, TF_IDDTIME\n"
                                     "@S    tp_data  0x0000  DX_TONEOFF\n"
                                     "@S DX_XPB = 0x{xpb} :\n"
                                     "@S      wFileFormat        = FILE_FORMAT_WAVE(2)\n"
                                     "@S      wDataFormat        = DATA_FORMAT_MULAW(0x7)\n"
                                     "@S      nSamplesPerSec     = DRT_8KHZ(0x40)\n"
                                     "@S      wBitsPerSample     = 8\n"));
}

TEST_F(PlayTrace, DeviceEventLines) {
  // 0x81 is TDX_PLAY as faked in SetUp, and 0x40 is the answer of ATDX_TERMMSK, here spelled out
  // as a terminating digit. The blank before the line end is part of the text.
  EXPECT_EQ(Run(LOG_EVENTS),
            Golden("@D Dev 5 dxxxB1C1 Evt 0x81 Data 0x{data} Play Completed Data 0x40 Terminating digit \n"));
}

// With tracing off, the wrapper still has to hand over the five arguments as given and return 17
// untouched.
TEST_F(PlayTrace, WrapperPassesArgumentsAndResultUnchanged) {
  vfake_set_result("dx_playiottdata", 17);
  SetDialogicAPILog(0);
  EXPECT_EQ(dx_playiottdata(5, iott, tpt, &xpb, EV_ASYNC), 17);
  char expected[256];
  // The fake's record has pointers in unpadded hexadecimal and plain numbers in decimal, so
  // EV_ASYNC, 0x8000, appears as 32768.
  std::snprintf(expected, sizeof expected, "dx_playiottdata(5, 0x%lx, 0x%lx, 0x%lx, 32768)\n",
                reinterpret_cast<unsigned long>(iott), reinterpret_cast<unsigned long>(tpt),
                reinterpret_cast<unsigned long>(&xpb));
  std::string calls = vfake_calls();
  // Searched for rather than compared whole, since the record may hold other calls too.
  EXPECT_NE(calls.find(expected), std::string::npos) << calls;
}

using TraceLines = vapitest::VendorTest;

// The predicate decides two things. While it allows errors, a failure is written even with the
// switches at 0 and carries the ATDV_LASTERR detail. Once it answers 0, nothing is written with
// the switches off, and with LOG_EXIT on the failure keeps its @X line but loses the detail.
TEST_F(TraceLines, FailuresAreWrittenWhateverTheResultSwitch) {
  vfake_set_result("dx_stopch", -1);
  vfake_set_result("ATDV_LASTERR", 9);
  vapitest::FakeReturns("ATDV_ERRMSGP", "Bad parameter");
  struct Case {
    int flags;
    LOGERRORSFN errors;
    const char* lines;
  } cases[] = {
      {LOG_DEFAULT, nullptr, "@X dx_stopch(5[dxxxB1C1], EV_SYNC)=-1 ATDV_LASTERR(5)=9 Bad parameter\n"},
      {0, nullptr, "@X dx_stopch(5[dxxxB1C1], EV_SYNC)=-1 ATDV_LASTERR(5)=9 Bad parameter\n"},
      {0, [] { return 0; }, ""},
      {LOG_EXIT, [] { return 0; }, "@X dx_stopch(5[dxxxB1C1], EV_SYNC)=-1\n"},
  };
  for (const Case& c : cases) {
    SetDialogicAPILog(c.flags);
    // Set in each round, as the predicate from the round before would otherwise still apply; null
    // stands for the default one.
    SetLogErrors(c.errors);
    // Whatever is written, the caller still gets the -1 of the library.
    EXPECT_EQ(dx_stopch(5, EV_SYNC), -1);
    EXPECT_EQ(Take(), c.lines) << "flags " << c.flags;
  }
}

// A failure's detail of any length is in its line whole, the line end after it.
TEST_F(TraceLines, ALongDetailIsWrittenWhole) {
  const std::string message(3000, 'm');
  vfake_set_result("dx_stopch", -1);
  vfake_set_result("ATDV_LASTERR", 9);
  vapitest::FakeReturns("ATDV_ERRMSGP", message.c_str());
  SetDialogicAPILog(LOG_DEFAULT);
  EXPECT_EQ(dx_stopch(5, EV_SYNC), -1);
  EXPECT_EQ(Take(), "@X dx_stopch(5[dxxxB1C1], EV_SYNC)=-1 ATDV_LASTERR(5)=9 " + message + "\n");
}

// The form depends on the member: ATDX_LINEST gives its result in hexadecimal, dx_close shows the
// bare device number, and ec_stopch prints 0x8000 as 32768 where dx_sethook prints EV_ASYNC. A
// mode that is neither sync nor async stays a number, here 1, and device -1 is named EV_ANYDEV.
TEST_F(TraceLines, ResultFormsAndArgumentTexts) {
  vfake_set_result("ATDX_LINEST", 5);
  vfake_set_result("dx_close", 0);
  vfake_set_result("ec_stopch", 0);
  vfake_set_result("dx_sethook", 0);
  SetDialogicAPILog(LOG_EXIT);
  ATDX_LINEST(5);
  dx_close(5);
  ec_stopch(5, 2, 0x8000);
  dx_sethook(5, DX_OFFHOOK, 1);
  dx_sethook(-1, DX_ONHOOK, EV_ASYNC);
  EXPECT_EQ(Take(),
            "@D ATDX_LINEST(5[dxxxB1C1])=0x5\n"
            "@D dx_close(5)=0\n"
            "@D ec_stopch(5[dxxxB1C1], 2, 32768)=0\n"
            "@D dx_sethook(5[dxxxB1C1], 1, 1)=0\n"
            "@D dx_sethook(-1[EV_ANYDEV], 0, EV_ASYNC)=0\n");
}

// The out-parameter shows its value before the call on entry and after it.
TEST_F(TraceLines, PointedToItemsBeforeAndAfterTheCall) {
  // Argument 0 is the device, so the two pointers are arguments 1 and 2. The action runs inside
  // the call, after the entry line has been written, which is why only the result line shows 7 and
  // -2.
  vfake_set_action("dx_getcursv", [](const uint64_t* args, int) {
    *reinterpret_cast<int*>(args[1]) = 7;
    *reinterpret_cast<int*>(args[2]) = -2;
  });
  int volume = 1, speed = 0;
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY);
  EXPECT_EQ(dx_getcursv(5, &volume, &speed), 0);
  EXPECT_EQ(Take(), Fill("@O dx_getcursv(5[dxxxB1C1], 0x{v}, 0x{s}), *curvolp=1, *curspeedp=0 ON ENTRY\n"
                         "@D dx_getcursv(5[dxxxB1C1], 0x{v}, 0x{s})=0, *curvolp=7, *curspeedp=-2\n",
                         {{"v", Hex(&volume)}, {"s", Hex(&speed)}}));
}

TEST_F(TraceLines, UnreadableAndNullPointersPrintFixedTexts) {
  const void* bad = vapitest::NoAccessPage();
  SetDialogicAPILog(LOG_EXIT);
  // The result of dx_open is a device number, so its failure is printed as -1[EV_ANYDEV].
  vfake_set_result("dx_open", -1);
  dx_open(static_cast<const char*>(bad), 0);
  // The call itself succeeds: a bad pointer changes only the text for that argument, not the @D
  // mark. Pointers to numbers give BadPointer or NULL, whereas the unreadable string above gives
  // <BadPtr>.
  dx_getcursv(5, static_cast<int*>(const_cast<void*>(bad)), nullptr);
  // Only the first byte is shown, and as a number: '1' is 49.
  unsigned char callerId[] = "1800";
  dx_gtcallid(5, callerId);
  EXPECT_EQ(Take(), Fill("@X dx_open(0x{bad}, 0)=-1[EV_ANYDEV], *namep=<BadPtr>\n"
                         "@D dx_getcursv(5[dxxxB1C1], 0x{bad}, 0x0000000000000000)=0, *curvolp=BadPointer, "
                         "*curspeedp=NULL\n"
                         "@D dx_gtcallid(5[dxxxB1C1], 0x{id})=0, *bufp=49\n",
                         {{"bad", Hex(bad)}, {"id", Hex(callerId)}}));
}

// A failed dx_fileclose has the answer of dx_fileerrno added to its line. The failed dx_fileread
// after it leaves no line, being one of the members that write only when a secondary writer is
// set.
TEST_F(TraceLines, FailingFileCallsCarryTheFileErrorNumber) {
  vfake_set_result("dx_fileclose", -1);
  vfake_set_result("dx_fileerrno", 13);
  vfake_set_result("dx_fileread", -1);
  SetDialogicAPILog(LOG_DEFAULT);
  dx_fileclose(3);
  char data[4] = {};
  dx_fileread(3, data, 4);
  EXPECT_EQ(Take(), "@X dx_fileclose(3)=-1, errno=13\n") << "a quiet member writes nothing by default";

  // Now the quiet members write as well. When dx_fileerrno itself fails, its line has no errno
  // part.
  SetLogSecondaryWritef(LogWriter());
  vfake_set_result("dx_fileerrno", -1);
  dx_fileerrno();
  EXPECT_EQ(Take(), "@X dx_fileerrno()=-1\n");
}

// The buffer's text reads no byte past its length (the sanitizer sees one).
TEST_F(TraceLines, FileBufferTextsStopAtTheBuffersLength) {
  SetLogSecondaryWritef(LogWriter());
  SetDialogicAPILog(LOG_EXIT);
  vfake_set_result("dx_fileread", 2);
  vfake_set_result("dx_filewrite", 1);
  // The first byte is the low one, so 0x12, 0x34 reads as 0x3412. The arrays are exactly as long
  // as the length passed, so that a read beyond it leaves the array.
  unsigned char two[2] = {0x12, 0x34};
  dx_fileread(3, two, sizeof two);
  unsigned char one[1] = {0x7f};
  dx_filewrite(3, one, sizeof one);
  EXPECT_EQ(Take(), Fill("@D dx_fileread(3, 0x{two}, 2)=2, *buffer=0x3412\n"
                         "@D dx_filewrite(3, 0x{one}, 1)=1, *buffer=0x7f\n",
                         {{"two", Hex(two)}, {"one", Hex(one)}}));
}

// Both switches are on, yet the first two calls add nothing; sr_enbhdlr is not a quiet member and
// shows that the switches do work.
TEST_F(TraceLines, QuietMembersWriteOnlyThroughTheSecondaryWriter) {
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY);
  sr_getevtdev(0);
  ATDV_NAMEP(5);
  vfake_set_result("sr_enbhdlr", 0);
  sr_enbhdlr(5, 0x81, nullptr);
  EXPECT_EQ(Take(),
            "@O sr_enbhdlr(5[dxxxB1C1], 129, 0x0000000000000000) ON ENTRY\n"
            "@D sr_enbhdlr(5[dxxxB1C1], 129, 0x0000000000000000)=0x0\n");
  // The same writer serves as the secondary one, so Take sees the lines that were held back
  // before.
  SetLogSecondaryWritef(LogWriter());
  sr_getevtdev(0);
  EXPECT_EQ(Take(), "@O sr_getevtdev(0) ON ENTRY\n@D sr_getevtdev(0)=0x0\n");
}

// For a result that is an address, null counts as the failure, so the line is written even with
// the switches at 0.
TEST_F(TraceLines, AddressResultsNameTheLastErrorOnFailure) {
  vfake_set_last_error("ATDX_CHNAMES", 1450);
  SetDialogicAPILog(0);
  char** names = ATDX_CHNAMES(5);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(Take(), "@X ATDX_CHNAMES(5[dxxxB1C1])=NULL=NULL\n");

  // Static, as the fake is given the address of the list to return. The list ends with a null
  // entry, and the trace shows its first name.
  static char first[] = "dxxxB1C2";
  static char* list[] = {first, nullptr};
  vapitest::FakeReturns("ATDX_CHNAMES", list);
  SetDialogicAPILog(LOG_EXIT);
  EXPECT_EQ(ATDX_CHNAMES(5), list);
  EXPECT_EQ(Take(), "@D ATDX_CHNAMES(5[dxxxB1C1])=dxxxB1C2=dxxxB1C2\n");

  // sr_getevtdatap is another member that needs the secondary writer. Its null result is followed
  // by the error number set for it, 6.
  SetLogSecondaryWritef(LogWriter());
  vfake_set_last_error("sr_getevtdatap", 6);
  sr_getevtdatap(0);
  EXPECT_EQ(Take(), "@X sr_getevtdatap(0)=0x0000000000000000=NULL (Error #6)\n");
}

TEST_F(TraceLines, DeviceManagementFailuresCarryTheErrorRecord) {
  vfake_set_result("dev_Connect", -1);
  // Fills in the record that the -1 case is explained with. The message is all x after "Busy" and
  // has no final zero, so nothing but the wrapper's own limit ends it.
  vfake_set_action("dev_ErrorInfo", [](const uint64_t* args, int) {
    auto* info = reinterpret_cast<DEV_ERRINFO*>(args[0]);
    info->ErrValue = 0x21;
    info->SubErrValue = 0x4;
    std::memset(info->ErrMsg, 'x', sizeof info->ErrMsg);
    std::memcpy(info->ErrMsg, "Busy", 4);
  });
  SetDialogicAPILog(0);
  dev_Connect(5, 6, DM_HALFDUP, EV_ASYNC);
  const std::string start =
      "@X dev_Connect(5[dxxxB1C1], 6[dxxxB1C1], HALFDUP, EV_ASYNC)=-1, error 0x21, suberror 0x4, msg Busy";
  std::string line = Take();
  EXPECT_EQ(line.substr(0, start.size()), start);
  // The start already holds the 4 letters of "Busy"; 75 more characters make 79 of the message,
  // and the last 1 is the line end.
  EXPECT_EQ(line.size(), start.size() + 75 + 1) << "the message is cut at its 80th character";

  vfake_set_result("dev_Connect", -2);
  dev_Connect(5, 6, DM_FULLDUP, EV_SYNC);
  EXPECT_EQ(Take(), "") << "a failure other than -1 is not written while result lines are off";
  SetDialogicAPILog(LOG_EXIT);
  dev_Connect(5, 6, DM_FULLDUP, EV_SYNC);
  EXPECT_EQ(Take(), "@X dev_Connect(5[dxxxB1C1], 6[dxxxB1C1], FULLDUP, EV_SYNC)=-2\n") << "only -1 is explained";
}

// The configuration manager's wrappers are not exported.
TEST_F(TraceLines, ConfigurationManagerResultsAreNamed) {
  // The local pointer hides the declared function of the same name, so the calls below go through
  // the wrapper. Its type comes from the global declaration and follows any change there.
  auto NCM_GetValueEx = reinterpret_cast<decltype(&::NCM_GetValueEx)>(GetVendorWrapper("NCM_GetValueEx"));
  ASSERT_NE(NCM_GetValueEx, nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "NCM_GetValueEx"), nullptr);
  vfake_set_result("NCM_GetValueEx", NCME_DATA_NOT_FOUND);
  SetDialogicAPILog(0);
  NCMValueEx value{};
  // Each of the three null lists still gets its own address line.
  NCM_GetValueEx(nullptr, nullptr, nullptr, &value);
  EXPECT_EQ(Take(), "@S NcmString=0x0000000000000000\n"
                    "@S NcmString=0x0000000000000000\n"
                    "@S NcmString=0x0000000000000000\n")
      << "no result line while result lines are off; the lists are written anyway";
  // With result lines on, the line comes before the lists. The code is printed by name under @D,
  // not as a failure, and the value block appears only as an address.
  SetDialogicAPILog(LOG_EXIT);
  char name[] = "DM3";
  NCMFamily family{name, nullptr};
  NCM_GetValueEx(&family, nullptr, nullptr, &value);
  EXPECT_EQ(Take(), Fill("@D NCM_GetValueEx(0x{f}, 0x0000000000000000, 0x0000000000000000, 0x{v})=NCME_DATA_NOT_FOUND\n"
                         "@S NcmString=0x{f}\n"
                         "@S     name=\"DM3\"\n"
                         "@S     next=0x0000000000000000\n"
                         "@S NcmString=0x0000000000000000\n"
                         "@S NcmString=0x0000000000000000\n",
                         {{"f", Hex(&family)}, {"v", Hex(&value)}}));
}

// Known values give their names, and each function has its own answer for the rest: the sync modes
// and the board types print the number, DuplexToStr gives "?" and GcDeviceTypeToStr gives
// "Unknown".
TEST(ArgumentTexts, ModesAndNames) {
  // The number texts live in a buffer until their next call: each is read at once.
  struct Case {
    // A std::string copies the text as its entry is built, so a later call that reuses the buffer
    // cannot change an earlier entry.
    std::string text;
    const char* expected;
  } cases[] = {
      {SyncModeToStr16(0), "EV_SYNC"},
      {SyncModeToStr16(0x8000), "EV_ASYNC"},
      {SyncModeToStr16(1), "1"},
      {SyncModeToStr(EV_ASYNC), "EV_ASYNC"},
      {SyncModeToStr(-3), "-3"},
      {SyncModeToStrL(0x8000), "EV_ASYNC"},
      {SyncModeToStrL(70000), "70000"},
      {UnknownValueToStr(0x2a), "Unknown Value 0x2a"},
      {DuplexToStr(1), "FULLDUP"},
      {DuplexToStr(2), "HALFDUP"},
      {DuplexToStr(0), "?"},
      {GcDeviceTypeToStr(4), "GC_NET_GCLINEDEVICE"},
      {GcDeviceTypeToStr(5), "Unknown"},
      {D42BoardTypeToStr(0), "No D/42"},
      {D42BoardTypeToStr(16), "D/82 NorTel Meridan"},
      {D42BoardTypeToStr(18), "D/82 NEC KTS"},
      {D42BoardTypeToStr(19), "19"},
      {D42BoardTypeToStr(-1), "-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// The name in brackets is asked for at each call, so the same device turns from 5[dxxxB1C1] into
// 5[?] once the fake gives no name.
TEST_F(TraceLines, DeviceNumberTexts) {
  int anyDev = -1, dev = 5;
  char text[64];
  EXPECT_STREQ(DevPtrToStr(&anyDev, text, sizeof text), "-1[EV_ANYDEV]");
  EXPECT_STREQ(DevPtrToStr(&dev, text, sizeof text), "5[dxxxB1C1]");
  EXPECT_STREQ(DevPtrToStr(nullptr, text, sizeof text), "NULL");
  EXPECT_STREQ(DevPtrToStr(static_cast<const int*>(vapitest::NoAccessPage()), text, sizeof text), "BadPointer");
  // A result of 0 is a null name pointer, which has to print as "?" and not be read.
  vfake_set_result("ATDV_NAMEP", 0);
  EXPECT_STREQ(DevPtrToStr(&dev, text, sizeof text), "5[?]");
  // Three bytes hold two characters and the final zero, so the text is cut after the bracket.
  EXPECT_STREQ(DevPtrToStr(&dev, text, 3), "5[");
}

}  // namespace
