// Binding the speech engines' libraries: each family's missing library, its
// failure value and load rule (sought again on every call, or once for the
// SpeechWorks families), a missing function, the exception guard, the
// vendor's last error, the version check the engines stay out of, and the
// status pointer the factories refuse. Set-ups with another library path run
// as children of this program.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/error.h"
#include "test_support.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"
#include "vendorapi_support.h"
#include "wrapper_headers.inc"

namespace {

using vapitest::Count;
using vapitest::RunChild;
using vapitest::Take;
using vapitest::Value;

// One representative call of each family, its failure value and load rule.
struct EngineFamily {
  const char* name;
  std::vector<const char*> files;  // every file the family may load, first name first
  const char* member;              // the fake member the call reaches
  std::function<long()> call;
  long failure;
  bool retries;
  const char* loaderLine;  // the loader's not-found line
};

const std::vector<EngineFamily>& Families() {
  static const std::vector<EngineFamily> families = {
      {"LHTts", {"liblhstts.so"}, "TtsStop", [] { return long(VAPI_WRAPPER(TtsStop)(nullptr)); }, -1, true,
       "DialAPI: /lhstts.dll not found 126/126 : This DLL contains the functions for L&H RealSpeak resources"},
      {"Nuance", {"librcapi.so"}, "RecResultDelete",
       [] { return long(VAPI_WRAPPER(RecResultDelete)(nullptr)); }, 1, true,
       "DialAPI: /RCAPI.DLL not found 126/126 : This DLL contains the functions for Nuance resources"},
      {"Jni", {"libjvm.so", "libjavai.so"}, "JNI_GetCreatedJavaVMs",
       [] { return long(VAPI_WRAPPER(JNI_GetCreatedJavaVMs)(nullptr, 1, nullptr)); }, -1, true,
       "DialAPI:jvm.dll/javai.dll not found 126/126 : This DLL contains the functions for JNI resources"},
      {"OsrRec", {"libswirec.so"}, "SWIrecInit", [] { return long(VAPI_WRAPPER(SWIrecInit)(nullptr)); }, 0x1FFFF, true,
       "DialAPI: /SWIrec.DLL not found 126/126 : This DLL contains the functions for OSR recognizer resources"},
      {"OsrEp", {"libswiep.so"}, "SWIepInit", [] { return long(VAPI_WRAPPER(SWIepInit)()); }, 0x1FFFF, true,
       "DialAPI: /SWIep.DLL not found 126/126 : This DLL contains the functions for OSR endpointer resources"},
      {"SpRec", {"libdsspsa08r.so"}, "DS_SP_close", [] { return long(VAPI_WRAPPER(DS_SP_close)(7)); }, 1, true,
       "DialAPI: /DSSPSA08R.DLL not found 126/126 : This DLL contains the functions for SP resources"},
      {"SpVad", {"libdsvdq02r.so"}, "DS_VADQ_close", [] { return long(VAPI_WRAPPER(DS_VADQ_close)(7)); }, 1, true,
       "DialAPI: /DSVDQ02R.DLL not found 126/126 : This DLL contains the functions for SP_VADQ resources"},
      {"AltDm", {"libaltdm.so"}, "ALTdmFactoryDestroy",
       [] { return long(VAPI_WRAPPER(ALTdmFactoryDestroy)(nullptr)); }, 3, false,
       "DialAPI: /ALTdm.dll not found 126/126 : This DLL contains the functions for SpeechWorks SR"},
      {"AltCc", {"libaltcc.so"}, "ALThwCCCreate", [] { return long(VAPI_WRAPPER(ALThwCCCreate)(nullptr)); }, -2, false,
       "DialAPI: /ALTcc.dll not found 126/126 : This DLL contains the functions for SpeechWorks SR"},
      {"AltPrompt", {"libaltprompt.so"}, "ALThwPromptCreate",
       [] { return long(VAPI_WRAPPER(ALThwPromptCreate)(nullptr)); }, -2, false,
       "DialAPI: /ALTprompt.dll not found 126/126 : This DLL contains the functions for SpeechWorks SR"},
      {"AltRecord", {"libaltrecord.so"}, "ALThwRecordCreate",
       [] { return long(VAPI_WRAPPER(ALThwRecordCreate)(nullptr)); }, -2, false,
       "DialAPI: /ALTrecord.dll not found 126/126 : This DLL contains the functions for SpeechWorks SR"},
  };
  return families;
}

// A directory where every engine library name is a file the loader refuses.
std::string EngineRefusingDirectory() {
  std::string dir = velimtest::MakeTempDir("noengine");
  for (const EngineFamily& family : Families())
    for (const char* file : family.files) velimtest::WriteFile(dir + "/" + file, "");
  return dir;
}

// The fake of a family file: the Java machine's first name stands in for the
// fake of its second.
std::string FakeOf(const std::string& file) {
  return vapitest::EnvOr("VAPI_FAKES", "") + "/" + (file == "libjvm.so" ? "libjavai.so" : file);
}

void Install(const std::string& dir, const std::string& file) {
  const std::string path = dir + "/" + file;
  unlink(path.c_str());
  if (symlink(FakeOf(file).c_str(), path.c_str()) != 0) std::printf("install-failed=%s\n", file.c_str());
}

// Two calls of every family without its library, then the library is
// installed and the next call made. Each family's lines are taken apart.
TEST(Child, EngineLibrariesMissingThenInstalled) {
  VAPI_CHILD_ONLY();
  const std::string dir = vapitest::EnvOr("VAPI_VENDOR_DIR", "");
  for (const EngineFamily& family : Families()) {
    const std::string n = family.name;
    for (int i = 0; i < 2; ++i) {
      SetLastError(0);
      long r = family.call();
      std::printf("%s.result%d=%ld\n%s.error%d=%u\n", n.c_str(), i, r, n.c_str(), i, unsigned(GetLastError()));
    }
    std::printf("%s.missing=%s\n", n.c_str(), vapitest::TakeAsLine().c_str());
    for (const char* file : family.files) Install(dir, file);
    vfake_set_result(family.member, 12);
    std::printf("%s.installed=%ld\n", n.c_str(), family.call());
    std::printf("%s.after=%s\n", n.c_str(), vapitest::TakeAsLine().c_str());
  }
}

TEST(SpeechBinding, MissingLibrariesAndTheirLoadRules) {
  vapitest::ChildRun run = RunChild("Child.EngineLibrariesMissingThenInstalled", EngineRefusingDirectory());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const EngineFamily& family : Families()) {
    SCOPED_TRACE(family.name);
    const std::string n = family.name;
    for (const char* i : {"0", "1"}) {
      EXPECT_EQ(Value(run.out, n + ".result" + i), std::to_string(family.failure));
      EXPECT_EQ(Value(run.out, n + ".error" + i), "120");
    }
    const std::string missing = Value(run.out, n + ".missing");
    EXPECT_EQ(Count(missing, " : DLL containing this function not found|"), 2) << missing;
    EXPECT_EQ(Count(missing, family.loaderLine), family.retries ? 2 : 1) << missing;
    const std::string after = Value(run.out, n + ".after");
    if (family.retries) {
      EXPECT_EQ(Value(run.out, n + ".installed"), "12") << "the call after the installation binds";
      EXPECT_EQ(Count(after, " found.|"), 1) << after;
    } else {
      EXPECT_EQ(Value(run.out, n + ".installed"), std::to_string(family.failure)) << "bound once, without library";
      EXPECT_EQ(Count(after, " : DLL containing this function not found|"), 1) << after;
      EXPECT_EQ(Count(after, "DialAPI:"), 0) << "no second attempt: " << after;
    }
  }
}

// The Nuance rows that answer other failure values, and a member without
// result, with the library absent.
TEST(Child, NuanceFailureValues) {
  VAPI_CHILD_ONLY();
  SetDialogicAPILog(0);
  std::printf("new=%p\n", static_cast<void*>(VAPI_WRAPPER(RecResultNew)()));
  std::printf("size=%d\n", VAPI_WRAPPER(RecResultSize)());
  std::printf("delete=%d\n", VAPI_WRAPPER(RecResultDelete)(nullptr));
  VAPI_WRAPPER(NLFreeResult)(nullptr);
  std::printf("gettraceflag=%u\n", VAPI_WRAPPER(DS_SP_getTraceFlag)());
  std::printf("execute=%d\n", VAPI_WRAPPER(ALTdmModuleExecute)(nullptr, nullptr));
  std::printf("wait=%d\n", VAPI_WRAPPER(ALTdmSessionWaitForPrompts)(nullptr));
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(SpeechBinding, FailureValuesOfTheOddRows) {
  vapitest::ChildRun run = RunChild("Child.NuanceFailureValues", EngineRefusingDirectory());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Value(run.out, "new"), "(nil)");
  EXPECT_EQ(Value(run.out, "size"), "-1");
  EXPECT_EQ(Value(run.out, "delete"), "1");
  EXPECT_EQ(Value(run.out, "gettraceflag"), "0") << "the one SpeechPearl row failing with 0";
  EXPECT_EQ(Value(run.out, "execute"), "2");
  EXPECT_EQ(Value(run.out, "wait"), "2");
  const std::string trace = Value(run.out, "trace");
  EXPECT_EQ(trace,
            "@X RecResultNew() : DLL containing this function not found|"
            "@X RecResultSize() : DLL containing this function not found|"
            "@X RecResultDelete(0x0000000000000000) : DLL containing this function not found|"
            "@X NLFreeResult(0x0000000000000000) : DLL containing this function not found|"
            "@X DS_SP_getTraceFlag() : DLL containing this function not found|"
            "@X ALTdmModuleExecute(0x0000000000000000, 0x0000000000000000) : DLL containing this function not found|"
            "@X ALTdmSessionWaitForPrompts(0x0000000000000000) : DLL containing this function not found|")
      << "no result line and no dump after a missing library, whatever the flags";
}

TEST(Child, NuanceLibraryLackingOneFunction) {
  VAPI_CHILD_ONLY();
  SetDialogicAPILog(0);
  vfake_set_result("RecResultDelete", 0);
  SetLastError(0);
  int size = VAPI_WRAPPER(RecResultSize)();
  std::printf("size=%d\nerror=%u\n", size, unsigned(GetLastError()));
  std::printf("delete=%d\n", VAPI_WRAPPER(RecResultDelete)(nullptr));
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(SpeechBinding, OnlyTheMissingFunctionFails) {
  std::string dir = vapitest::LinkDirectory({{"librcapi.so", vapitest::EnvOr("VAPI_LACKING", "") + "/librcapi.so"}});
  vapitest::ChildRun run = RunChild("Child.NuanceLibraryLackingOneFunction", dir);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Value(run.out, "size"), "-1");
  EXPECT_EQ(Value(run.out, "error"), "120");
  EXPECT_EQ(Value(run.out, "delete"), "0");
  EXPECT_EQ(Value(run.out, "trace"), "@X RecResultSize() : This function was not found in the DLL|");
}

// The Java machine's two names: the first is preferred, the second taken when
// the first is missing. Neither touches the board libraries' version mark:
// the board families then load under their own names without a conflict.
TEST(Child, JavaMachineThenBoardLibraries) {
  VAPI_CHILD_ONLY();
  SetDialogicAPILog(LOG_EXIT);
  vfake_set_result("JNI_GetCreatedJavaVMs", 0);
  std::printf("jni=%d\n", VAPI_WRAPPER(JNI_GetCreatedJavaVMs)(nullptr, 1, nullptr));
  ATDX_LINEST(1);
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(SpeechBinding, JavaMachineNamesAndTheVersionMark) {
  const std::string fakes = vapitest::EnvOr("VAPI_FAKES", "");
  struct Case {
    bool first, second;
    const char* found;
  } cases[] = {{true, true, "libjvm.so"}, {false, true, "libjavai.so"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    std::vector<std::pair<std::string, std::string>> links{{"libsrlmt.so", fakes + "/libsrlmt.so"},
                                                           {"libdxxmt.so", fakes + "/libdxxmt.so"}};
    if (c.first) links.push_back({"libjvm.so", fakes + "/libjavai.so"});
    if (c.second) links.push_back({"libjavai.so", fakes + "/libjavai.so"});
    const std::string dir = vapitest::LinkDirectory(links);
    vapitest::ChildRun run = RunChild("Child.JavaMachineThenBoardLibraries", dir);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Value(run.out, "jni"), "0");
    const std::string trace = Value(run.out, "trace");
    EXPECT_EQ(Count(trace, "DialAPI:" + dir + "/" + c.found + " found.|"), 1) << trace;
    EXPECT_EQ(Count(trace, "javai.so found") + Count(trace, "jvm.so found"), 1) << "one of the two: " << trace;
    EXPECT_EQ(Count(trace, "DialAPI:" + dir + "/libsrlmt.so found.|"), 1) << "the board families' own names: " << trace;
    EXPECT_EQ(Count(trace, "VERSION CONFLICT"), 0) << trace;
  }
}

// The devices reach the speech wrappers inside the layer; the one wrapper
// other modules may bind is the SpeechPearl trace switch.
TEST(SpeechBinding, OnlyTheSpeechPearlTraceSwitchIsExported) {
  for (const EngineFamily& family : Families()) {
    SCOPED_TRACE(family.name);
    EXPECT_NE(GetVendorWrapper(family.member), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, family.member), nullptr);
  }
  EXPECT_NE(dlsym(RTLD_DEFAULT, "DS_SP_setTraceFlag"), nullptr);
}

using Guard = vapitest::VendorTest;

// A vendor function that throws: the exception line, the result line with the
// family's failure value (a "@X" line for a negative one whatever the result
// switch), the dumps only with structure dumps on; the caller still finds the
// error the vendor set before it threw.
TEST_F(Guard, ThrowingEngineFunctions) {
  ALThwData hw{sizeof(ALThwData), nullptr, nullptr, nullptr, 3, 0, 0};
  struct Case {
    const char* member;
    std::function<long()> call;
    int flags;
    long failure;
    std::string lines;
  } cases[] = {
      {"TtsStop", [] { return long(VAPI_WRAPPER(TtsStop)(nullptr)); }, 0, -1,
       "EXCEPTION THROWN BY TtsStop\n@X TtsStop(0x0000000000000000)=-1, *tts_handle=NULL\n"},
      {"SWIrecInit", [] { return long(VAPI_WRAPPER(SWIrecInit)(nullptr)); }, LOG_EXIT, 0x1FFFF,
       "EXCEPTION THROWN BY SWIrecInit\n@D SWIrecInit(0x0000000000000000)=131071\n"},
      {"SWIrecInit", [] { return long(VAPI_WRAPPER(SWIrecInit)(nullptr)); }, 0, 0x1FFFF,
       "EXCEPTION THROWN BY SWIrecInit\n"},
      {"JNI_GetCreatedJavaVMs", [] { return long(VAPI_WRAPPER(JNI_GetCreatedJavaVMs)(nullptr, 1, nullptr)); }, 0, -1,
       "EXCEPTION THROWN BY JNI_GetCreatedJavaVMs\n"
       "@X JNI_GetCreatedJavaVMs(0x0000000000000000, 0x1, 0x0000000000000000)=-1, *plNumJVMs=NULL\n"},
      {"SWIepInit", [] { return long(VAPI_WRAPPER(SWIepInit)()); }, LOG_EXIT, 0x1FFFF,
       "EXCEPTION THROWN BY SWIepInit\n@D SWIepInit()=131071\n"},
      {"DS_SP_close", [] { return long(VAPI_WRAPPER(DS_SP_close)(7)); }, LOG_EXIT, 1,
       "EXCEPTION THROWN BY DS_SP_close\n@D DS_SP_close(7)=1\n"},
      {"DS_VADQ_close", [] { return long(VAPI_WRAPPER(DS_VADQ_close)(7)); }, 0, 1, "EXCEPTION THROWN BY DS_VADQ_close\n"},
      {"ALThwRecordStart", [&] { return long(VAPI_WRAPPER(ALThwRecordStart)(&hw)); }, 0, -2,
       "EXCEPTION THROWN BY ALThwRecordStart\n@X ALThwRecordStart(0x{hw})=-2[ALThw_ERROR_BAD_PARM]\n"},
      {"RecResultNew", [] { return long(VAPI_WRAPPER(RecResultNew)() != nullptr); }, 0, 0,
       "EXCEPTION THROWN BY RecResultNew\n@X RecResultNew()=0x0000000000000000 (Error #1234)\n"},
      {"ALTdmModuleExecute", [] { return long(VAPI_WRAPPER(ALTdmModuleExecute)(nullptr, nullptr)); }, LOG_EXIT, 2,
       "EXCEPTION THROWN BY ALTdmModuleExecute\n"
       "@D ALTdmModuleExecute(0x0000000000000000, 0x0000000000000000)=2[ALTdm_EXECUTE_RESULT_FAILURE]\n"},
      {"ALThwCCCreate", [&] { return long(VAPI_WRAPPER(ALThwCCCreate)(&hw)); }, 0, -2,
       "EXCEPTION THROWN BY ALThwCCCreate\n@X ALThwCCCreate(0x{hw})=-2[ALThw_ERROR_BAD_PARM]\n"},
      {"ALThwCCCreate", [&] { return long(VAPI_WRAPPER(ALThwCCCreate)(&hw)); }, LOG_STRUCTS, -2,
       "EXCEPTION THROWN BY ALThwCCCreate\n@X ALThwCCCreate(0x{hw})=-2[ALThw_ERROR_BAD_PARM]\n"
       "@S ALThwData = 0x{hw} :\n"
       "@S      size        = 48\n"
       "@S      cc          = 0x0000000000000000\n"
       "@S      prompt      = 0x0000000000000000\n"
       "@S      record      = 0x0000000000000000\n"
       "@S      dev         = 3\n"
       "@S      ixslot      = 0\n"
       "@S      vxslot      = 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member + std::to_string(c.flags));
    vfake_reset();
    vfake_set_throw(c.member, 1);
    vfake_set_last_error(c.member, 1234);
    SetDialogicAPILog(c.flags);
    SetLastError(0);
    EXPECT_EQ(c.call(), c.failure);
    EXPECT_EQ(GetLastError(), 1234u);
    SetDialogicAPILog(0);
    EXPECT_EQ(Take(), vapitest::Fill(c.lines, {{"hw", vapitest::Hex(&hw)}}));
  }
}

// The error the engine function set is what the caller sees, every switch on.
TEST_F(Guard, EngineLastErrorSurvivesTheTracing) {
  vfake_set_result("TtsGetParam", 6);
  vfake_set_last_error("TtsGetParam", 77);
  uint16_t value = 3;
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY | LOG_STRUCTS);
  EXPECT_EQ(VAPI_WRAPPER(TtsGetParam)(nullptr, TTS_RATE_PARAM, &value), 6);
  EXPECT_EQ(GetLastError(), 77u);
}

// The factories write the library's status through the caller's pointer: a
// pointer that cannot be used is refused before the library is called.
TEST_F(Guard, FactoriesRefuseAnUnusableStatusPointer) {
  SetDialogicAPILog(0);
  struct Case {
    const char* label;
    NuanceStatus* status;
    const char* shown;
  } cases[] = {{"null", nullptr, "NULL"},
               {"unreadable", static_cast<NuanceStatus*>(const_cast<void*>(vapitest::NoAccessPage())), "BadPointer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    vfake_reset();
    SetLastError(0);
    EXPECT_EQ(VAPI_WRAPPER(NewDispatcherNIA)(nullptr, c.status), nullptr);
    EXPECT_EQ(GetLastError(), unsigned(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(std::string(vfake_calls()), "") << "the library is not called";
    EXPECT_EQ(Take(), std::string("@X NewDispatcherNIA(0x0000000000000000, 0x") + c.shown +
                          ")=0x0000000000000000 (Error #87)\n");
  }
}

}  // namespace
