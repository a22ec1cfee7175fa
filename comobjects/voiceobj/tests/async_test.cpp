// The asynchronous mode of the voice object on the simulated board.
#include "voice_board.h"

#include "sim/board.h"

#include <chrono>

namespace voicetest {
namespace {

class AsyncMode : public VoiceBoardTest {
 protected:
  void SetUp() override {
    VoiceBoardTest::SetUp();
    ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  }
};

TEST_F(AsyncMode, AMemberReturnsAtOnceAndWaitAsyncCollectsItsEnd) {
  RingAndWait(voice_.Get());
  ASSERT_EQ(voice_->EnableAsync(), S_OK) << LastErrorText();
  ASSERT_EQ(voice_->AnswerCall(), S_OK) << LastErrorText();
  // A second command while one is pending is refused.
  EXPECT_EQ(voice_->RejectCall(), ObjectError(20018));
  EXPECT_EQ(LastErrorText(), "Already executing Async function");
  std::size_t from = sink_.seen.size();
  ASSERT_EQ(voice_->WaitAsync(), S_OK) << LastErrorText();
  EXPECT_TRUE(PumpUntil([&] { return sink_.Has("TrunkStateChange(105,107)", from); })) << ::testing::PrintToString(sink_.seen);
  EXPECT_EQ(voice_->WaitAsync(), ObjectError(20044));
  EXPECT_EQ(LastErrorText(), "No Async function pending");
}

TEST_F(AsyncMode, WithTheCompleteEventTheEndFiresAsyncComplete) {
  RingAndWait(voice_.Get());
  ASSERT_EQ(voice_->EnableAsync(), S_OK);
  ASSERT_EQ(voice_->EnableAsyncCompleteEvent(), S_OK);
  std::size_t from = sink_.seen.size();
  ASSERT_EQ(voice_->AnswerCall(), S_OK) << LastErrorText();
  EXPECT_EQ(voice_->WaitAsync(), ObjectError(20040));
  EXPECT_EQ(LastErrorText(), "Async complete event terminates the async operation");
  EXPECT_TRUE(PumpUntil([&] { return sink_.Has("AsyncComplete()", from); }));
  // Nothing pending any more: a new command is taken.
  EXPECT_EQ(voice_->DisableAsyncCompleteEvent(), S_OK);
}

TEST_F(AsyncMode, OutsideAsynchronousModeWaitAsyncIsRefusedAndAssignmentsToo) {
  EXPECT_EQ(voice_->WaitAsync(), ObjectError(20018));
  EXPECT_EQ(LastErrorText(), "Async mode not enabled");
  ASSERT_EQ(voice_->EnableAsync(), S_OK);
  ASSERT_EQ(voice_->put_AutoAssignMedia(VARIANT_FALSE), S_OK);
  EXPECT_EQ(voice_->MediaAssign(1), ObjectError(20043));
  ASSERT_EQ(voice_->TrunkUnassign(), ObjectError(20043));
  // With AutoAssignMedia on, a media assignment is let through in
  // asynchronous mode, and the unassignment it makes ends that mode.
  ASSERT_EQ(voice_->put_AutoAssignMedia(VARIANT_TRUE), S_OK);
  VARIANT_BOOL async = VARIANT_FALSE;
  ASSERT_EQ(voice_->get_AsyncMode(&async), S_OK);
  ASSERT_EQ(async, VARIANT_TRUE);
  ASSERT_EQ(voice_->MediaAssign(-1), S_OK) << LastErrorText();
  ASSERT_EQ(voice_->get_AsyncMode(&async), S_OK);
  EXPECT_EQ(async, VARIANT_FALSE);
  ASSERT_EQ(voice_->TrunkUnassign(), S_OK);
}

}  // namespace
}  // namespace voicetest
