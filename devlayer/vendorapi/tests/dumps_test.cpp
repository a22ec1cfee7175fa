// Structure dumps: their lines for readable records, the walks of the tables,
// the bracket calls, and records at a page the process may not read.
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <vector>

#include "vendor/calllog.h"
#include "vendor/cnf.h"
#include "vendor/gammafax.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"
#include "vendor/msi.h"
#include "vendor/devmgmt.h"
#include "vendor/fax.h"
#include "vendor/ncm.h"
#include "vendor/voice.h"
#include "vendorapi/dumps.h"
#include "vendorapi_support.h"

namespace {

using vapitest::Fill;
using vapitest::Hex;
using vapitest::Take;

// Phases handed to the dump bracket hook, one digit per call in call order. A dump that opens with
// phase 0 and closes with phase 1 leaves "01", so the string shows how many dumps ran and whether
// one was opened inside another.
std::string g_brackets;

// Fixture for the dump tests. The dumps write through w, the hook installed in SetUp records their
// bracket calls in g_brackets, and a test compares what Take returns with the exact expected text.
// Take also removes what it returns, which is why successive checks in one test see only the newer
// lines.
class Dumps : public vapitest::VendorTest {
 protected:
  // The base class sets up first. The string is then cleared because it is a global that outlives
  // a single test, and leftovers from an earlier test would be counted as brackets of this one.
  void SetUp() override {
    VendorTest::SetUp();
    g_brackets.clear();
    // The lambda captures nothing, so it can reach its record only through the global. Its answer
    // of 0 matters as well: some dumps close with the value the opening call returned, and the
    // "00" pairs expected in CallControlRecords depend on it.
    SetLogDumpBracket([](int phase) {
      g_brackets += std::to_string(phase);
      return 0;
    });
    // Dumps such as dumpTN_GEN stay silent without this flag. Tests of the switched-off state
    // replace the setting in their own body.
    SetDialogicAPILog(LOG_STRUCTS);
  }
  // Fetched while the fixture object is constructed, which is before SetUp runs.
  LOGWRITEF w = LogWriter();
};

// Passes an address without read access to each dump. A dump has to find out that the record
// cannot be read before it touches a field; otherwise the test process would fault instead of
// reaching the comparison.
TEST_F(Dumps, UnreadableRecordsGiveTheirBadPtrLineOnly) {
  const void* page = vapitest::NoAccessPage();
  // The dumps take different pointer types, so each call is wrapped in a function without
  // arguments. The name is the label the dump prints, which is not necessarily the type name:
  // DX_STAT is labelled STAT.
  struct Case {
    const char* name;
    std::function<void()> dump;
  } cases[] = {
      {"CT_DEVINFO", [&] { dumpCT_DEVINFO(w, static_cast<const CT_DEVINFO*>(page)); }},
      {"FEATURE_TABLE", [&] { dumpFEATURE_TABLE(w, static_cast<const FEATURE_TABLE*>(page)); }},
      {"DV_DIGIT", [&] { dumpDV_DIGIT(w, static_cast<const DV_DIGIT*>(page)); }},
      {"DV_TPT", [&] { dumpDV_TPT(w, static_cast<const DV_TPT*>(page)); }},
      {"DX_IOTT", [&] { dumpDX_IOTT(w, static_cast<const DX_IOTT*>(page)); }},
      {"DX_CAP", [&] { dumpDX_CAP(w, static_cast<const DX_CAP*>(page)); }},
      {"DX_SVCB", [&] { dumpDX_SVCB(w, static_cast<const DX_SVCB*>(page)); }},
      {"DX_XPB", [&] { dumpDX_XPB(w, static_cast<const DX_XPB*>(page)); }},
      {"SC_TSINFO", [&] { dumpSC_TSINFO(w, static_cast<const SC_TSINFO*>(page)); }},
      {"TN_GEN", [&] { dumpTN_GEN(w, static_cast<const TN_GEN*>(page)); }},
      {"TN_GENCAD", [&] { dumpTN_GENCAD(w, static_cast<const TN_GENCAD*>(page)); }},
      {"STAT", [&] { dumpSTAT(w, static_cast<const DX_STAT*>(page)); }},
      {"DF_IOTT", [&] { dumpDF_IOTT(w, static_cast<const DF_IOTT*>(page)); }},
      {"DEV_ERRINFO", [&] { dumpDevErrInfo(w, static_cast<const DEV_ERRINFO*>(page)); }},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that "01" below stands for this one dump. It shows that an
    // unreadable record still gets both the opening and the closing call.
    g_brackets.clear();
    c.dump();
    EXPECT_EQ(Take(), Fill("@S {name} = 0x{page} : BadPtr\n", {{"name", c.name}, {"page", Hex(page)}})) << c.name;
    EXPECT_EQ(g_brackets, "01") << c.name;
  }
  // This dump prints the address as plain hexadecimal without leading zeros, so the expected text
  // is formatted with %lx instead of Hex.
  char address[32];
  std::snprintf(address, sizeof address, "%lx", reinterpret_cast<unsigned long>(page));
  dumpCL_EVENTDATA(w, static_cast<const CL_EVENTDATA*>(page));
  EXPECT_EQ(Take(), "@S CL_EVENTDATA = 0x" + std::string(address) + " : BadPtr\n");
  // The list dump writes its header before it looks at the first node, so an unreadable list gives
  // two lines, both with the same address.
  dumpNcmString(w, static_cast<const NCM_NAME_NODE*>(page));
  EXPECT_EQ(Take(), Fill("@S NcmString=0x{p}\n@S     node=0x{p} : BadPtr\n", {{"p", Hex(page)}}));
}

// The flags set here are other log categories, without LOG_STRUCTS. None of them may switch the
// structure dumps on.
TEST_F(Dumps, NothingWithStructureDumpsOff) {
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY | LOG_EVENTS);
  TN_GEN tone{};
  DEV_ERRINFO info{};
  dumpTN_GEN(w, &tone);
  dumpDevErrInfo(w, &info);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(g_brackets, "") << "the bracket hook is not called either";
}

// Coded fields show the number followed by its name in brackets. A number without a name is kept
// visible as well: 9 in ct_nettype gives "9[Unknown Value 0x9]".
TEST_F(Dumps, DeviceInformation) {
  CT_DEVINFO info{};
  info.ct_prodid = 1234;
  info.ct_devfamily = CT_DFDM3;
  info.ct_devmode = CT_DMRESOURCE;
  info.ct_nettype = 9;
  info.ct_busmode = CT_BMH100;
  info.ct_busencoding = CT_BEALAW;
  dumpCT_DEVINFO(w, &info);
  // The record is zeroed at the start, so ct_prottype is 0 here and its line is left out. The text
  // is kept because the second dump must give the same lines again, with one more at the end.
  const std::string withoutProtocol = Fill(
      "@S CT_DEVINFO = 0x{p} :\n"
      "@S      ct_prodid        = 1234\n"
      "@S      ct_devfamily     = 5[CT_DFDM3]\n"
      "@S      ct_devmode       = 1[CT_DMRESOURCE]\n"
      "@S      ct_nettype       = 9[Unknown Value 0x9]\n"
      "@S      ct_busmode       = 6[CT_BMH100]\n"
      "@S      ct_busencoding   = 1[CT_BEALAW]\n",
      {{"p", Hex(&info)}});
  EXPECT_EQ(Take(), withoutProtocol);
  // A protocol type other than 0 brings the extra line; the rest of the record is unchanged.
  info.ct_prottype = CT_R2MF;
  dumpCT_DEVINFO(w, &info);
  EXPECT_EQ(Take(), withoutProtocol + "@S      ct_prottype      = 3[CT_R2MF]\n");
}

// Each digit gives a value line and a type line. The value is the character code in hexadecimal,
// so '1' prints 31 and '#' prints 23. The type is stored as a character too but is shown as its
// number: '0' becomes 0, named DG_DTMF, and '4' becomes the unnamed 0x4.
TEST_F(Dumps, DigitsUpToTheTerminatorOrThirtyOne) {
  DV_DIGIT digits{};
  // Only the two characters are copied. The terminator that ends the dump comes from the zeroed
  // record.
  std::memcpy(digits.dg_value, "1#", 2);
  std::memcpy(digits.dg_type, "04", 2);
  dumpDV_DIGIT(w, &digits);
  EXPECT_EQ(Take(), Fill("@S DV_DIGIT = 0x{p} :\n"
                         "@S      dg_value     = 31\n"
                         "@S      dg_type      = DG_DTMF\n"
                         "@S      dg_value     = 23\n"
                         "@S      dg_type      = Unknown Value 0x4\n",
                         {{"p", Hex(&digits)}}));
  // Overwrites the whole array, terminator included, so the walk can stop only at its own limit.
  std::memset(digits.dg_value, '7', sizeof digits.dg_value);
  dumpDV_DIGIT(w, &digits);
  std::string lines = Take();
  int count = 0;
  // Each digit line contains "dg_value" once and the header does not, so the number of matches
  // equals the number of digits dumped. Searching again from at + 1 steps past the match just
  // counted.
  for (std::size_t at = lines.find("dg_value"); at != std::string::npos; at = lines.find("dg_value", at + 1)) ++count;
  EXPECT_EQ(count, 31);
}

// Covers the ways the walk ends: a first entry of type 0, the limit on the number of entries, and
// an entry with IO_EOT.
TEST_F(Dumps, TerminationTableWalk) {
  DV_TPT table[70] = {};
  dumpDV_TPT(w, table);
  EXPECT_EQ(Take(), Fill("@S DV_TPT = 0x{p} :\n", {{"p", Hex(table)}})) << "no condition: the header only";
  // All 70 entries say that another follows, and none carries IO_EOT. Entries are numbered from 0,
  // so with a limit of 64 the last one shown is 63. The table is longer than the limit, so a walk
  // that went too far would still read valid memory and be noticed by its "64" line.
  for (DV_TPT& entry : table) entry = {IO_CONT, DX_MAXSIL, 5, 8, 0, 0, nullptr};
  dumpDV_TPT(w, table);
  std::string lines = Take();
  EXPECT_NE(lines.find("TptNr  63\n"), std::string::npos);
  EXPECT_EQ(lines.find("TptNr  64\n"), std::string::npos) << "at most 64 entries";
  // Sets the end mark on the second entry, number 1. IO_EOT is 0x4 and IO_UIO adds 0x10, which
  // gives the printed 0x0014. The entry itself is still dumped; the walk ends after it.
  table[1].tp_type = IO_EOT | IO_UIO;
  dumpDV_TPT(w, table);
  lines = Take();
  EXPECT_NE(lines.find("@S    tp_type  0x0014  IO_EOT | IO_UIO\n"), std::string::npos);
  EXPECT_EQ(lines.find("TptNr  2\n"), std::string::npos) << "ends after the IO_EOT entry";
}

// Checks that IO_LINK sends the walk to io_nextp and not to the next array element. Entry numbers
// keep counting across the link, so the linked record is number 1.
TEST_F(Dumps, TransferTableFollowsLinks) {
  DX_IOTT second{};
  second.io_type = IO_DEV | IO_EOT;
  DX_IOTT first[2] = {};
  first[0].io_type = IO_DEV | IO_LINK;
  first[0].io_nextp = &second;
  // A decoy next to the linking entry. A walk that ignored the link would print IO_MEM here, while
  // the expected text has IO_DEV for entry 1.
  first[1].io_type = IO_MEM | IO_EOT;
  dumpDX_IOTT(w, first);
  // The io_nextp line appears for the linking entry alone; entry 1 has no link and goes straight
  // on to io_fhandle.
  EXPECT_EQ(Take(), Fill("@S DX_IOTT = 0x{first} :\n"
                         "@S     IottNr  0\n"
                         "@S    io_type  2 IO_DEV | IO_LINK\n"
                         "@S   io_nextp  0x{second}\n"
                         "@S io_fhandle  0000  \n"
                         "@S  io_offset  0000  \n"
                         "@S  io_length  0000  \n"
                         "@S    io_bufp  0x0000  \n"
                         "@S     IottNr  1\n"
                         "@S    io_type  4 IO_DEV | IO_EOT\n"
                         "@S io_fhandle  0000  \n"
                         "@S  io_offset  0000  \n"
                         "@S  io_length  0000  \n"
                         "@S    io_bufp  0x0000  \n",
                         {{"first", Hex(first)}, {"second", Hex(&second)}}));
  // The entry still has IO_LINK and no IO_EOT, so the walk has to notice the null pointer itself.
  // Entry 0 is printed in full before that, and the array element after it is not used instead.
  first[0].io_nextp = nullptr;
  dumpDX_IOTT(w, first);
  std::string lines = Take();
  EXPECT_NE(lines.find("IottNr  0\n"), std::string::npos);
  EXPECT_EQ(lines.find("IottNr  1\n"), std::string::npos) << "a link to nothing ends the walk";
}

// Samples the kinds of line in this dump: plain numbers, numbers with a unit such as rings,
// percent or Hz, and coded values with a name. Fields not set here are 0 and are printed all the
// same, as ca_hedge shows.
TEST_F(Dumps, CallProgressParameters) {
  DX_CAP cap{};
  cap.ca_nbrdna = 4;
  cap.ca_stdely = 25;
  cap.ca_lo1tola = 13;
  cap.ca_intflg = DX_PAMDOPTEN;
  cap.ca_upperfrq = 2200;
  cap.ca_pamd_spdval = PAMD_QUICK;
  // A value without a name, to get the "Unknown Value" text beside the named PAMD_QUICK of the
  // line before.
  cap.ca_pamd_qtemp = 3;
  cap.ca_maxintering = 800;
  dumpDX_CAP(w, &cap);
  std::string lines = Take();
  for (const char* line : {"@S      ca_nbrdna        = 4 rings\n", "@S      ca_stdely        = 25 10ms\n",
                           "@S      ca_hedge         = 0\n", "@S      ca_lo1tola       = 13 percent\n",
                           "@S      ca_nsbusy        = 0 periods\n", "@S      ca_intflg        = 8[DX_PAMDOPTEN]\n",
                           "@S      ca_upperfrq      = 2200 Hz\n", "@S      ca_pamd_spdval   = 2[PAMD_QUICK]\n",
                           "@S      ca_pamd_qtemp    = 3[Unknown Value 0x3]\n",
                           "@S      ca_maxintering   = 800 10ms\n"})
    EXPECT_NE(lines.find(line), std::string::npos) << line;
  // The lines above are a sample, so the total guards the rest: one header and 52 parameter lines
  // make 53 line ends. A parameter added to or dropped from the dump changes this number.
  int count = 0;
  for (char c : lines) count += c == '\n';
  EXPECT_EQ(count, 1 + 52) << "the header and every parameter";
}

// Four dumps are written in a row and compared as one text, which also fixes that nothing is
// written between them.
TEST_F(Dumps, SmallVoiceRecords) {
  // The two type flags add up to 9 and are joined with " | ". The digit is printed as a character,
  // the size adjustment keeps its sign, and digit type 1 gets a remark because DG_DTMF is expected
  // there.
  DX_SVCB svcb{SV_SPEEDTBL | SV_RELCURPOS, -2, '5', 1};
  // The record holds a count and a pointer to this array. The dump follows the pointer and writes
  // one line per slot, so the count must not exceed the array's length.
  int32_t slots[2] = {12, 40};
  SC_TSINFO tsinfo{2, slots};
  TN_GEN tone{1, 350, 440, -10, -12, 300};
  FEATURE_TABLE features{};
  features.ft_play = 0x1f;
  features.ft_receive = 0x2;
  dumpDX_SVCB(w, &svcb);
  dumpSC_TSINFO(w, &tsinfo);
  dumpTN_GEN(w, &tone);
  dumpFEATURE_TABLE(w, &features);
  EXPECT_EQ(Take(), Fill("@S DX_SVCB = 0x{svcb} :\n"
                         "@S      type        = 9[SV_SPEEDTBL | SV_RELCURPOS]\n"
                         "@S      adjsize     = -2\n"
                         "@S      digit       = 5\n"
                         "@S      digtype     = 1[? - DG_DTMF expected.]\n"
                         "@S SC_TSINFO = 0x{ts} :\n"
                         "@S      sc_numts     = 2\n"
                         "@S     sc_tsarrayp[0]= 12\n"
                         "@S     sc_tsarrayp[1]= 40\n"
                         "@S TN_GEN = 0x{tone} :\n"
                         "@S      tg_dflag     = 1\n"
                         "@S      tg_freq1     = 350 Hz\n"
                         "@S      tg_freq2     = 440 Hz\n"
                         "@S      tg_ampl1     = -10 dB\n"
                         "@S      tg_ampl2     = -12 dB\n"
                         "@S      tg_dur       = 300 * 10 ms\n"
                         "@S FEATURE_TABLE = 0x{ft} :\n"
                         "@S      ft_play        = 0x1f\n"
                         "@S      ft_record      = 0x0\n"
                         "@S      ft_tone        = 0x0\n"
                         "@S      ft_e2p_brd_cfg = 0x0\n"
                         "@S      ft_fax         = 0x0\n"
                         "@S      ft_front_end   = 0x0\n"
                         "@S      ft_misc        = 0x0\n"
                         "@S      ft_send        = 0x0\n"
                         "@S      ft_receive     = 0x2\n",
                         {{"svcb", Hex(&svcb)}, {"ts", Hex(&tsinfo)}, {"tone", Hex(&tone)}, {"ft", Hex(&features)}}));
  // One "01" pair for each of the four dumps, each closed before the next is opened.
  EXPECT_EQ(g_brackets, "01010101");
}

// numsegs is 1, yet four off times and four tones are expected: the dump goes through the fixed
// arrays and does not use numsegs as its limit.
TEST_F(Dumps, CadenceDumpsAllFourSegments) {
  TN_GENCAD cadence{};
  cadence.cycles = 2;
  cadence.numsegs = 1;
  cadence.offtime[0] = 40;
  dumpTN_GENCAD(w, &cadence);
  std::string lines = Take();
  // rfind with start position 0 can match only at the beginning, so this checks that the text
  // starts with these lines. The tones follow the complete list of off times.
  EXPECT_EQ(lines.rfind(Fill("@S TN_GENCAD = 0x{p} :\n"
                             "@S      cycles       = 2\n"
                             "@S      numsegs      = 1\n"
                             "@S      offtime[0]   = 40 * 10 ms\n"
                             "@S      offtime[1]   = 0 * 10 ms\n"
                             "@S      offtime[2]   = 0 * 10 ms\n"
                             "@S      offtime[3]   = 0 * 10 ms\n"
                             "@S TN_GEN = 0x{t0} :\n",
                             {{"p", Hex(&cadence)}, {"t0", Hex(&cadence.tone[0])}}),
                        0),
            0u);
  EXPECT_NE(lines.find("@S TN_GEN = 0x" + Hex(&cadence.tone[3]) + " :\n"), std::string::npos);
  // Five pairs: the cadence record and its four tones. Since the phases alternate, the cadence is
  // closed before the first tone opens; nested dumps would begin with "00".
  EXPECT_EQ(g_brackets, "0101010101") << "each segment is a dump of its own";
}

// The time is printed as text in local time. The expected text is made at run time with ctime_r,
// so the test holds in whatever time zone it runs.
TEST_F(Dumps, FileStatusTimes) {
  DX_STAT st{};
  st.st_size = 4096;
  // One non-leap year of seconds, 31536000, which is the start of 1971 in UTC.
  st.st_mtime_s = 86400 * 365;
  dumpSTAT(w, &st);
  std::time_t t = 86400 * 365;
  char expected[64];
  ctime_r(&t, expected);
  std::string lines = Take();
  EXPECT_NE(lines.find("@S      st_size     = 4096\n"), std::string::npos);
  // ctime_r ends its text with a line end, so the expected string needs none. The next check finds
  // a dump that adds a second one.
  EXPECT_NE(lines.find("@S      st_mtime    = " + std::string(expected)), std::string::npos) << lines;
  EXPECT_EQ(lines.find("\n\n"), std::string::npos) << "one line end after each time";
}

// In this table every field of an entry is printed, whether or not its type uses it. A field left
// at 0 shows the name that 0 has, such as DFC_EOP or DF_MH, or "Unknown Value 0x0" where it has
// none, as for width and resolution.
TEST_F(Dumps, FaxTransferTable) {
  char page[8];
  DF_IOTT table[2] = {};
  // IO_CONT leads the walk on to the next array element; the IO_EOT entry after it ends the walk.
  table[0].io_type = IO_MEM | IO_CONT;
  table[0].io_bufferp = page;
  table[0].io_length = 8;
  table[0].io_datatype = DF_RAW;
  table[0].io_width = DF_WID1728;
  table[0].io_resln = DF_RESHI;
  table[0].io_phdcont = DFC_MPS;
  table[1].io_type = IO_DEV | IO_EOT;
  table[1].io_fhandle = 9;
  // A data type without a name, so the second entry also covers the unknown text.
  table[1].io_datatype = 7;
  dumpDF_IOTT(w, table);
  EXPECT_EQ(Take(), Fill("@S DF_IOTT = 0x{t} :\n"
                         "@S      IOTT entry #0\n"
                         "@S      io_offset     = 0\n"
                         "@S      io_length     = 8\n"
                         "@S      io_bufferp    = 0x{page}\n"
                         "@S      io_type       = 9 [IO_MEM | IO_CONT]\n"
                         "@S      io_datatype   = 1 [DF_RAW]\n"
                         "@S      io_datap      = 0x0000000000000000\n"
                         "@S      io_fhandle    = 0\n"
                         "@S      io_phdcont    = 2 [DFC_MPS]\n"
                         "@S      io_width      = 1728 [DF_WID1728]\n"
                         "@S      io_resln      = 196 [DF_RESHI]\n"
                         "@S      io_coding     = 0 [DF_MH]\n"
                         "@S      IOTT entry #1\n"
                         "@S      io_offset     = 0\n"
                         "@S      io_length     = 0\n"
                         "@S      io_bufferp    = 0x0000000000000000\n"
                         "@S      io_type       = 4 [IO_DEV | IO_EOT]\n"
                         "@S      io_datatype   = 7 [Unknown Value 0x7]\n"
                         "@S      io_datap      = 0x0000000000000000\n"
                         "@S      io_fhandle    = 9\n"
                         "@S      io_phdcont    = 0 [DFC_EOP]\n"
                         "@S      io_width      = 0 [Unknown Value 0x0]\n"
                         "@S      io_resln      = 0 [Unknown Value 0x0]\n"
                         "@S      io_coding     = 0 [DF_MH]\n",
                         {{"t", Hex(table)}, {"page", Hex(page)}}));
}

// These two records have formats of their own. A readable call-logging record starts with
// "CL_EVENTDATA ptr", and a readable error record has no header line at all.
TEST_F(Dumps, CallLoggingAndDeviceErrorRecords) {
  // The first and last message flags together are 0x9. Each flag set adds a blank and its name
  // after the number.
  CL_EVENTDATA event{1234, ECL_FIRST_MESSAGE | ECL_LAST_MESSAGE};
  dumpCL_EVENTDATA(w, &event);
  char address[32];
  std::snprintf(address, sizeof address, "%lx", reinterpret_cast<unsigned long>(&event));
  EXPECT_EQ(Take(), "@S CL_EVENTDATA ptr = 0x" + std::string(address) +
                        "\n@S Event time = 1234\n@S iResult\t = 0x9 ECL_FIRST_MESSAGE ECL_LAST_MESSAGE\n");
  // Without flags the line ends directly after the number, with no trailing blank.
  event.iResult = 0;
  dumpCL_EVENTDATA(w, &event);
  EXPECT_NE(Take().find("@S iResult\t = 0x0\n"), std::string::npos);

  DEV_ERRINFO info{0x10, 0x2, {}};
  // Fills the message to its last byte, leaving no terminator. The dump has to limit the text
  // itself and shows 79 characters.
  std::memset(info.ErrMsg, 'e', sizeof info.ErrMsg);
  dumpDevErrInfo(w, &info);
  EXPECT_EQ(Take(), "@S      ErrValue\t\t= 0x10\n@S      SubErrValue\t= 0x2\n@S      ErrMsg\t\t= " +
                        std::string(79, 'e') + "\n");
  EXPECT_EQ(info.ErrMsg[79], 'e') << "the caller's record is left as it was";
  // A null pointer gets its own wording here, not the BadPtr line of an unreadable address.
  dumpDevErrInfo(w, nullptr);
  EXPECT_EQ(Take(), "@S pErrInfo pointer = NULL\n");
}

// Name lists do not depend on the log flags and do not call the bracket hook, unlike the structure
// dumps in NothingWithStructureDumpsOff.
TEST_F(Dumps, NameListsAreWrittenWithDumpsOff) {
  SetDialogicAPILog(0);
  char a[] = "DM3", b[] = "ModelNumber";
  // Built from the tail so that the first node can point to the second. Each node prints its name
  // and its next pointer, and the null pointer that ends the list is printed too, as sixteen
  // zeros.
  NCM_NAME_NODE second{b, nullptr};
  NCM_NAME_NODE first{a, &second};
  dumpNcmString(w, &first);
  EXPECT_EQ(Take(), Fill("@S NcmString=0x{f}\n"
                         "@S     name=\"DM3\"\n"
                         "@S     next=0x{s}\n"
                         "@S     name=\"ModelNumber\"\n"
                         "@S     next=0x0000000000000000\n",
                         {{"f", Hex(&first)}, {"s", Hex(&second)}}));
  EXPECT_EQ(g_brackets, "");
}

}  // namespace

namespace {

using vapitest::Fill;
using vapitest::Hex;
using vapitest::Take;

// The same check as for the voice records, for the other libraries' structures. Bracket calls are
// not compared here.
TEST_F(Dumps, CallControlConferenceAndFaxRecordsAtAPageWithoutAccess) {
  const void* page = vapitest::NoAccessPage();
  struct Case {
    std::function<void()> dump;
    // The whole line is given for each case because the labels follow no single pattern: GC_IE_BLK
    // has no blank before the equals sign, and CNF_ERROR_INFO is labelled ErrorInfoPtr.
    const char* line;
  } cases[] = {
      {[&] { dumpCC_PARM(w, static_cast<const int32_t*>(page)); }, "@S CC_PARM = 0x{p} : BadPtr\n"},
      {[&] { dumpMAKECALL_BLK(w, static_cast<const MAKECALL_BLK*>(page)); }, "@S MAKECALL_BLK = 0x{p} : BadPtr\n"},
      {[&] { dumpL2_BLK(w, static_cast<const L2_BLK*>(page)); }, "@S L2_BLK = 0x{p} : BadPtr\n"},
      {[&] { dumpNONCRN_BLK(w, static_cast<const NONCRN_BLK*>(page)); }, "@S NONCRN_BLK = 0x{p} : BadPtr\n"},
      {[&] { dumpTERM_BLK(w, static_cast<const TERM_BLK*>(page)); }, "@S TERM_BLK = 0x{p} : BadPtr\n"},
      {[&] { dumpGC_IE_BLK(w, static_cast<const GC_IE_BLK*>(page)); }, "@S GC_IE_BLK= 0x{p} : BadPtr\n"},
      {[&] { dumpGC_PARM_BLKP(w, static_cast<const GC_PARM_BLK*>(page)); }, "@S GC_PARM_BLKP = 0x{p} : BadPtr\n"},
      {[&] { dumpGC_MAKECALL_BLK(w, static_cast<const GC_MAKECALL_BLK*>(page)); },
       "@S GC_MAKECALL_BLK = 0x{p} : BadPtr\n"},
      {[&] { dumpMS_CDT(w, static_cast<const MS_CDT*>(page)); }, "@S MS_CDT = 0x{p} : BadPtr\n"},
      {[&] { dumpCnfPtyInfo(w, static_cast<const CNF_PARTY_INFO*>(page)); }, "@S CnfPtyInfo = 0x{p} : BadPtr\n"},
      {[&] { dumpCnfErrorInfo(w, static_cast<const CNF_ERROR_INFO*>(page)); }, "@S ErrorInfoPtr = 0x{p} : BadPtr\n"},
      {[&] { dumpGFQRECORD(w, static_cast<const GFQRECORD*>(page)); }, "@S GFQRECORD = 0x{p} : BadPtr\n"},
      {[&] { dumpGRT_EVENT(w, static_cast<const GRT_EVENT*>(page)); }, "@S GRT_EVENT = 0x{p} : BadPtr\n"},
  };
  for (const Case& c : cases) {
    c.dump();
    EXPECT_EQ(Take(), Fill(c.line, {{"p", Hex(page)}}));
  }
}

// The checks of g_brackets at the end cover the first three dumps together, so the string is not
// cleared in between.
TEST_F(Dumps, CallControlRecords) {
  MAKECALL_BLK call{};
  call.isdn.BC_xfer_cap = 16;
  // Decimal 13 has no name here; the unknown text repeats it in hexadecimal as 0xd.
  call.isdn.usr_rate = 13;
  std::strcpy(call.isdn.origination_phone_number, "5551234");
  call.isdn.completion_point = -2;
  dumpMAKECALL_BLK(w, &call);
  std::string lines = Take();
  for (const char* line : {"@S      isdn.BC_xfer_cap                    = 16[BEAR_CAP_3DOT1K_AUDIO]\n",
                           "@S      isdn.usr_rate                       = 13[Unknown Value 0xd]\n",
                           "@S      isdn.origination_phone_number   = 5551234\n",
                           "@S      isdn.completion_point               = -2\n"})
    EXPECT_NE(lines.find(line), std::string::npos) << line << lines;

  L2_BLK frame{};
  frame.sapi = 0;
  frame.ces = 1;
  // More than the 50 bytes the dump shows. It reports both sizes and then prints the first 50
  // bytes.
  frame.length = 60;
  for (int i = 0; i < 60; ++i) frame.data[i] = static_cast<uint8_t>(i);
  dumpL2_BLK(w, &frame);
  std::string bytes;
  // Bytes are written as an x and their hexadecimal value without a leading zero: 0 gives x0, 10
  // gives xa, and the last one, 49, gives x31.
  for (int i = 0; i < 50; ++i) bytes += "x" + (std::stringstream() << std::hex << i).str();
  EXPECT_EQ(Take(), Fill("@S L2_BLK pointer = 0x{p}\n"
                         "@S L2 sapi = 0, ces = 1\n"
                         "@S L2 data size=60, truncating to 50 for logging\n"
                         "@S L2 size=50, data=[{bytes}]\n",
                         {{"p", Hex(&frame)}, {"bytes", bytes}}));

  // The first two bytes are the size, 3 with the low byte first, and the element's data starts
  // after them. The three bytes a, b and c are printed and the zeros behind them are not.
  unsigned char ie[8] = {3, 0, 0xa, 0xb, 0xc};
  GC_IE_BLK block{nullptr, reinterpret_cast<IE_BLK*>(ie)};
  dumpGC_IE_BLK(w, &block);
  EXPECT_EQ(Take(), Fill("@S GC_IE_BLK pointer = 0x{p}\n@S IE size=3, data=[xaxbxc]\n", {{"p", Hex(&block)}}));
  // The first pair comes from the MAKECALL_BLK dump, which closes with 1. The other two pass on
  // the hook's answer, 0, so each leaves "00".
  EXPECT_EQ(g_brackets, "010000") << "the frame and element dumps close with the opening call's answer";

  // The outer pointer is valid and the inner one is null. The dump follows the outer pointer and
  // reports the inner value, under the label of the single-pointer dump.
  GC_PARM_BLK* none = nullptr;
  dumpGC_PARM_BLKPP(w, &none);
  EXPECT_EQ(Take(), "@S GC_PARM_BLKP = 0x0000000000000000 : BadPtr\n");
}

TEST_F(Dumps, ConferenceRecords) {
  // One record goes through both dumps. They differ in how they show the third field, 8: as a
  // named attribute, or as a plain number called chan_lts.
  MS_CDT member{4, MSPN_TS, MSPA_COACH};
  dumpMS_CDT(w, &member);
  dumpMS_CDTLts(w, &member);
  EXPECT_EQ(Take(), Fill("@S MS_CDT = 0x{p} :\n"
                         "@S      chan_num     = 4\n"
                         "@S      chan_sel     = 16[MSPN_TS]\n"
                         "@S      chan_attr     = 8[MSPA_COACH]\n"
                         "@S MS_CDT = 0x{p} :\n"
                         "@S      chan_num     = 4\n"
                         "@S      chan_sel     = 16[MSPN_TS]\n"
                         "@S      chan_lts      = 8\n",
                         {{"p", Hex(&member)}}));
  int parties[] = {5, 6};
  // The count of 2 limits the walk over the handles, so it must match the array. A handle and a
  // name line come out for each party; the name is looked up, and the test setup gives the same
  // one for both handles.
  CNF_PARTY_INFO info{1, 2, parties};
  dumpCnfPtyInfo(w, &info);
  EXPECT_EQ(Take(), "@S      PtyCount\t\t= 2\n"
                    "@S      PtyHandle\t\t= 5\n@S      PtyName\t\t\t= dxxxB1C1\n"
                    "@S      PtyHandle\t\t= 6\n@S      PtyName\t\t\t= dxxxB1C1\n");
  dumpCnfPtyInfo(w, nullptr);
  EXPECT_EQ(Take(), "@S CnfPtyInfo pointer = NULL\n");
}

// Checks the fax queue record first on its own and then as the data of a board event.
TEST_F(Dumps, FaxQueueRecordAndBoardEvents) {
  GFQRECORD record{};
  record.list_type = 2;
  // Just two bits are set, but clear bits have words too, such as "unprinted" or "on host". That
  // is why the expected line lists so many states.
  record.record_control = 0x1 | 0x40;
  // The top bit is set to show that the time is printed as an unsigned hexadecimal number.
  record.time = 0x80000000u;
  record.rate = -1;
  // The length decides how much of nsf_field is printed. Three bytes AB, 00, 00 give "ab0000",
  // with two digits per byte.
  record.nsf_length = 3;
  record.nsf_field[0] = 0xAB;
  // A strength without a description leaves the text after the colon empty, whereas the unknown
  // operation below gets an explicit remark.
  record.signal_strength = 7000;
  record.operation = 99;
  std::strcpy(record.phone_no, "5551234");
  dumpGFQRECORD(w, &record);
  std::string lines = Take();
  for (const char* line :
       {"@S      list_type = GFQRECV_LIST\n",
        "@S      record_control = 0x41 : busy | transaction | on host | post | no resubmit | viewed | unrouted | recv "
        "undeleted | log undeleted | unannounced | unprinted | unforwarded | autoroute not attempted\n",
        "@S      time = 0x80000000 seconds since Jan. 1, 1970\n", "@S      rate = GFQMAX_RATE\n",
        "@S      nsf_field = ab0000\n", "@S      signal_strength = 7000 : \n",
        "@S      operation = 99 : [UNRECOGNIZED VALUE]\n", "@S      phone_no = 5551234\n",
        "@S      security = 0 :None\n"})
    EXPECT_NE(lines.find(line), std::string::npos) << line << lines;
  EXPECT_EQ(lines.rfind(Fill("@S GFQRECORD = 0x{p} :\n@S      prev = 0l\n", {{"p", Hex(&record)}}), 0), 0u) << lines;

  // Large enough for the event size of 516 used below. The record is copied to its start, and the
  // event points at this copy, not at record.
  std::vector<char> data(516);
  std::memcpy(data.data(), &record, sizeof record);
  // Declares 100 bytes although the buffer holds more. The dump goes by num_bytes, so it writes
  // the remark and leaves the data alone.
  GRT_EVENT event{GRT_CALL_TERM, 3, 100, data.data()};
  dumpGRT_EVENT(w, &event);
  EXPECT_EQ(Take(), Fill("@S GRT_EVENT = 0x{p} :\n"
                         "@S      chan       = 3\n"
                         "@S      num_bytes  = 100\n"
                         "@S      event_type = GRT_CALL_TERM\n"
                         "@S          [pdata does not contain enough data for a GFQRECORD structure]:\n",
                         {{"p", Hex(&event)}}));
  // The declared size now suffices, and the nested record dump follows its announcement line.
  event.num_bytes = 516;
  dumpGRT_EVENT(w, &event);
  EXPECT_NE(Take().find("@S          dumping GFQRECORD:\n@S GFQRECORD = 0x"), std::string::npos);
  // Drops the brackets of the earlier dumps so that the last check sees those of the type 0 event
  // alone.
  g_brackets.clear();
  GRT_EVENT none{0, 3, 0, nullptr};
  dumpGRT_EVENT(w, &none);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(g_brackets, "0") << "an event of type 0 opens and never closes";
}

}  // namespace
