// Failures and delays the scenario scripts for named calls of the simulated
// recognition engines.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "speech/altdm.h"
#include "speech/osr.h"
#include "speech/speech_scenario.h"
#include "speech/speechpearl.h"

namespace {

// Starts a test with an empty script and afterwards shuts the engines down. The script is cleared
// first, so no leftover failure or delay meets the shutdown calls, which repeat until one stops
// reporting success, however many inits the test made.
class Scripted : public ::testing::Test {
 protected:
  void SetUp() override { SpeechSimClear(); }
  void TearDown() override {
    SpeechSimClear();
    while (SWIrecTerminate() == SWIrec_SUCCESS) {
    }
    while (SWIepTerminate() == SWIep_RESULT_SUCCESS) {
    }
    for (ALTdmDialogFactory* f : factories) ALTdmFactoryDestroy(f);
  }
  std::vector<ALTdmDialogFactory*> factories;
};

TEST_F(Scripted, TheNamedCallFailsAsOftenAsScriptedInEveryEngine) {
  unsigned char version[64];
  struct Case {
    const char* function;
    int status;
    // Wraps calls with different signatures and status types as one int, so the same three
    // expectations serve them all; success is 0 in each.
    std::function<int()> call;
  } cases[] = {
      {"SWIrecInit", SWIrec_ERROR_BUSY, [] { return SWIrecInit(nullptr); }},
      {"SWIepInit", SWIep_ERROR_BUSY, [] { return SWIepInit(); }},
      {"DS_SP_getVersion", static_cast<int>(DS_SP_WRONG_STATE),
       [&] { return static_cast<int>(DS_SP_getVersion(version, sizeof version)); }},
      {"DS_VADQ_getVersion", static_cast<int>(DS_VADQ_ERROR),
       [&] { return static_cast<int>(DS_VADQ_getVersion(version, sizeof version)); }},
      {"ALTdmFactoryCreate", ALTdm_FUNC_RESULT_FATAL_ERROR,
       [&] {
         ALTdmDialogFactory* f = nullptr;
         const int r = ALTdmFactoryCreate(&f, nullptr, nullptr);
         // f starts as null, so a call that creates nothing adds nothing to the list TearDown
         // destroys.
         if (f) factories.push_back(f);
         return r;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    SpeechSimFail(c.function, c.status, 2);
    EXPECT_EQ(c.call(), c.status);
    EXPECT_EQ(c.call(), c.status);
    EXPECT_EQ(c.call(), 0) << "the calls after the scripted ones run";
  }
}

TEST_F(Scripted, AFailureWithoutCountLastsUntilCleared) {
  SpeechSimFail("SWIrecInit", SWIrec_ERROR_GENERIC_ERROR, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SWIrecInit(nullptr), SWIrec_ERROR_GENERIC_ERROR);
  EXPECT_EQ(SWIepInit(), SWIep_RESULT_SUCCESS) << "other calls run";
  SpeechSimFail("", SWIrec_ERROR_GENERIC_ERROR, 0);
  SpeechSimFail(nullptr, SWIrec_ERROR_GENERIC_ERROR, 0);
  SpeechSimClear();
  EXPECT_EQ(SWIrecInit(nullptr), SWIrec_SUCCESS);
}

TEST_F(Scripted, ADelayHoldsTheCallThenItRuns) {
  using Clock = std::chrono::steady_clock;
  SpeechSimDelay("SWIepInit", 300, 1);
  SpeechSimFail("SWIrecInit", SWIrec_ERROR_BUSY, 1);
  // The failure and the delay are separate entries for one function, each with a count of 1, so
  // the first call meets both and the second, at the end, meets neither.
  SpeechSimDelay("SWIrecInit", 200, 1);
  auto start = Clock::now();
  EXPECT_EQ(SWIepInit(), SWIep_RESULT_SUCCESS);
  // Only a lower bound is checked, as a busy machine may take longer.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  start = Clock::now();
  EXPECT_EQ(SWIrecInit(nullptr), SWIrec_ERROR_BUSY) << "delayed, then failed";
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(SWIrecInit(nullptr), SWIrec_SUCCESS);
}

}  // namespace
