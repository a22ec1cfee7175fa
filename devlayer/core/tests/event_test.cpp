// Events clone and describe themselves; monitors forward.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "velim/devmonitor.h"
#include "velim/event.h"

namespace {

// Exercises event cloning and parameter export, then the device monitors that receive events. The
// fixture installs a test client once for the suite and shares its probe, so a test that expects
// an error report compares the probe's count before and after the call. Small event classes lead
// Clone to each outcome checked here: a full copy, a refused type and a failed copy. The monitor
// tests need no probe; they look at return values and at a shared log of the call order.
class Events : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  // A fatal failure in SetUp keeps the test body from running, so tests can read through probe
  // without checking it.
  void SetUp() override { ASSERT_NE(probe, nullptr); }
  static ClientProbe* probe;
};
ClientProbe* Events::probe = nullptr;

std::vector<int> Params(const CEvent& e) {
  // Starting from -1 makes a parameter that GetParams leaves unwritten visible, as it could
  // otherwise pass for a zero.
  int p[4] = {-1, -1, -1, -1};
  EXPECT_TRUE(e.GetParams(&p[0], &p[1], &p[2], &p[3]));
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(Events, CommandEventCloneKeepsAllFields) {
  CDevCmdEvent sent(DEVCMD_UnListen, TECHTYPE_SimMedia, 4);
  // The technology and index given to the constructor are not among the parameters: the command
  // comes first and the other three start at 0.
  EXPECT_EQ(Params(sent), (std::vector<int>{DEVCMD_UnListen, 0, 0, 0}));
  sent.Param1 = TECHTYPE_R4DxMedia;
  sent.Param2 = 7;
  sent.Param3 = -9;

  CEvent* raw = nullptr;
  ASSERT_TRUE(sent.Clone(&raw));
  // The caller owns the clone. It is wrapped before the next fatal assertion, which could
  // otherwise return from the test and leak it.
  std::unique_ptr<CEvent> clone(raw);
  auto* copy = dynamic_cast<CDevCmdEvent*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &sent);
  EXPECT_EQ(copy->Cmd, DEVCMD_UnListen);
  EXPECT_EQ(copy->FromTechType, TECHTYPE_SimMedia);
  EXPECT_EQ(copy->FromTechIndex, 4);
  EXPECT_EQ(Params(*copy), (std::vector<int>{DEVCMD_UnListen, TECHTYPE_R4DxMedia, 7, -9}));
}

TEST_F(Events, DefaultCommandEventIsAllZero) {
  CDevCmdEvent e;
  EXPECT_EQ(Params(e), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(e.FromTechType, TECHTYPE_Undefined);
  EXPECT_EQ(e.FromTechIndex, 0);
}

TEST_F(Events, DescribeFollowsCopyRules) {
  CDevCmdEvent e(DEVCMD_UnListen, TECHTYPE_SimMedia, 2);
  const std::string full =
      "DevCmdEvent(Cmd=DEVCMD_UnListen,FromTechType=TECHTYPE_SimMedia,FromTechIndex=2)";
  struct Case {
    int size;
    // Counts the terminating zero: the full text has 79 characters, so 80 is reported even when
    // only part of it fits. A size of 0 or less gives 128 instead.
    int needed;
    std::string text;  // empty: buffer untouched
  } cases[] = {{0, 128, ""},
               {-5, 128, ""},
               {10, static_cast<int>(full.size()) + 1, full.substr(0, 9)},
               {128, static_cast<int>(full.size()) + 1, full}};
  for (const Case& c : cases) {
    char buf[128];
    // The '#' fill shows whether Describe wrote anything. With size 10 it must write 9 characters,
    // "DevCmdEve", and the terminator.
    std::memset(buf, '#', sizeof buf);
    int needed = 0;
    EXPECT_TRUE(e.Describe(buf, c.size, &needed)) << c.size;
    EXPECT_EQ(needed, c.needed) << c.size;
    if (c.text.empty())
      EXPECT_EQ(buf[0], '#');
    else
      EXPECT_EQ(std::string(buf), c.text);
  }
}

// An event class with parameters of its own and one derived from it.
class ToneEvent : public TEvent<ToneEvent> {
 public:
  bool Describe(char*, int, int* needed) const override {
    *needed = 1;
    return true;
  }
  // Clone carries tone over through this method; a false result would make Clone fail, as
  // FailingCopy shows below.
  bool CopyFrom(const ToneEvent& other) override {
    tone = other.tone;
    return true;
  }
  int tone = 0;
};

// Inherits from TEvent<ToneEvent> without naming itself as the template argument, so a clone made
// there would be a plain ToneEvent. Clone has to refuse instead of losing the derived type.
class LoudToneEvent : public ToneEvent {};

TEST_F(Events, BaseParamsAreZero) {
  ToneEvent e;
  EXPECT_EQ(Params(e), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Events, CloneOfDerivedClassIsRefused) {
  LoudToneEvent e;
  CEvent* clone = nullptr;
  // Read first because the probe is shared by the suite and may already hold earlier reports.
  int errors = probe->errors;
  EXPECT_FALSE(e.Clone(&clone));
  EXPECT_EQ(clone, nullptr);
  EXPECT_EQ(probe->errors, errors + 1);
  EXPECT_EQ(probe->lastNumber, 1000);
  EXPECT_STREQ(probe->lastText,
               "Velim Resource Manager error:'Bad parameter' TEvent::Clone, wrong type");
}

TEST_F(Events, CloneUsesCopyFrom) {
  ToneEvent e;
  e.tone = 5;
  CEvent* clone = nullptr;
  ASSERT_TRUE(e.Clone(&clone));
  EXPECT_EQ(static_cast<ToneEvent*>(clone)->tone, 5);
  delete clone;
}

TEST_F(Events, FailedCopyGivesNoClone) {
  CEvent* clone = nullptr;
  // CopyFrom answers false, which must make Clone return false and leave the caller's pointer
  // null.
  struct FailingCopy : TEvent<FailingCopy> {
    bool Describe(char*, int, int*) const override { return true; }
    bool CopyFrom(const FailingCopy&) override { return false; }
  } failing;
  EXPECT_FALSE(failing.Clone(&clone));
  EXPECT_EQ(clone, nullptr);
}

// Records the calls it gets; answers 'answer'.
class RecordingMonitor : public CDevMonitor {
 public:
  // Holds a reference to the log and the bare name pointer, so both must outlive the monitor.
  RecordingMonitor(std::vector<std::string>& log, const char* name, bool answer)
      : m_log(log), m_name(name), m_answer(answer) {}
  bool OnOperationComplete(bool result) override { return Note("complete", result); }
  bool OnTechEvent(const CEvent&) override { return Note("event", true); }
  bool OnNotify(NOTIFYTYPE type, bool) override { return Note("notify", type == NOTIFYTYPE_Tone); }
  // Compares with the exact arguments the pair test sends; a wrongly forwarded one adds "(bad
  // args)" to the entry and the final log comparison fails.
  bool OnStateChange(DEVSTATE, DEVSTATE newState, bool, const char* file, int line) override {
    return Note("state", newState == DEVSTATE_Idle && std::string(file) == "dev.cpp" && line == 12);
  }
  bool Release() override { return Note("release", true); }

 private:
  bool Note(const char* what, bool argsOk) {
    m_log.push_back(std::string(m_name) + ":" + what + (argsOk ? "" : "(bad args)"));
    return m_answer;
  }
  std::vector<std::string>& m_log;
  const char* m_name;
  bool m_answer;
};

TEST(Monitors, BaseDoesNothingAndKeepsDevice) {
  CDevMonitor m;
  CDevCmdEvent e;
  EXPECT_TRUE(m.OnOperationComplete(false));
  EXPECT_TRUE(m.OnTechEvent(e));
  EXPECT_TRUE(m.OnNotify(NOTIFYTYPE_Word, true));
  EXPECT_TRUE(m.OnStateChange(DEVSTATE_Idle, DEVSTATE_Closed, false, "x", 1));
  EXPECT_TRUE(m.Release());
  // The event's address serves just as a non-null pointer that GetDev must replace with null, as
  // no device is set yet. Nothing here reads through it.
  CDev* dev = reinterpret_cast<CDev*>(&e);
  EXPECT_TRUE(m.GetDev(&dev));
  EXPECT_EQ(dev, nullptr);
  const CDev& someDevice = *reinterpret_cast<const CDev*>(&e);
  EXPECT_TRUE(m.SetDev(someDevice));
  m.GetDev(&dev);
  EXPECT_EQ(dev, &someDevice);
}

TEST(Monitors, PairCallsBothInOrderAndAnswersTrue) {
  std::vector<std::string> log;
  // Both answer false, so the pair's true cannot come from them, and a pair that stopped at the
  // first false would lack the second monitor's entries.
  RecordingMonitor first(log, "1", false), second(log, "2", false);
  CDevMonitorPair pair(first, second);
  CDevCmdEvent e;
  EXPECT_TRUE(pair.OnOperationComplete(true));
  EXPECT_TRUE(pair.OnTechEvent(e));
  EXPECT_TRUE(pair.OnNotify(NOTIFYTYPE_Tone, true));
  EXPECT_TRUE(pair.OnStateChange(DEVSTATE_Opening, DEVSTATE_Idle, true, "dev.cpp", 12));
  EXPECT_TRUE(pair.Release());
  EXPECT_EQ(log,
            (std::vector<std::string>{"1:complete", "2:complete", "1:event", "2:event", "1:notify",
                                      "2:notify", "1:state", "2:state", "1:release", "2:release"}));
}

}  // namespace
