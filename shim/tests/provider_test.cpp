// The entry, Open and its configuration, and the provider's own answers.
#include <cstring>

#include "shim_fixture.h"

namespace {

using namespace shimtest;

TEST_F(ShimTest, TheEntryHandsOutAProviderOnlyForItsExactName) {
  AudioProviderLoadMethods entry = Entry();
  ASSERT_NE(entry, nullptr);
  // Wrong in case, one letter too long, one too short, and empty: the name has to match exactly.
  for (const char* wrong : {"dialogic_orvel", "Dialogic_OrvelX", "Dialogic_Orve", ""}) {
    // A non-null start value, so that the null check below proves the entry cleared the pointer
    // itself.
    AudioProviderInfo* p = reinterpret_cast<AudioProviderInfo*>(1);
    EXPECT_EQ(entry(&p, wrong), NUANCE_UNKNOWN_PROVIDER) << wrong;
    EXPECT_EQ(p, nullptr) << wrong;
  }
  AudioProviderInfo* p = nullptr;
  ASSERT_EQ(entry(&p, "Dialogic_Orvel"), NUANCE_OK);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->release, nullptr);
  EXPECT_STREQ(p->ProviderName(), "Dialogic_Orvel");
  EXPECT_EQ(p->release(p), 0);
}

TEST_F(ShimTest, OpenTakesOnlyTheDebugLevelAndRefusesOtherEntriesBeforeTheChannelOpens) {
  AudioProviderInfo* p = nullptr;
  ASSERT_EQ(Entry()(&p, "Dialogic_Orvel"), NUANCE_OK);
  // Handed to the fixture at once, so TearDown releases it even if an assertion ends the test
  // early.
  provider = p;
  // The first entry alone would be accepted; the second makes Open refuse the whole list. The
  // empty entry ends it.
  const AudioProviderParameter other[] = {{"audio.Dialogic_Orvel.DebugLevel", "0"}, {"audio.Other", "1"}, {}};
  EXPECT_EQ(p->Open(kChannel, &kMulaw, other, 0), NUANCE_BAD_CONFIGURATION);
  int first = 0, second = 0;
  EXPECT_EQ(p->StartRecording(&first, &second), NUANCE_AUDIO_FAILED) << "no channel behind it";
  // StopRecording succeeds although the start failed: no stream was begun, and its restore step
  // returns NUANCE_OK even when the channel cannot be queried.
  EXPECT_EQ(p->StopRecording(), NUANCE_OK);
  EXPECT_EQ(p->Open("", &kMulaw, nullptr, 0), NUANCE_AUDIO_OPEN_FAILED);
  EXPECT_EQ(p->Open("dxxxB9C9", &kMulaw, nullptr, 0), NUANCE_AUDIO_OPEN_FAILED) << "no such channel";
  // Parameter names are matched without regard to case, unlike the provider's name. The same
  // provider can still be opened after the refusals above.
  const AudioProviderParameter level[] = {{"AUDIO.dialogic_orvel.debuglevel", "0"}, {}};
  EXPECT_EQ(p->Open(kChannel, &kMulaw, level, 0), NUANCE_OK);
}

// A second Open keeps the channel: a stream started before it still runs.
TEST_F(ShimTest, ASecondOpenKeepsTheOpenChannel) {
  Caller("tone:700:60000");
  Open();
  int first = 0, second = 0;
  ASSERT_EQ(provider->StartRecording(&first, &second), NUANCE_OK);
  EXPECT_EQ(provider->Open(kChannel, &kMulaw, nullptr, 0), NUANCE_OK);
  char buffer[512];
  int total = 0;
  EXPECT_TRUE(Eventually([&] {
    // ReadRecording sets count to 0 before anything else, so a refused read adds nothing to the
    // total.
    int count = 0;
    provider->ReadRecording(buffer, sizeof buffer, &count, 0);
    return (total += count) > 4000;
  }));
}

TEST_F(ShimTest, NameFormatAndTheFixedAnswers) {
  Open();
  char name[16];
  EXPECT_EQ(provider->GetName(name, sizeof name), NUANCE_OK);
  EXPECT_STREQ(name, kChannel);
  // The length without the terminator: 8 for dxxxB1C1. A buffer of that size is too small and
  // receives the first 7 characters, dxxxB1C, and a terminator.
  const int exact = static_cast<int>(std::strlen(kChannel));
  EXPECT_EQ(provider->GetName(name, exact), NUANCE_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::string(name), std::string(kChannel).substr(0, exact - 1));
  AudioFormat format{};
  EXPECT_EQ(provider->GetFormat(&format), NUANCE_OK);
  EXPECT_EQ(format.encoding, AUDIO_ENCODING_MULAW);
  int count = 0;
  const AudioFormat* formats = provider->GetSupportedFormats(&count);
  ASSERT_EQ(count, 2);
  // The two formats share rate and sample size and differ only in the encoding, 1 and then 2.
  EXPECT_EQ((std::vector<int>{formats[0].samplesPerSecond, formats[0].bitsPerSample, formats[0].encoding,
                              formats[1].samplesPerSecond, formats[1].bitsPerSample, formats[1].encoding}),
            (std::vector<int>{8000, 8, 1, 8000, 8, 2}));
  EXPECT_EQ(provider->SetInputGain(1), NUANCE_UNSUPPORTED_OPERATION);
  EXPECT_EQ(provider->SetIntParameter("x", 1, 0), NUANCE_BAD_PARAMETER);
  int value = 0, other = 0;
  EXPECT_EQ(provider->IsFullDuplex(&value), NUANCE_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(provider->GetLineStatus(&value, &other), NUANCE_UNSUPPORTED_OPERATION);
  // value held 1 from the call before, so -1 shows that the unsupported call still writes its
  // output.
  EXPECT_EQ(value, -1);
  EXPECT_EQ(provider->InterfaceVersion(), 1);
}

}  // namespace
