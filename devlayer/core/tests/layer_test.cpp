// The layer's own identity and the trace switches of the vendor binding.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <regex>
#include <string>

#include "test_support.h"
#include "velim/client_binding.h"
#include "velim/layer.h"
#include "vendorapi/trace.h"

namespace {

// Checks the layer's module identity and build stamp, then its trace switches. The switches share
// one word of bits for the whole process, so tests that set bits clear them again with SetLogNone.
// Trace lines go to a writer function, which is a local collector in one test and the client's own
// writer once OnFirstDllLoad has bound it.
TEST(Layer, InstanceAndPath) {
  ASSERT_NE(GetOvDllInstance(), nullptr);
  const char* path = OvGetDLLPathName();
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(std::string(path).ends_with("/libvelim.so")) << path;
  EXPECT_EQ(OvGetDLLPathName(), path) << "later calls return the same buffer";
  EXPECT_EQ(GetModuleHandle("velim.dll"), GetOvDllInstance());
}

TEST(Layer, BuildStamp) {
  std::string version = GetVUXVersion();
  // The day may start with a space, as __DATE__ pads days below 10 that way.
  EXPECT_TRUE(std::regex_match(
      version,
      std::regex(R"(Resource Manager Built [A-Z][a-z]{2} [ 0-9][0-9] \d{4} \d\d:\d\d:\d\d)")))
      << version;
  EXPECT_EQ(version, GetVUXVersion());
}

TEST(Layer, VendorEventHookIsOnlyStored) {
  // Static, so the lambda can count without a capture and still convert to a plain function
  // pointer.
  static int calls = 0;
  OvSetCBPYMRLLFunc([] { ++calls; });
  ASSERT_NE(GetVendorEventHook(), nullptr);
  GetVendorEventHook()();
  EXPECT_EQ(calls, 1);
  OvSetCBPYMRLLFunc(nullptr);
  EXPECT_EQ(GetVendorEventHook(), nullptr);
}

TEST(TraceSwitches, EachSetsOneBitAndReturnsPreviousWord) {
  SetLogNone();
  // Each expected value is the word left by the row before, so the order matters. Exit is 0x01,
  // entry 0x02, structs 0x04 and events 0x10; switching events on with 7 still adds one bit, from
  // 0x07 to 0x17.
  struct Step {
    int (*set)(int);
    int on;
    int previous;
  } steps[] = {{&SetLogExit, 1, 0x00},     {&SetLogOnEntry, 1, 0x01},   {&OvSetLogStructs, 1, 0x03},
               {&OvSetLogEvents, 7, 0x07}, {&OvSetLogOnEntry, 0, 0x17}, {&OvSetLogExit, 0, 0x15},
               {&SetLogEvents, 0, 0x14},   {&SetLogStructs, 0, 0x04}};
  for (const Step& s : steps) EXPECT_EQ(s.set(s.on), s.previous);
  EXPECT_EQ(GetDialogicAPILog(), 0);
  SetLogExit(1);
  SetLogEvents(1);
  EXPECT_EQ(SetLogNone(), 0x11);
  EXPECT_EQ(GetDialogicAPILog(), 0);
}

std::string g_lines;
// Ends each line with '|' so that the test can tell calls apart; text beyond 255 characters is
// cut.
int Collect(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char line[256];
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_lines += line;
  g_lines += '|';
  return n;
}

TEST(TraceSwitches, LinesGoThroughWriterWhenSwitchedOn) {
  SetLogNone();
  // Returns the writer just set, unlike the bit switches, which return the previous word.
  EXPECT_EQ(SetLogWritef(&Collect), &Collect);
  g_lines.clear();
  // Dropped because the exit switch is still off; the events line below is dropped for its own
  // switch.
  LogTrace(LOG_EXIT, "dx_open=%d", 3);
  SetLogExit(1);
  LogTrace(LOG_EXIT, "dx_open=%d", 4);
  LogTrace(LOG_EVENTS, "event %d", 5);
  EXPECT_EQ(g_lines, "dx_open=4|");
  SetLogNone();
}

TEST(TraceSwitches, ErrorsPredicateIsForwarded) {
  static int asked = 0;
  LOGERRORSFN never = [] { return ++asked, 0; };
  EXPECT_EQ(OvSetLogErrors(never), never);
  EXPECT_EQ(LogErrors(), 0);
  EXPECT_EQ(asked, 1);
  OvSetLogErrors(nullptr);
  EXPECT_EQ(LogErrors(), 1) << "the default answers yes";
}

TEST(TraceSwitches, FirstLoadBindsClientWriter) {
  ClientProbe* probe = velimtest::InstallTestClient();
  ASSERT_NE(probe, nullptr);
  // Called twice to show that the second call neither binds the writer nor notifies the client
  // again.
  OnFirstDllLoad();
  OnFirstDllLoad();
  EXPECT_EQ(probe->writerRequests, 1);
  EXPECT_EQ(probe->firstLoads, 1);
  SetLogEvents(1);
  LogTrace(LOG_EVENTS, "event %d\n", 9);
  SetLogNone();
  EXPECT_STREQ(probe->trace, "event 9\n");

  HINSTANCE instance = nullptr;
  EXPECT_TRUE(GetClientInstance(&instance));
  EXPECT_TRUE(GetClientInstance(&instance));
  EXPECT_EQ(instance, static_cast<HINSTANCE>(probe));
  EXPECT_EQ(probe->instanceRequests, 1) << "the instance is fetched once";
}

}  // namespace
