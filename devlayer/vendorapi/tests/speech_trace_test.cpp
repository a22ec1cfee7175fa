// The lines one call of each speech family writes under each trace switch:
// result lines (0x01), entry lines (0x02) and structure dumps (0x04), with
// out-values read before the call on the entry line and after it on the
// result line; and the SpeechWorks texts and dumps.
#include <cstring>
#include <functional>

#include "vendorapi/speechworks.h"
#include "vendorapi/texts.h"
#include "vendorapi_support.h"
#include "wrapper_headers.inc"

namespace {

using vapitest::Fill;
using vapitest::Hex;
using vapitest::Take;

// Values the calls pass; the fake's actions write the out-values.
struct Values {
  // The second word is zero, so on a little-endian machine a four-byte and an eight-byte read both
  // give 0x1234. The array's address also stands in for opaque objects, such as the speech
  // instance and the dialog module.
  uint32_t handle[2] = {0x1234, 0};
  uint32_t total = 0;
  char buffer[16] = "";
  int count = 0;
  int32_t vmCount = 0;
  SWIrecGrammarData grammar{};
  SWIAudioSamples samples{};
  // The -1 values are what the entry line has to show for beginSample and endSample; the action
  // then writes 80 and 4000, which the result line has to show.
  int state = 0, begin = -1, end = -1;
  DS_SP_WORD word{"cat", nullptr, nullptr, nullptr};
  // The trace shows this buffer as the number of its first byte, not as text: '8' is 56, hence
  // *buffer=56.
  unsigned char version[8] = "8.0";
  int failure = 0;
  ALThwData hw{sizeof(ALThwData), nullptr, nullptr, nullptr, 7, 2, 3};
  ALThwEventInfo info{nullptr, nullptr};
  uint32_t digit = '1';
  char grammarId[8] = "digits";
  char resName[8] = "names";
  char category[8] = "people";
  char paramName[8] = "beep";
  uint32_t paramValue = 0xBEEF;
  NuanceStatus status = 5;
};

// Shared by the cases, the actions and the test body. The table stores an address inside it as a
// result, so it has to stay one object that is refilled in place.
Values g_v;

// Reads argument i, counted from 0, as a pointer to T. The fake hands over arguments as plain
// 64-bit words, so nothing checks the type: T has to match what the parameter points to, and the
// argument must not be null where an action writes through it.
template <class T>
T* At(const uint64_t* args, int i) {
  return reinterpret_cast<T*>(args[i]);
}

// One wrapper call with the text expected under each of the three switches. An empty text means
// that nothing at all may be written.
struct FlagCase {
  // Used only in the test's name; two families occur twice in the table.
  const char* family;
  const char* member;
  // Writes the out-values while the faked call runs, between the entry line and the result line.
  // Null when the call has none to write.
  VFAKE_ACTION action;
  int64_t result;
  // Run inside the test body, so it reads g_v after the refill and not when the table is built.
  std::function<void()> call;
  const char* resultLines;  // flag 0x01
  const char* entryLines;   // flag 0x02
  const char* dumpLines;    // flag 0x04
};

// The prefixes are @O for an entry line, @D for a result, @X for a failed result and @S for a
// dump. A negative result repeats its @X line in all three texts: SWIepWrite returns -7 and has it
// everywhere, while SWIrecGrammarActivate returns 17 and has a plain @D line. DS_SP_getTraceFlag
// returns 0x80000001, which is printed unsigned as 2147483649 yet counts as negative, its top bit
// of 32 being set. Names in braces are addresses filled in at run time.
const FlagCase kCases[] = {
    {"LHTts", "TtsGetG2PDictTotal", [](const uint64_t* a, int) { *At<uint32_t>(a, 1) = 7; }, 0,
     [] { VAPI_WRAPPER(TtsGetG2PDictTotal)(reinterpret_cast<HTTSINSTANCE>(g_v.handle), &g_v.total); },
     "@D TtsGetG2PDictTotal(0x{handle}, 0x{total})=0, *hTtsInst=0x1234, *pu32Total=7\n",
     "@O TtsGetG2PDictTotal(0x{handle}, 0x{total}), *hTtsInst=0x1234, *pu32Total=0 ON ENTRY\n", ""},
    {"Nuance", "RecResultString", [](const uint64_t* a, int) { std::strcpy(At<char>(a, 2), "hello"); }, 0,
     [] { VAPI_WRAPPER(RecResultString)(nullptr, 0, g_v.buffer, sizeof g_v.buffer); },
     "@D RecResultString(0x0000000000000000, 0, 0x{buffer}, 16)=0, *buffer=\"hello\"\n",
     "@O RecResultString(0x0000000000000000, 0, 0x{buffer}, 16), *buffer=\"\" ON ENTRY\n", ""},
    {"Nuance", "NewDispatcherNIA", [](const uint64_t* a, int) { *At<NuanceStatus>(a, 1) = 0; },
     int64_t(reinterpret_cast<uintptr_t>(&g_v.handle)),
     [] { VAPI_WRAPPER(NewDispatcherNIA)(nullptr, &g_v.status); },
     "@D NewDispatcherNIA(0x0000000000000000, 0x0)=0x{handle}\n",
     "@O NewDispatcherNIA(0x0000000000000000, 0x5) ON ENTRY\n", ""},
    {"Jni", "JNI_GetCreatedJavaVMs", [](const uint64_t* a, int) { *At<int32_t>(a, 2) = 1; }, 0,
     [] { VAPI_WRAPPER(JNI_GetCreatedJavaVMs)(nullptr, 16, &g_v.vmCount); },
     "@D JNI_GetCreatedJavaVMs(0x0000000000000000, 0x10, 0x{vmCount})=0, *plNumJVMs=1\n",
     "@O JNI_GetCreatedJavaVMs(0x0000000000000000, 0x10, 0x{vmCount}), *plNumJVMs=0 ON ENTRY\n", ""},
    {"OsrRec", "SWIrecGrammarActivate", nullptr, 17,
     [] { VAPI_WRAPPER(SWIrecGrammarActivate)(nullptr, &g_v.grammar, 7, g_v.grammarId); },
     "@D SWIrecGrammarActivate(0x0000000000000000, 0x{grammar}, 7, 0x{digits})=17, *grammarID=\"digits\"\n",
     "@O SWIrecGrammarActivate(0x0000000000000000, 0x{grammar}, 7, 0x{digits}), *grammarID=\"digits\" ON ENTRY\n",
     ""},
    {"OsrEp", "SWIepWrite",
     [](const uint64_t* a, int) {
       *At<int>(a, 2) = SWIep_BEGIN_SPEECH;
       *At<int>(a, 3) = 80;
       *At<int>(a, 4) = 4000;
     },
     -7, [] { VAPI_WRAPPER(SWIepWrite)(nullptr, &g_v.samples, &g_v.state, &g_v.begin, &g_v.end); },
     "@X SWIepWrite(0x0000000000000000, 0x{samples}, 0x{state}, 0x{begin}, 0x{end})=-7, *beginSample=80, "
     "*endSample=4000\n",
     "@O SWIepWrite(0x0000000000000000, 0x{samples}, 0x{state}, 0x{begin}, 0x{end}), *beginSample=-1, "
     "*endSample=-1 ON ENTRY\n"
     "@X SWIepWrite(0x0000000000000000, 0x{samples}, 0x{state}, 0x{begin}, 0x{end})=-7, *beginSample=80, "
     "*endSample=4000\n",
     "@X SWIepWrite(0x0000000000000000, 0x{samples}, 0x{state}, 0x{begin}, 0x{end})=-7, *beginSample=80, "
     "*endSample=4000\n"},
    {"SpRec", "DS_SP_learnWord", nullptr, 0,
     [] { VAPI_WRAPPER(DS_SP_learnWord)(3, g_v.resName, g_v.category, &g_v.word, 2); },
     "@D DS_SP_learnWord(3, 0x{names}, 0x{people}, 0x{word}, 2[True])=0, *szLangResName=\"names\", "
     "*szCategoryName=\"people\"\n",
     "@O DS_SP_learnWord(3, 0x{names}, 0x{people}, 0x{word}, 2[True]), *szLangResName=\"names\", "
     "*szCategoryName=\"people\" ON ENTRY\n",
     ""},
    {"SpRec", "DS_SP_getTraceFlag", nullptr, 0x80000001, [] { VAPI_WRAPPER(DS_SP_getTraceFlag)(); },
     "@X DS_SP_getTraceFlag()=2147483649\n", "@O DS_SP_getTraceFlag() ON ENTRY\n@X DS_SP_getTraceFlag()=2147483649\n",
     "@X DS_SP_getTraceFlag()=2147483649\n"},
    {"SpVad", "DS_VADQ_getVersion", nullptr, 0,
     [] { VAPI_WRAPPER(DS_VADQ_getVersion)(g_v.version, 0x20); },
     "@D DS_VADQ_getVersion(0x{version}, 0x20)=0, *buffer=56\n",
     "@O DS_VADQ_getVersion(0x{version}, 0x20), *buffer=56 ON ENTRY\n", ""},
    {"AltDm", "ALTdmGetFailureDetails", [](const uint64_t* a, int) { *At<int>(a, 1) = 5; }, 0,
     [] { VAPI_WRAPPER(ALTdmGetFailureDetails)(reinterpret_cast<ALTdmDialogModule*>(g_v.handle), &g_v.failure); },
     "@D ALTdmGetFailureDetails(0x{handle}, 0x{failure})=0[ALTdm_FUNC_RESULT_SUCCESS], "
     "*failure_type=ALTdm_FAILURE_NAME_SAYLAST_FAILED\n",
     "@O ALTdmGetFailureDetails(0x{handle}, 0x{failure}), *failure_type=ALTdm_FAILURE_NONE ON ENTRY\n",
     "@S ALTdmDialogModule = 0x{handle} :\n"},
    {"AltCc", "ALThwDLGCEventNotify", nullptr, 0,
     [] { VAPI_WRAPPER(ALThwDLGCEventNotify)(&g_v.hw, ALThw_DLGC_DTMF, &g_v.digit); },
     "@D ALThwDLGCEventNotify(0x{hw}, 0[ALThw_DLGC_DTMF], 0x{digit})=0[ALThw_RESULT_SUCCESS], *peventdata=0x31\n",
     "@O ALThwDLGCEventNotify(0x{hw}, 0[ALThw_DLGC_DTMF], 0x{digit}), *peventdata=0x31 ON ENTRY\n",
     "@S ALThwData = 0x{hw} :\n"
     "@S      size        = 48\n"
     "@S      cc          = 0x0000000000000000\n"
     "@S      prompt      = 0x0000000000000000\n"
     "@S      record      = 0x0000000000000000\n"
     "@S      dev         = 7\n"
     "@S      ixslot      = 2\n"
     "@S      vxslot      = 3\n"},
    {"AltPrompt", "ALThwPromptSetCallback", nullptr, 0,
     [] { VAPI_WRAPPER(ALThwPromptSetCallback)(&g_v.hw, &g_v.info); },
     "@D ALThwPromptSetCallback(0x{hw}, 0x{info})=0[ALThw_RESULT_SUCCESS]\n",
     "@O ALThwPromptSetCallback(0x{hw}, 0x{info}) ON ENTRY\n",
     "@S ALThwData = 0x{hw} :\n"
     "@S      size        = 48\n"
     "@S      cc          = 0x0000000000000000\n"
     "@S      prompt      = 0x0000000000000000\n"
     "@S      record      = 0x0000000000000000\n"
     "@S      dev         = 7\n"
     "@S      ixslot      = 2\n"
     "@S      vxslot      = 3\n"
     "@S ALThwEventInfo = 0x{info} :\n"
     "@S      callback      = 0x0000000000000000\n"
     "@S      puserdata      = 0x{hw}\n"},
    {"AltRecord", "ALThwRecordGetParam", [](const uint64_t* a, int) { *At<uint32_t>(a, 2) = 0xCAFE; }, -3,
     [] { VAPI_WRAPPER(ALThwRecordGetParam)(&g_v.hw, g_v.paramName, &g_v.paramValue); },
     "@X ALThwRecordGetParam(0x{hw}, 0x{beep}, 0x{param})=-3[ALThw_ERROR_BUSY], *type=beep, *value=0xcafe\n",
     "@O ALThwRecordGetParam(0x{hw}, 0x{beep}, 0x{param}), *type=beep, *value=0xbeef ON ENTRY\n"
     "@X ALThwRecordGetParam(0x{hw}, 0x{beep}, 0x{param})=-3[ALThw_ERROR_BUSY], *type=beep, *value=0xcafe\n",
     "@X ALThwRecordGetParam(0x{hw}, 0x{beep}, 0x{param})=-3[ALThw_ERROR_BUSY], *type=beep, *value=0xcafe\n"
     "@S ALThwData = 0x{hw} :\n"
     "@S      size        = 48\n"
     "@S      cc          = 0x0000000000000000\n"
     "@S      prompt      = 0x0000000000000000\n"
     "@S      record      = 0x0000000000000000\n"
     "@S      dev         = 7\n"
     "@S      ixslot      = 2\n"
     "@S      vxslot      = 3\n"},
};

// The parameter is a pair of a pointer into kCases and one switch, so a case and a switch fail or
// pass as a test of their own.
class SpeechLines : public vapitest::VendorTest,
                    public ::testing::WithParamInterface<std::tuple<const FlagCase*, int>> {};

// A negative result is written with result lines off too (the default
// log-errors predicate); nothing else crosses the switches.
TEST_P(SpeechLines, OneCallUnderOneSwitch) {
  const auto [c, flag] = GetParam();
  // Undoes what earlier actions wrote: without it a second run of TtsGetG2PDictTotal would show 7
  // instead of 0 on its entry line. Assigning in place keeps the addresses that the table refers
  // to.
  g_v = Values{};
  // Set after the refill, which clears it. The ALThwEventInfo dump expects this address, {hw}, as
  // its puserdata.
  g_v.info.puserdata = &g_v.hw;
  // Both the action and the result are filed under the member's name, so that name must be exactly
  // the one the wrapper calls.
  if (c->action) vfake_set_action(c->member, c->action);
  vfake_set_result(c->member, c->result);
  SetDialogicAPILog(flag);
  c->call();
  // Switched off before the text is taken, so that only the one call can have written to it.
  SetDialogicAPILog(0);
  // A switch other than the first two falls through to the dump text, so a fourth one added below
  // needs its own field and branch here.
  const char* expected = flag == LOG_EXIT ? c->resultLines : flag == LOG_ONENTRY ? c->entryLines : c->dumpLines;
  // The whole text is compared, so an extra line fails as surely as a missing one. Some names
  // differ from the fields they stand for: {param} is paramValue, {digits} is grammarId, {names}
  // is resName, {people} is category and {beep} is paramName. A new name in the table needs an
  // entry here.
  EXPECT_EQ(Take(), Fill(expected, {{"handle", Hex(g_v.handle)},
                                    {"total", Hex(&g_v.total)},
                                    {"buffer", Hex(g_v.buffer)},
                                    {"vmCount", Hex(&g_v.vmCount)},
                                    {"grammar", Hex(&g_v.grammar)},
                                    {"samples", Hex(&g_v.samples)},
                                    {"state", Hex(&g_v.state)},
                                    {"begin", Hex(&g_v.begin)},
                                    {"end", Hex(&g_v.end)},
                                    {"word", Hex(&g_v.word)},
                                    {"version", Hex(g_v.version)},
                                    {"failure", Hex(&g_v.failure)},
                                    {"hw", Hex(&g_v.hw)},
                                    {"info", Hex(&g_v.info)},
                                    {"digit", Hex(&g_v.digit)},
                                    {"param", Hex(&g_v.paramValue)},
                                    {"digits", Hex(g_v.grammarId)},
                                    {"names", Hex(g_v.resName)},
                                    {"people", Hex(g_v.category)},
                                    {"beep", Hex(g_v.paramName)}}));
}

// Hands out pointers rather than copies; they stay valid because kCases lives as long as the
// program. Being defined above, the table is also initialised before the suite is set up.
std::vector<const FlagCase*> AllCases() {
  std::vector<const FlagCase*> cases;
  for (const FlagCase& c : kCases) cases.push_back(&c);
  return cases;
}

// Combine pairs each case with each of the three switches, so a new row in kCases adds three tests
// without further changes.
INSTANTIATE_TEST_SUITE_P(EveryFamily, SpeechLines,
                         ::testing::Combine(::testing::ValuesIn(AllCases()),
                                            ::testing::Values(LOG_EXIT, LOG_ONENTRY, LOG_STRUCTS)),
                         [](const auto& info) {
                           const FlagCase* c = std::get<0>(info.param);
                           // GoogleTest needs names that are unique within the suite and free of
                           // punctuation. The family alone would repeat, so the member and the
                           // switch's number are added, as in Nuance_RecResultString_1 for
                           // LOG_EXIT.
                           return std::string(c->family) + "_" + c->member + "_" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
