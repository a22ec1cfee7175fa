// The SpeechWorks enumeration texts, out-value printers and structure dumps.
#include <sys/mman.h>

#include <cstring>
#include <functional>

#include "speech/altdm.h"
#include "vendorapi/speechworks.h"
#include "vendorapi_support.h"

namespace {

using vapitest::Fill;
using vapitest::Hex;
using vapitest::Take;

// Pairs the functions with values they name and, for several, the first value outside their range:
// 4 is the last result ALTdmFuncResultToStr names here and 5 is not recognised. That function has
// its own fallback text, "[Unrecognized value]"; the others tested with an unknown value give
// "[Unrecognized]".
TEST(SpeechWorksTexts, NamesAndTheUnrecognised) {
  struct Case {
    const char* (*text)(int);
    int value;
    const char* name;
  } cases[] = {
      {ALTdmFuncResultToStr, -2, "ALTdm_FUNC_RESULT_FATAL_ERROR"},
      {ALTdmFuncResultToStr, 4, "ALTdm_FUNC_RESULT_VERSION_MISMATCH"},
      {ALTdmFuncResultToStr, 5, "[Unrecognized value]"},
      {ALTdmExecuteResultToStr, -3, "ALTdm_EXECUTE_RESULT_THREAD_EXCEPTION"},
      {ALTdmExecuteResultToStr, 8, "ALTdm_EXECUTE_RESULT_ALREADY_EXECUTING"},
      {ALTdmExecuteResultToStr, 9, "[Unrecognized]"},
      {ALTdmParseCallbackResultToStr, 3, "ALTdm_PARSE_CALLBACK_ERROR"},
      {ALTdmParseCallbackResultToStr, -1, "[Unrecognized]"},
      {ALThwResultToStr, -8, "ALThw_ERROR_INVALID_PROMPT"},
      {ALThwResultToStr, 0, "ALThw_RESULT_SUCCESS"},
      {ALThwResultToStr, 1, "[Unrecognized]"},
      {ALTdmConfirmToStr, 2, "ALTdm_CONFIRM_IF_NECESSARY"},
      {ALTdmConfirmToStr, 4, "[Unrecognized]"},
      {ALTdmPromptTypeToStr, 351, "ALTdm_PROMPT_VARIABLE"},
      {ALTdmPromptTypeToStr, 0, "[Unrecognized]"},
      {ALTdmTrxResultToStr, 3, "ALTdm_TRXRESULT_CPFL"},
      {ALTdmFailureToStr, 8, "ALTdm_FAILURE_NAME_CAPTURE_NOT_ACTIVATED"},
      {ALTdmFailureToStr, 9, "[Unrecognized]"},
      {ALThwDlgcEventToStr, 1, "ALThw_DLGC_HANGUP"},
      {ALThwDlgcEventToStr, 2, "[Unrecognized]"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text(c.value), c.name) << c.value;
}

// Only 1 reads as TRUE here; 2 is FALSE, unlike an ordinary C truth test. A null pointer and an
// unreadable one have different texts.
TEST(SpeechWorksTexts, PointedTruthValuesAndFailureDetails) {
  // Reading through this pointer would end the process, so a printer has to find out that the
  // memory is unreadable before it takes the value.
  const int* unreadable = static_cast<const int*>(vapitest::NoAccessPage());
  int one = 1, two = 2, zero = 0, five = 5, nine = 9;
  struct Case {
    const char* (*print)(const int*, char*, std::size_t);
    const int* p;
    const char* text;
  } cases[] = {
      {BoolPtrToStr, &one, "TRUE"},
      {BoolPtrToStr, &two, "FALSE"},
      {BoolPtrToStr, &zero, "FALSE"},
      {BoolPtrToStr, nullptr, "NULL"},
      {BoolPtrToStr, unreadable, "BadPointer"},
      {ALTdmFailurePtrToStr, &five, "ALTdm_FAILURE_NAME_SAYLAST_FAILED"},
      {ALTdmFailurePtrToStr, &nine, "[Unrecognized]"},
      {ALTdmFailurePtrToStr, nullptr, "NULL"},
      {ALTdmFailurePtrToStr, unreadable, "BadPointer"},
  };
  for (const Case& c : cases) {
    // Large enough for the longest text in the table, 33 characters and the final zero, so nothing
    // is cut here.
    char buf[48];
    EXPECT_STREQ(c.print(c.p, buf, sizeof buf), c.text);
  }
  // Six bytes leave room for five characters and the final zero, which is just "ALTdm".
  char small[6];
  EXPECT_STREQ(ALTdmFailurePtrToStr(&five, small, sizeof small), "ALTdm") << "cut to the buffer";
}

// Holds the bracket phases in the order they came. It is at namespace scope because the callback
// captures nothing and could not reach a member of the fixture.
std::string g_brackets;

class SpeechWorksDumps : public vapitest::VendorTest {
 protected:
  void SetUp() override {
    VendorTest::SetUp();
    // The string outlives each test, so phases left by an earlier one would spoil the exact
    // comparisons.
    g_brackets.clear();
    // The opening call answers 7; the closing call is given it back.
    SetLogDumpBracket([](int phase) {
      g_brackets += std::to_string(phase);
      return 7;
    });
  }
  void TearDown() override {
    // The bracket is set outside the fixture object, so it is taken away here lest later tests go
    // on calling it.
    SetLogDumpBracket(nullptr);
    VendorTest::TearDown();
  }
  LOGWRITEF w = LogWriter();
};

// The other two switches are on, which shows that neither of them lets a dump or its bracket calls
// through. The module pointer is merely some readable address.
TEST_F(SpeechWorksDumps, NothingAndNoBracketWithDumpsOff) {
  ALThwData hw{};
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY);
  dumpALThwData(w, &hw);
  dumpALTdmDialogModule(w, reinterpret_cast<const ALTdmDialogModule*>(&hw));
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(g_brackets, "");
}

// Each object dump between its bracket calls: its header, or "BadPtr" when
// its first bytes cannot be read.
TEST_F(SpeechWorksDumps, ObjectsAreShownByAddress) {
  SetDialogicAPILog(LOG_STRUCTS);
  // Stands in for the objects that are shown by address alone; four readable bytes are enough for
  // those.
  int object = 0;
  const void* page = vapitest::NoAccessPage();
  struct Case {
    const char* name;
    std::function<void(const void*)> dump;
  } cases[] = {
      {"ALTdmDialogFactory", [&](const void* p) { dumpALTdmDialogFactory(w, static_cast<const ALTdmDialogFactory*>(p)); }},
      {"ALTdmDialogModule", [&](const void* p) { dumpALTdmDialogModule(w, static_cast<const ALTdmDialogModule*>(p)); }},
      {"ALTdmDialogSession", [&](const void* p) { dumpALTdmDialogSession(w, static_cast<const ALTdmDialogSession*>(p)); }},
      {"ALTdmDialogPrompt", [&](const void* p) { dumpALTdmDialogPrompt(w, static_cast<const ALTdmDialogPrompt*>(p)); }},
      {"ALTdmParseCallbackSysData",
       [&](const void* p) { dumpALTdmParseCallbackSysData(w, static_cast<const ALTdmParseCallbackSysData*>(p)); }},
      {"SWIsrResourceManager",
       [&](const void* p) { dumpSWIsrResourceManager(w, static_cast<const SWIsrResourceManager*>(p)); }},
      {"ALThwData", [&](const void* p) { dumpALThwData(w, static_cast<const ALThwData*>(p)); }},
      {"ALThwEventInfo", [&](const void* p) { dumpALThwEventInfo(w, static_cast<const ALThwEventInfo*>(p)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_brackets.clear();
    c.dump(page);
    EXPECT_EQ(Take(), Fill("@S {name} = 0x{p} : BadPtr\n", {{"name", c.name}, {"p", Hex(page)}}));
    // Phase 0 opens, the callback answers 7, and 7 is passed to the closing call. The pair is
    // expected even when the pointer is bad.
    EXPECT_EQ(g_brackets, "07");
    // Null is reported as BadPtr like any unreadable address, with no text of its own. This dump
    // adds its phases too, so the string is cleared again before the next check.
    c.dump(nullptr);
    EXPECT_EQ(Take(), Fill("@S {name} = 0x0000000000000000 : BadPtr\n", {{"name", c.name}}));
    // The two ALThw dumps print fields as well, which would read past the single int.
    if (std::strncmp(c.name, "ALThw", 5) == 0) continue;
    g_brackets.clear();
    c.dump(&object);
    EXPECT_EQ(Take(), Fill("@S {name} = 0x{p} :\n", {{"name", c.name}, {"p", Hex(&object)}}));
    EXPECT_EQ(g_brackets, "07");
  }
}

// A block whose first bytes can be read but whose last ones cannot.
TEST_F(SpeechWorksDumps, HardwareBlockEndingOnAPageWithoutAccess) {
  SetDialogicAPILog(LOG_STRUCTS);
  // Two pages of 4096 bytes, the second closed to access below; the offsets rely on that page
  // size.
  auto* pages = static_cast<char*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + 4096, 4096, PROT_NONE), 0);
  // The block starts at 4096 - 48 + 8 = 4056, so 40 of its 48 bytes can be read and the last 8 lie
  // on the closed page.
  auto* hw = reinterpret_cast<ALThwData*>(pages + 4096 - sizeof(ALThwData) + 8);
  hw->size = sizeof(ALThwData);
  dumpALThwData(w, hw);
  EXPECT_EQ(Take(), "@S ALThwData = 0x" + Hex(hw) + " : BadPtr\n");
  // Ends exactly at the page boundary, so reading one byte too many would fault. It overlaps the
  // earlier block, whose address now serves only as the value of cc; the dump prints that pointer
  // without following it.
  auto* whole = reinterpret_cast<ALThwData*>(pages + 4096 - sizeof(ALThwData));
  *whole = ALThwData{sizeof(ALThwData), hw, nullptr, pages, -1, 12, -3};
  dumpALThwData(w, whole);
  EXPECT_EQ(Take(), Fill("@S ALThwData = 0x{whole} :\n"
                         "@S      size        = 48\n"
                         "@S      cc          = 0x{hw}\n"
                         "@S      prompt      = 0x0000000000000000\n"
                         "@S      record      = 0x{pages}\n"
                         "@S      dev         = -1\n"
                         "@S      ixslot      = 12\n"
                         "@S      vxslot      = -3\n",
                         {{"whole", Hex(whole)}, {"hw", Hex(hw)}, {"pages", Hex(pages)}}));
  munmap(pages, 8192);
}

}  // namespace
