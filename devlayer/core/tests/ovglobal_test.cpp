// Guarded copies, the thread-to-monitor registry, arithmetic and time stamps.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "test_support.h"
#include "velim/devmonitor.h"
#include "velim/ovglobal.h"

namespace {

// One page that cannot be written and one that cannot be read.
struct BadPages {
  // Both pages have valid, non-null addresses, so a plain null check can't catch them: a write to
  // the first or any access to the second faults.
  BadPages() {
    readOnly =
        static_cast<char*>(mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    noAccess =
        static_cast<char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~BadPages() {
    munmap(readOnly, 4096);
    munmap(noAccess, 4096);
  }
  char* readOnly;
  char* noAccess;
};

// The client probe is installed once for the suite and its counters keep growing, so SetUp takes a
// snapshot and the tests compare against that. The '#' filling, which has no terminator, shows
// whether a copy touched buf.
class Copies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  void SetUp() override {
    ASSERT_NE(probe, nullptr);
    errors = probe->errors;
    warnings = probe->warnings;
    std::memset(buf, '#', sizeof buf);
  }
  static ClientProbe* probe;
  BadPages pages;
  int errors = 0;
  int warnings = 0;
  char buf[16];
};
ClientProbe* Copies::probe = nullptr;

TEST_F(Copies, CopyStringCutsAndTerminates) {
  // At most size - 1 characters are copied and then terminated, so size 3 gives "ab". Sizes of 0
  // and below write nothing. In all cases needed is 4, the full length with its terminator, and
  // cutting the text is not an error.
  struct Case {
    int size;
    const char* expected;  // buffer contents, or null when untouched
  } cases[] = {{0, nullptr}, {-1, nullptr}, {1, ""}, {2, "a"}, {3, "ab"}, {4, "abc"}, {10, "abc"}};
  for (const Case& c : cases) {
    // Filled again for each case, or text left by the previous copy could pass for a result.
    std::memset(buf, '#', sizeof buf);
    int needed = 0;
    EXPECT_TRUE(OvCopyString("abc", buf, c.size, &needed)) << c.size;
    EXPECT_EQ(needed, 4) << c.size;
    if (c.expected)
      EXPECT_STREQ(buf, c.expected) << c.size;
    else
      EXPECT_EQ(buf[0], '#') << c.size;
  }
  EXPECT_EQ(probe->errors, errors);
}

TEST_F(Copies, BadPointersAreReportedNotTouched) {
  int needed = 0, copied = 0;
  // The calls run while the table is being initialised, from top to bottom as the language
  // guarantees for braces. That makes the "too long" case the last report, whose number 207006 is
  // checked below.
  struct Case {
    const char* name;
    bool result;
    int number;
    bool warning;
  } cases[] = {
      {"string from null", OvCopyString(nullptr, buf, 4, &needed), 207001, false},
      {"string from unreadable", OvCopyString(pages.noAccess, buf, 4, &needed), 207001, false},
      {"string into read-only", OvCopyString("abc", pages.readOnly, 4, &needed), 207002, false},
      {"binary from unreadable", OvCopyBinary(pages.noAccess, buf, 4, &copied), 207009, false},
      {"binary into read-only", OvCopyBinary("abc", pages.readOnly, 4, &copied), 207010, false},
      {"strcpy from null", Ovstrcpy(buf, nullptr, 4), 207005, true},
      {"strcpy into read-only", Ovstrcpy(pages.readOnly, "abc", 4), 207007, true},
      {"strcpy too long", Ovstrcpy(buf, "abc", 3), 207006, true},
  };
  // Each case made exactly one report; the last one's number is checked here,
  // the others through the counts.
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.name;
  // Five rows have warning set to false and three have it set to true. OvCopyString and
  // OvCopyBinary report errors, while Ovstrcpy reports warnings.
  EXPECT_EQ(probe->errors, errors + 5);
  EXPECT_EQ(probe->warnings, warnings + 3);
  EXPECT_EQ(probe->lastNumber, 207006);
  // A refused copy leaves the destination alone, even when the text is merely too long: Ovstrcpy
  // doesn't cut as OvCopyString does.
  EXPECT_EQ(buf[0], '#');
}

TEST_F(Copies, ReportNumbersAndTexts) {
  int needed = 0;
  EXPECT_FALSE(OvCopyString("abc", pages.readOnly, 4, &needed));
  EXPECT_EQ(probe->lastNumber, 207002);
  EXPECT_NE(std::strstr(probe->lastText, "The destination buffer is not valid for length=4."),
            nullptr)
      << probe->lastText;
  // The 16 letters and the terminator make the reported length of 17. The message quotes just the
  // first ten letters.
  EXPECT_FALSE(Ovstrcpy(buf, "abcdefghijklmnop", 3));
  EXPECT_EQ(probe->lastNumber, 207006);
  EXPECT_NE(std::strstr(probe->lastText,
                        "The string 'abcdefghij...' length=17 is too big to be copied to a "
                        "destination buffer of size 3."),
            nullptr)
      << probe->lastText;
  // The comparison stops after 42 characters, right behind "0x", because the address that follows
  // differs from run to run.
  EXPECT_EQ(std::strncmp(probe->lastText, "Velim Resource Manager warning:Ovstrcpy(0x", 42), 0);
}

TEST_F(Copies, StrcpyAndBinaryCopy) {
  EXPECT_TRUE(Ovstrcpy(buf, "abc", 4));
  EXPECT_STREQ(buf, "abc");
  int copied = -1;
  // With a length of 0 the pointers don't matter, so null on both sides succeeds and reports 0
  // bytes copied.
  EXPECT_TRUE(OvCopyBinary(nullptr, nullptr, 0, &copied));
  EXPECT_EQ(copied, 0);
  // The leading zero byte shows that the length decides how much is copied, not a terminator.
  const unsigned char bytes[] = {0, 1, 2, 0xff};
  EXPECT_TRUE(OvCopyBinary(bytes, buf, 4, &copied));
  EXPECT_EQ(copied, 4);
  EXPECT_EQ(std::memcmp(buf, bytes, 4), 0);
  EXPECT_EQ(probe->errors + probe->warnings, errors + warnings);
}

TEST(MonitorRegistry, FirstRegistrationStays) {
  CDevMonitor first, second;
  // Starts out non-null so that the lookup has to write null itself when the thread has no
  // monitor.
  CDevMonitor* found = &first;
  EXPECT_TRUE(GetDevMonitorFromThread(&found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(RegisterDevMonitorOnThread(first));
  // Registering on an occupied thread returns true but keeps the first entry, so success doesn't
  // mean that this monitor is the registered one.
  EXPECT_TRUE(RegisterDevMonitorOnThread(second));
  GetDevMonitorFromThread(&found);
  EXPECT_EQ(found, &first);
  // Removing a monitor that isn't the registered one succeeds too and leaves the entry in place.
  EXPECT_TRUE(UnRegisterDevMonitorOnThread(second));
  GetDevMonitorFromThread(&found);
  EXPECT_EQ(found, &first);

  std::thread other([&] {
    CDevMonitor* seen = &first;
    GetDevMonitorFromThread(&seen);
    EXPECT_EQ(seen, nullptr) << "entries are per thread";
    RegisterDevMonitorOnThread(second);
    GetDevMonitorFromThread(&seen);
    EXPECT_EQ(seen, &second);
    UnRegisterDevMonitorOnThread(second);
  });
  other.join();

  // The registry holds the address of a local variable, so the entry must go before the test
  // returns.
  EXPECT_TRUE(UnRegisterDevMonitorOnThread(first));
  GetDevMonitorFromThread(&found);
  EXPECT_EQ(found, nullptr);
}

TEST(OvMath, DivisorAndMultiple) {
  // A zero operand gives the other number as divisor and 0 as multiple. For 8000 and 11025 the
  // divisor is 25, and 8000 / 25 * 11025 = 3528000. With -12 and 18 the divisor stays positive
  // while the multiple keeps the sign.
  struct Case {
    int a, b, gcd, lcm;
  } cases[] = {{12, 18, 6, 36},
               {0, 5, 5, 0},
               {5, 0, 5, 0},
               {0, 0, 0, 0},
               {7, 13, 1, 91},
               {1024, 96, 32, 3072},
               {8000, 11025, 25, 3528000},
               {-12, 18, 6, -36}};
  for (const Case& c : cases) {
    EXPECT_EQ(GreatestCommonDivisor(c.a, c.b), c.gcd) << c.a << "," << c.b;
    EXPECT_EQ(LeastCommonMultiple(c.a, c.b), c.lcm) << c.a << "," << c.b;
  }
}

TEST(OvTimer, StampsAreUtcHundredsOfNanoseconds) {
  using namespace std::chrono;
  const int64_t unixNow = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  const int64_t stamp = GetTimeStamp();
  // Dividing by 10,000,000 turns the stamp into seconds, and 11644473600 is the number of seconds
  // from 1601 to the Unix epoch of 1970. The tolerance covers the two separate clock readings and
  // the rounding down.
  EXPECT_NEAR(static_cast<double>(stamp / 10000000 - 11644473600LL), static_cast<double>(unixNow),
              2.0);
  // A tenth of a second is 1,000,000 units, so this stamp lies 2.5 seconds back and must read as
  // about 25.
  EXPECT_NEAR(static_cast<double>(ElapsedTenths(stamp - 25 * 1000000LL)), 25.0, 1.0);
  EXPECT_GE(ElapsedTenths(GetTimeStamp()), 0);
}

}  // namespace
