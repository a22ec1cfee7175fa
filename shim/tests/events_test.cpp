// Digits from the channel's events to the client, and the listen time slot.
#include "shim_fixture.h"
#include "sim/board.h"
#include "vendor/srl.h"
#include "vendor/voice.h"

namespace {

using namespace shimtest;

class Events : public ShimTest {
 protected:
  // Presses 'digits' and waits until the board's clock is past the last one
  // (each key 100 ms, 100 ms apart) and the handlers had a moment.
  void Press(const std::string& digits) {
    const int64_t end = simboard::Now() + static_cast<int64_t>(digits.size()) * 200 + 500;
    ASSERT_EQ(simboard::Dtmf(1, digits), "");
    ASSERT_TRUE(Eventually([&] { return simboard::Now() >= end; }, 60000));
    simboard::WaitUntil([] { return false; }, 100);
  }
};

TEST_F(Events, DigitsBetweenTwoServiceCallsArriveAsOneText) {
  Caller("");
  Open();
  ASSERT_EQ(provider->ServiceEvents(), NUANCE_OK);
  Press("123");
  EXPECT_TRUE(callbacks.digits.empty());
  ASSERT_EQ(provider->ServiceEvents(), NUANCE_OK);
  EXPECT_EQ(callbacks.digits, std::vector<std::string>{"123"});
  ASSERT_EQ(provider->ServiceEvents(), NUANCE_OK);
  EXPECT_EQ(callbacks.digits.size(), 1u);
}

TEST_F(Events, TheDigitBufferKeeps255Digits) {
  Board("d41", 400);
  Caller("");
  Open();
  // The channel's own buffer of 31 digits must not stop the events.
  ASSERT_EQ(dx_setdigbuf(OwnHandle(), DX_DIGCYCLIC), 0);
  Press(std::string(256, '7'));
  ASSERT_EQ(provider->ServiceEvents(), NUANCE_OK);
  EXPECT_EQ(callbacks.AllDigits(), std::string(255, '7'));
  EXPECT_NE(Reports().find(" Digit buffer is full"), std::string::npos);
}

TEST_F(Events, TheListenTimeSlotMustBeANumber) {
  Open();
  const std::string slot = std::to_string(simboard::TransmitSlot("line:2"));
  EXPECT_EQ(provider->SetParameter("audio.Dialogic_Orvel.ListenToTimeSlot", "x12"), NUANCE_BAD_PARAMETER);
  EXPECT_NE(Reports().find(" Could not parse TimeSlot value"), std::string::npos);
  EXPECT_EQ(provider->SetParameter("audio.Dialogic_Orvel.ListenToTimeSlot", "-5"), NUANCE_BAD_PARAMETER);
  EXPECT_NE(Reports().find(" Could not listen to timeslot -5"), std::string::npos);
  EXPECT_EQ(provider->SetParameter("audio.Dialogic_Orvel.ListenToTimeSlot", slot.c_str()), NUANCE_OK);
  EXPECT_EQ(provider->SetParameter("audio.Dialogic_Orvel.OffHook", "1"), NUANCE_OK);
  EXPECT_EQ(provider->SetParameter("audio.Dialogic_Orvel.listentotimeslot", slot.c_str()), NUANCE_BAD_PARAMETER);
}

}  // namespace
