// Client discovery and callback binding, each case in a fresh child process
// (a bound client is cached for the life of a process).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using velimtest::ChildResult;

// Each child gets a new temporary directory as its Windows and run directory, so settings of one
// case cannot reach another. The test libraries come first in the library path, ahead of whatever
// QEL_LIBPATH already held.
std::vector<std::string> ChildEnv(const std::string& debugOutput) {
  std::string dir = velimtest::MakeTempDir("binding");
  std::string libs =
      velimtest::EnvOr("QEL_TEST_LIBS", "") + ":" + velimtest::EnvOr("QEL_LIBPATH", "");
  return {"QEL_WINDIR=" + dir, "QEL_RUNDIR=" + dir + "/run", "QEL_LIBPATH=" + libs,
          "QEL_DEBUG_OUTPUT=" + debugOutput};
}

ChildResult RunSteps(const std::vector<std::string>& steps, const std::string& debugOutput = "0") {
  return velimtest::RunHelper("clientsearch", steps, ChildEnv(debugOutput));
}

// A plain substring search, which is why expected texts may be just the start of a line. The space
// that ends "OrvelErr 44044 " matters: without it a longer number beginning with 44044 would match
// as well.
bool Has(const std::string& out, const std::string& line) {
  return out.find(line) != std::string::npos;
}

// The search goes on one character behind the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa". An empty text must not be passed.
int Count(const std::string& out, const std::string& text) {
  int n = 0;
  for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

struct BindCase {
  const char* name;
  // The order is part of the case: DefaultListIsSearchedAgain loads pymd.dll only after pym8d.dll
  // has answered the instance step.
  std::vector<std::string> steps;
  std::vector<std::string> expected;  // lines (or line starts) the child prints
  // Texts that must appear nowhere in the output, mostly calls to a client that should have lost
  // the search.
  std::vector<std::string> absent;
};

class BindingCases : public ::testing::TestWithParam<BindCase> {};

TEST_P(BindingCases, PrintsExpectedLines) {
  const BindCase& c = GetParam();
  ChildResult r = RunSteps(c.steps);
  // Checked first, because a child that died early could print nothing and so satisfy the absent
  // list.
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const auto& line : c.expected) EXPECT_TRUE(Has(r.out, line)) << line << "\n---\n" << r.out;
  for (const auto& line : c.absent) EXPECT_FALSE(Has(r.out, line)) << line << "\n---\n" << r.out;
}

const std::string kTts = "{56D7E4CC-A379-4E30-A2CA-70C8A8A2FDAB}";
const std::string kVoice = "{FFFD46E3-B6E5-11D2-A3E7-00A0C9A868E7}";

// The numbers are a base for the source plus the report's own number: devmgr 44 gives 44044, dev
// 40 gives 42040, and warning 3 of devmgr gives 44003. An unknown source gives a bare 1000,
// whatever the report's number. Two cases belong together: a client found through the default list
// is searched for again, so pymd.dll takes over from pym8d.dll once loaded, while a client named
// in the ini list stays bound even when an earlier entry of that list is loaded later.
INSTANTIATE_TEST_SUITE_P(
    Client, BindingCases,
    ::testing::Values(
        BindCase{"ListedClientGetsNumberedError",
                 {"load:velimclient_full.dll", "ini:velimclient_full.dll", "err:devmgr:44"},
                 {"velimclient_full OrvelErr 44044 Velim Resource Manager error:report 44\n",
                  "Err_=0\n"},
                 {}},
        BindCase{
            "SourceCaseAndPathIgnored",
            {"load:velimclient_full.dll", "ini:velimclient_full.dll", "err:src/core/DevMgr.cpp:44"},
            {"velimclient_full OrvelErr 44044 "},
            {}},
        BindCase{"WarningPrefix",
                 {"load:velimclient_full.dll", "ini:velimclient_full.dll", "warn:devmgr:3"},
                 {"velimclient_full OrvelWarning 44003 Velim Resource Manager warning:report 3\n"},
                 {}},
        BindCase{"CommentedSectionFallsBackToDefaultList",
                 {"load:velimclient_full.dll", "load:pym8d.dll", "ini:#velimclient_full.dll",
                  "err:dev:40"},
                 {"pym8d OrvelErr 42040 "},
                 {"velimclient_full OrvelErr"}},
        BindCase{"UnloadedEntrySkippedNeverLoaded",
                 {"load:velimclient_full.dll", "ini:velimclient_errs.dll|velimclient_full.dll",
                  "err:nosuchsource:5", "loaded:velimclient_errs.dll"},
                 {"velimclient_full OrvelErr 1000 ", "loaded velimclient_errs.dll no\n"},
                 {}},
        BindCase{"DefaultListOrderWins",
                 {"load:pym8d.dll", "load:pymd.dll", "err:dev:1"},
                 {"pymd OrvelErr 42001 "},
                 {"pym8d OrvelErr"}},
        BindCase{"DefaultListIsSearchedAgain",
                 {"load:pym8d.dll", "instance", "load:pymd.dll", "first"},
                 {"pym8d VuxGetInstanceHandle", "pymd OvGetLogWritef", "pymd OvOnFirstDllLoad"},
                 {"pym8d OvGetLogWritef"}},
        BindCase{"ListedClientIsCached",
                 {"load:velimclient_full.dll", "ini:pymd.dll|velimclient_full.dll", "instance",
                  "load:pymd.dll", "first"},
                 {"velimclient_full VuxGetInstanceHandle", "velimclient_full OvOnFirstDllLoad"},
                 {"pymd OvGetLogWritef"}},
        BindCase{"InprocServerFromClassesRoot",
                 {"load:velimclient_full.dll",
                  "server:{25BA96D9-7AF0-46E1-B205-215DAC54FF8A}=/nowhere/libnotloaded.so",
                  "server:" + kVoice + "=" + velimtest::EnvOr("QEL_TEST_LIBS", "") +
                      "/libvelimclient_full.so",
                  "err:devmgr:44"},
                 {"velimclient_full OrvelErr 44044 "},
                 {"box "}},
        BindCase{
            "ClientWithReportsOnly",
            {"load:velimclient_errs.dll", "ini:velimclient_errs.dll", "first", "instance",
             "err:dev:1"},
            {"box Velim.dll:  OnFirstDllLoad()|Could not locate OvGetLogWritef() in Velim.dll "
             "client.\\nPlease report this to Technical Support.\\n::GetProcAddress(",
             "box Velim.dll:  VuxGetInstanceHandle()|Could not find the VuxGetInstanceHandle() "
             "function in Velim.dll client.\\nGetProcAddress(",
             "instance missing\n", "velimclient_errs OrvelErr 42001 "},
            {"OvOnFirstDllLoad() in"}},
        BindCase{
            "ClientWithoutCallbacks",
            {"load:velimclient_bare.dll", "ini:velimclient_bare.dll", "err:dev:1", "warn:dev:2"},
            {"box Velim.dll:  OrvelErr()|Could not locate the OrvelErr() function in Velim.dll "
             "Client.\\n::GetProcAddress(",
             "Err_=0\n",
             "box Velim.dll:  OrvelWarning()|Could not locate the OrvelWarning() function in "
             "Velim.dll client.\\n::GetProcAddress("},
            {}}),
    [](const ::testing::TestParamInfo<BindCase>& info) { return info.param.name; });

TEST(Binding, ErrorResultIsTheClientsAnswer) {
  // The full client answers false; Err_ hands that back.
  ChildResult r =
      RunSteps({"load:velimclient_full.dll", "ini:velimclient_full.dll", "err:dev:1", "err:dev:2"});
  // Counted, not just searched for, so that the second report is shown to return false as well as
  // the first.
  EXPECT_EQ(Count(r.out, "Err_=0\n"), 2) << r.out;
}

TEST(Binding, FirstLoadCallbacksRunOnce) {
  ChildResult r =
      RunSteps({"load:velimclient_full.dll", "ini:velimclient_full.dll", "first", "first"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Count(r.out, "velimclient_full OvGetLogWritef"), 1) << r.out;
  EXPECT_EQ(Count(r.out, "velimclient_full OvOnFirstDllLoad"), 1) << r.out;
  // The log writer has to be handed over before the load callback runs. The counts above are
  // needed for this comparison: a missing OvOnFirstDllLoad would give npos, the largest value, and
  // pass.
  EXPECT_LT(r.out.find("OvGetLogWritef"), r.out.find("OvOnFirstDllLoad"));
}

TEST(Binding, LibrarySearchIsTraced) {
  // Listed modules and default libraries are traced; client programs are not.
  ChildResult r = RunSteps({"load:pym8d.dll", "ini:#x.dll|velimclient_errs.dll", "err:dev:1"}, "1");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Built as one unbroken text, so a single search proves the order, with the listed module ahead
  // of the default libraries, and that no other trace line comes between them.
  std::string expected = "GetModuleHandle(velimclient_errs.dll)\n";
  for (const char* name :
       {"engine.dll", "engineD.dll", "engineO.dll", "voiceobj.dll", "faxobj.dll", "ttsobj.dll",
        "asrobj.dll", "confobj.dll", "Pym.dll", "Pymd.dll", "PymO.dll", "Pym8.dll", "Pym8d.dll"})
    expected += "GetModuleHandle(" + std::string(name) + ")\n";
  EXPECT_TRUE(Has(r.err, expected)) << r.err;
  EXPECT_FALSE(Has(r.err, "GetModuleHandle(x.dll)")) << "commented lines are skipped";
  EXPECT_FALSE(Has(r.err, "GetModuleHandle(phrasetest.exe)"));
}

TEST(Binding, ToolProgramIsTheClient) {
  // The same helper under a tool's name: found as the running program (no
  // class registry needed), which lacks the report callbacks.
  std::string tool = velimtest::MakeTempDir("tool") + "/profcli";
  std::filesystem::copy_file(velimtest::HelperPath("clientsearch"), tool);
  // The copy has to be executable for its owner, or StartProgram could not run it.
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  // Started by path, since RunHelper takes the name of a helper and this copy has a name of its
  // own.
  ChildResult r =
      velimtest::WaitHelper(velimtest::StartProgram(tool, {"err:dev:1"}, ChildEnv("0")));
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // The box about a missing OrvelErr shows that a client was found and merely lacks the callback.
  // With no client at all the process would end, as the BindingFatal cases show, and Err_ would
  // not return.
  EXPECT_TRUE(Has(r.out, "box Velim.dll:  OrvelErr()|Could not locate the OrvelErr() function"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "Err_=0\n"));
}

struct FatalCase {
  const char* name;
  std::vector<std::string> steps;
  // Holds the box title, a "|" and the start of the message. Line breaks are written as a
  // backslash and an n, the way the child prints them.
  std::string box;
};

class BindingFatal : public ::testing::TestWithParam<FatalCase> {};

// The message must reach both streams: the box goes to standard output, and its first line must
// also be in the error output.
TEST_P(BindingFatal, EndsProcessWithMessage) {
  const FatalCase& c = GetParam();
  ChildResult r = RunSteps(c.steps);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(Has(r.out, c.box)) << r.out;
  // Cuts the message's first line out of the box text: for NoClassesRoot that leaves "Unable to
  // locate CLSID subkey under HKEY_CLASSES_ROOT in Windows Registry." The search below is for the
  // two characters backslash and n, as the box text holds no real line break.
  std::string firstLine = c.box.substr(c.box.find('|') + 1);
  firstLine = firstLine.substr(0, firstLine.find("\\n"));
  EXPECT_TRUE(Has(r.err, firstLine)) << r.err;
  EXPECT_FALSE(Has(r.out, "Err_=")) << "the report must not return";
}

// The clsid step makes the difference between the cases: with it the search gets past
// TryInprocServers and fails in TryDefaultClientList, without it the missing CLSID key ends the
// process earlier. Both texts stop before the end of the message, which Has allows.
INSTANTIATE_TEST_SUITE_P(
    Client, BindingFatal,
    ::testing::Values(
        FatalCase{"NoClientAnywhere",
                  {"clsid", "err:devmgr:44"},
                  "box Velim.dll:  TryDefaultClientList()|Unable to locate Velim.dll client "
                  "module.\\nVelim.dll cannot locate the application that started it, \\n"},
        FatalCase{
            "NoClassesRoot",
            {"err:devmgr:44"},
            "box Velim.dll:  TryInprocServers()|Unable to locate CLSID subkey under "
            "HKEY_CLASSES_ROOT in Windows Registry.\\nRegOpenKeyEx(HKEY_CLASSES_ROOT, CLSID, 0, "
            "KEY_READ, "}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

}  // namespace
