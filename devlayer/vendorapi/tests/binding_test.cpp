// Binding the vendor libraries: missing libraries and functions, the loader's
// lines, the once-only start, concurrent first calls, the exception guard and
// the vendor's last error. Set-ups that need another library path run as
// children of this program (a family is bound once per process).
#include <sys/stat.h>
#include <unistd.h>

#include <barrier>
#include <regex>
#include <thread>

#include "platform/error.h"
#include "test_support.h"
#include "vendor/csp.h"
#include "vendor/fax.h"
#include "vendor/ncm.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"
#include "vendorapi_support.h"

namespace {

using vapitest::Count;
using vapitest::LinkDirectory;
using vapitest::RunChild;
using vapitest::Take;
using vapitest::Value;

// A library directory where every vendor name the test reaches is a file the
// loader refuses, so nothing beside the test programs can stand in for it.
std::string VoiceRefusingDirectory() {
  // The files are empty, which no loader accepts as a shared object. They cover both names of the
  // event, voice and fax libraries and the two libraries that the start step loads.
  std::string dir = velimtest::MakeTempDir("novendor");
  for (const char* name : {"libsrlmt.so", "libsrl.so", "libdxxmt.so", "libdxxx.so", "libecmt.so", "libd42mt.so",
                           "libfaxmt.so", "libfax.so"})
    velimtest::WriteFile(dir + "/" + name, "");
  return dir;
}

// Runs as a child and prints key=value lines, which the parent test picks out of the output by
// key.
TEST(Child, MissingVoiceLibrary) {
  VAPI_CHILD_ONLY();
  for (int i = 0; i < 3; ++i) {
    // Cleared before every call, so the error printed below must come from this call and not from
    // the round before.
    SetLastError(0);
    int handle = dx_open("dxxxB1C1", 0);
    std::printf("result%d=%d\nerror%d=%u\n", i, handle, i, static_cast<unsigned>(GetLastError()));
  }
  // Another function of the same family: it has to fail with its own line but without a new search
  // for the library.
  ATDX_LINEST(3);
  std::printf("loaded=%d\n", IsDxxLibLoaded());
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(Binding, MissingLibraryIsSoughtOncePerName) {
  vapitest::ChildRun run = RunChild("Child.MissingVoiceLibrary", VoiceRefusingDirectory(), {"QEL_DEBUG_OUTPUT=1"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const char* i : {"0", "1", "2"}) {
    EXPECT_EQ(Value(run.out, std::string("result") + i), "-1");
    EXPECT_EQ(Value(run.out, std::string("error") + i), "120");
  }
  EXPECT_EQ(Value(run.out, "loaded"), "0");
  const std::string trace = Value(run.out, "trace");
  // The expected line is cut in two around the pointer argument, whose value differs from run to
  // run; both halves must occur three times.
  const std::string notFound = "@X dx_open(0x", reason = "), *namep=dxxxB1C1 : DLL containing this function not found|";
  EXPECT_EQ(Count(trace, notFound), 3) << trace;
  EXPECT_EQ(Count(trace, reason), 3) << "one line per call, nothing else from the call";
  EXPECT_EQ(Count(trace, "@X ATDX_LINEST(3[?]) : DLL containing this function not found|"), 1) << trace;
  // The space before the slash is the blank first name. Its 126 is set by TryLoad itself, while
  // the second 126 is the loader's answer for LIBSRLMT.DLL.
  EXPECT_EQ(Count(trace, "DialAPI: /LIBSRLMT.DLL not found 126/126 : This DLL contains the functions for Bastow "
                         "Dialogic event management|"), 1) << trace;
  EXPECT_EQ(Count(trace, "DialAPI:LIBDXXX.DLL/LIBDXXMT.DLL not found 126/126 : This DLL contains the functions for "
                         "Bastow Dialogic voice resources|"), 1) << trace;
  for (const char* lib : {"libecmt.so", "libd42mt.so", "libsrlmt.so", "libdxxx.so", "libdxxmt.so"})
    EXPECT_EQ(Count(run.err, std::string(lib) + ":"), 1) << lib << " is tried once\n" << run.err;
  // Five attempts: two libraries in the start step, one name for the event library and two for the
  // voice library. Three dx_open calls and one ATDX_LINEST add no more, because the family counts
  // as bound even after a failed load.
  EXPECT_EQ(Count(run.err, "LoadLibrary:"), 5) << "a blank first name never reaches the loader\n" << run.err;
}

// Two calls without the library; then it is installed and the next call binds.
TEST(Child, MissingSpeechLibraryIsSoughtOnEveryCall) {
  VAPI_CHILD_ONLY();
  for (int i = 0; i < 2; ++i) std::printf("result%d=%d\n", i, ec_stopch(3, 0, 0));
  // The empty file that the parent placed here is removed and a link to the working fake takes its
  // name, so the search path stays the same and only the file behind it changes.
  std::string library = vapitest::EnvOr("VAPI_VENDOR_DIR", "") + "/libecmt.so";
  unlink(library.c_str());
  // Without the link there is nothing to bind, and the child ends with result2 and the trace
  // unprinted.
  if (symlink((vapitest::EnvOr("VAPI_FAKES", "") + "/libecmt.so").c_str(), library.c_str()) != 0) return;
  // A value other than the failure value -1, so result2 shows that the call reached the fake.
  vfake_set_result("ec_stopch", 12);
  std::printf("result2=%d\n", ec_stopch(3, 0, 0));
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(Binding, MissingSpeechLibraryIsSoughtAgain) {
  vapitest::ChildRun run = RunChild("Child.MissingSpeechLibraryIsSoughtOnEveryCall", VoiceRefusingDirectory(),
                                    {"QEL_DEBUG_OUTPUT=1"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Value(run.out, "result1"), "-1");
  const std::string trace = Value(run.out, "trace");
  // One line for each of the two failed calls. This family stays unbound while its library is
  // missing, so BindFamilySlow runs the whole search again on the next call.
  EXPECT_EQ(Count(trace, "DialAPI: /libecmt.dll not found 126/126 : This DLL contains the functions for CSP "
                         "resources|"), 2) << trace;
  EXPECT_EQ(Count(trace, ": DLL containing this function not found|"), 2) << trace;
  // One refusal in the start step and one for each of the two failed calls; the third call loads
  // the link and is not refused.
  EXPECT_EQ(Count(run.err, "libecmt.so:"), 3) << "the start step once, then every call\n" << run.err;
  EXPECT_EQ(Value(run.out, "result2"), "12") << "installed while the process runs";
  EXPECT_EQ(Count(trace, "libecmt.so found.|"), 1) << trace;
}

TEST(Child, LibraryLackingOneFunction) {
  VAPI_CHILD_ONLY();
  // With the flag word at 0 a successful call leaves no line, while a failed one is still traced
  // because the default LogErrors answers 1.
  SetDialogicAPILog(0);
  vfake_set_result("dx_open", 4);
  FEATURE_TABLE features{};
  SetLastError(0);
  int result = dx_getfeaturelist(4, &features);
  // Read at once, before printf or another wrapper can change it.
  unsigned error = GetLastError();
  std::printf("features=%d\nerror=%u\n", result, error);
  std::printf("open=%d\n", dx_open("dxxxB1C1", 0));
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(Binding, OnlyTheMissingFunctionFails) {
  const std::string fakes = vapitest::EnvOr("VAPI_FAKES", "");
  // The voice library is present under its second name only, in a build without dx_getfeaturelist.
  // The load succeeds and just that row is left with the dummy's address.
  std::string dir = LinkDirectory({{"libdxxmt.so", vapitest::EnvOr("VAPI_LACKING", "") + "/libdxxmt.so"},
                                   {"libsrlmt.so", fakes + "/libsrlmt.so"}});
  vapitest::ChildRun run = RunChild("Child.LibraryLackingOneFunction", dir);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Value(run.out, "features"), "-1");
  EXPECT_EQ(Value(run.out, "error"), "120");
  EXPECT_EQ(Value(run.out, "open"), "4");
  std::string trace = Value(run.out, "trace");
  // Matched in two parts, since the address of the structure between them is not predictable.
  EXPECT_EQ(Count(trace, "@X dx_getfeaturelist(4[?], 0x"), 1) << trace;
  EXPECT_EQ(Count(trace, ") : This function was not found in the DLL|"), 1) << trace;
  EXPECT_EQ(Count(trace, "dx_open"), 0) << "the others work quietly";
}

TEST(Child, LibrariesFoundAndConflict) {
  VAPI_CHILD_ONLY();
  // Binds the event and voice libraries while the default flag word still lets the found lines
  // through.
  ATDX_LINEST(1);
  SetDialogicAPILog(0);
  // Binds the fax family with the flag word at 0: its found line is suppressed, but the conflict
  // line must appear.
  fx_close(1);
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

// The voice library under its first name marks the newer libraries; a family
// that then loads under its second name writes the conflict line, with the
// trace switched off too.
TEST(Binding, FoundLinesAndVersionConflict) {
  const std::string fakes = vapitest::EnvOr("VAPI_FAKES", "");
  // The voice fake is linked under the family's first name, which sets the mark for newer
  // libraries. The fax library has only its second name here, so its load meets the mark.
  std::string dir = LinkDirectory({{"libdxxx.so", fakes + "/libdxxmt.so"},
                                   {"libsrlmt.so", fakes + "/libsrlmt.so"},
                                   {"libfaxmt.so", fakes + "/libfaxmt.so"}});
  vapitest::ChildRun run = RunChild("Child.LibrariesFoundAndConflict", dir);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string trace = Value(run.out, "trace");
  // The trace arrives on one line with a bar for each line end. The pattern takes a found line
  // only when its Created line follows directly, and captures the path between them.
  std::regex found("DialAPI:([^|]*) found\\.\\|  Created \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d\\|");
  std::vector<std::string> paths;
  for (std::sregex_iterator it(trace.begin(), trace.end(), found), end; it != end; ++it) paths.push_back((*it)[1]);
  // Two and not three, because the fax library was loaded after the flag word had been set to 0.
  ASSERT_EQ(paths.size(), 2u) << trace;
  EXPECT_EQ(paths[0], dir + "/libsrlmt.so") << "the event library before the voice library";
  EXPECT_EQ(paths[1], dir + "/libdxxx.so");
  EXPECT_EQ(Count(trace, "BASTOW DIALOGIC VERSION CONFLICT: 4.1 and newer version found.|"), 1) << trace;
  EXPECT_LT(trace.find("libdxxx.so"), trace.find("CONFLICT")) << trace;
}

TEST(Child, FirstCallsFromManyThreads) {
  VAPI_CHILD_ONLY();
  std::printf("loadedbefore=%d\n", IsDxxLibLoaded());
  constexpr int kThreads = 8;
  // Holds the threads until all eight have arrived, so their first calls compete for the binding
  // lock instead of coming one after another.
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      dx_close(1);
    });
  // All threads must have ended before the trace is taken, or some of the eight result lines could
  // be absent.
  for (auto& t : threads) t.join();
  std::printf("firstloads=%d\nloaded=%d\n", vapitest::FirstLoads(), IsDxxLibLoaded());
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(Binding, ConcurrentFirstCallsBindOnce) {
  vapitest::ChildRun run = RunChild("Child.FirstCallsFromManyThreads", vapitest::EnvOr("VAPI_FAKES", ""));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The start step sets its flag under the lock, so one thread runs the client's first-load step
  // and the others find it done.
  EXPECT_EQ(Value(run.out, "firstloads"), "1");
  EXPECT_EQ(Value(run.out, "loadedbefore"), "0") << "the query never binds";
  EXPECT_EQ(Value(run.out, "loaded"), "1");
  std::string trace = Value(run.out, "trace");
  EXPECT_EQ(Count(trace, "libdxxmt.so found."), 1) << trace;
  EXPECT_EQ(Count(trace, "libsrlmt.so found."), 1) << trace;
  // Each thread's call gets its own result line: those that waited for the binding go on to call
  // the library too.
  EXPECT_EQ(Count(trace, "@D dx_close(1)=0|"), 8) << trace;
}

using Guard = vapitest::VendorTest;

// Three kinds of failure value are covered: -1 for an int, null for a pointer, and nothing at all
// for a void function.
TEST_F(Guard, ThrowingVendorFunctionGivesTheFailureValue) {
  vfake_set_throw("dx_play", 1);
  vfake_set_last_error("dx_play", 1234);
  vfake_set_throw("ATDX_BDNAMEP", 1);
  vfake_set_throw("dx_clrcap", 1);
  SetDialogicAPILog(0);
  SetLastError(0);
  EXPECT_EQ(dx_play(5, nullptr, nullptr, EV_SYNC), -1);
  EXPECT_EQ(GetLastError(), 1234u) << "the error the fake set before it threw";
  EXPECT_EQ(ATDX_BDNAMEP(5), nullptr);
  DX_CAP cap{};
  dx_clrcap(&cap);
  // dx_clrcap returns nothing, so it has an exception line but no result line. ATDX_BDNAMEP threw
  // as well, yet is absent here because it is a quiet member.
  EXPECT_EQ(Take(),
            "EXCEPTION THROWN BY dx_play\n"
            "@X dx_play(5[dxxxB1C1], 0x0000000000000000, 0x0000000000000000, EV_SYNC)=-1\n"
            "EXCEPTION THROWN BY dx_clrcap\n")
      << "a quiet member's lines stay with the secondary writer";
}

// The tracing asks the library other things after the call; the caller still
// reads the error the vendor function left.
TEST_F(Guard, VendorLastErrorSurvivesTheTracing) {
  // The queries made by the tracing leave 5, 6 and 8 as their last error, all different from 77,
  // so an error that leaks out of any of them would show in the final check.
  vfake_set_result("dx_play", -1);
  vfake_set_last_error("dx_play", 77);
  vfake_set_result("ATDV_LASTERR", 3);
  vfake_set_last_error("ATDV_LASTERR", 5);
  vfake_set_last_error("ATDV_ERRMSGP", 6);
  vfake_set_last_error("ATDV_NAMEP", 8);
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY | LOG_STRUCTS);
  EXPECT_EQ(dx_play(5, nullptr, nullptr, EV_SYNC), -1);
  EXPECT_EQ(GetLastError(), 77u);
  // Proves that the tracing did query the library after the call; without that, the check for 77
  // would show nothing.
  EXPECT_NE(Take().find("ATDV_LASTERR(5)=3"), std::string::npos);
}

}  // namespace

namespace {

// The configuration manager's devices: "dev0" of an ordinary model, "dev1" of
// the special one; a value query fails when VAPI_MODEL_FAILS is set.
char g_dev0[] = "dev0", g_dev1[] = "dev1";
// The list is built from its end: g_first needs the address of g_second. The node addresses also
// serve below to tell the devices apart.
NCM_NAME_NODE g_second{g_dev1, nullptr};
NCM_NAME_NODE g_first{g_dev0, &g_second};
// Index 0 belongs to dev0 and index 1 to dev1; only 0x8029 makes the board count as present.
uint32_t g_models[] = {0x1234, 0x8029};

TEST(Child, Dm3BoardQuery) {
  VAPI_CHILD_ONLY();
  // The action gets the call's arguments as raw words, so args[1] is the second argument: the
  // address where the caller wants the head of the list.
  vfake_set_action("NCM_GetInstalledDevices",
                   [](const uint64_t* args, int) { *reinterpret_cast<NCM_NAME_NODE**>(args[1]) = &g_first; });
  vfake_set_action("NCM_GetValueEx", [](const uint64_t* args, int) {
    auto* device = reinterpret_cast<NCM_NAME_NODE*>(args[1]);
    // The device is known by its node address, so this relies on the caller passing on the very
    // nodes it got from the list.
    reinterpret_cast<NCMValueEx*>(args[3])->dataValue = &g_models[device == &g_second ? 1 : 0];
  });
  if (std::getenv("VAPI_MODEL_FAILS")) vfake_set_result("NCM_GetValueEx", NCME_GENERAL);
  // Asked twice in one process, so that the call record shows whether the second answer came from
  // a new query.
  bool first = IsDm3BoardPresent();
  bool second = IsDm3BoardPresent();
  std::printf("present=%d%d\n", first, second);
  // Each recorded call is cut from its opening bracket to the line end and closed with a bar,
  // which removes the changing addresses and leaves one line of names.
  std::printf("calls=%s\n", std::regex_replace(vfake_calls(), std::regex("\\(.*\n"), "|").c_str());
}

TEST(Binding, Dm3BoardIsRecognisedByItsModel) {
  const std::string fakes = vapitest::EnvOr("VAPI_FAKES", "");
  vapitest::ChildRun found = RunChild("Child.Dm3BoardQuery", fakes);
  ASSERT_EQ(found.exitCode, 0) << found.out << found.err;
  EXPECT_EQ(Value(found.out, "present"), "11");
  // One query for the list, then one value query each for dev0 with 0x1234 and dev1 with 0x8029.
  // The second IsDm3BoardPresent adds no call.
  EXPECT_EQ(Value(found.out, "calls"), "NCM_GetInstalledDevices|NCM_GetValueEx|NCM_GetValueEx|")
      << "asked once per process";
  vapitest::ChildRun failing = RunChild("Child.Dm3BoardQuery", fakes, {"VAPI_MODEL_FAILS=1"});
  ASSERT_EQ(failing.exitCode, 0) << failing.out << failing.err;
  EXPECT_EQ(Value(failing.out, "present"), "00");
  // The failure on dev0 stops the walk before dev1. The negative answer is kept as well: the
  // second question returns 0 without another query.
  EXPECT_EQ(Value(failing.out, "calls"), "NCM_GetInstalledDevices|NCM_GetValueEx|") << "the first failure ends it";
}

}  // namespace
