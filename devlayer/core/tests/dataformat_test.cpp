// Data formats: coding and tag kept consistent, wave descriptions, durations;
// and the state-path search over a state table.
#include "layer_env.h"
#include "velim/dataformat.h"
#include "velim/enum_names.h"
#include "velim/statepath.h"

namespace {

TEST(DataFormat, DefaultIsLinear8BitMono11025) {
  const CDataFormat def;
  EXPECT_TRUE(def == CDataFormat(CODING_Linear, 11025, 8, 1));
  EXPECT_EQ(def.GetWaveFormatTag(), 1);
  // Differs from the default in sample size alone, so equality has to take the bits into account.
  EXPECT_FALSE(def == CDataFormat(CODING_Linear, 11025, 16, 1));
}

TEST(DataFormat, CodingAndTagDeriveEachOther) {
  // Each row checks both directions separately. Codings without a tag give 0, and tag 0 gives
  // CODING_Unknown, so G726, ASCII and Unicode do not survive the way back.
  const struct { CODING coding; int16_t tag; CODING fromTag; } kCases[] = {
      {CODING_ADPCM, 23, CODING_ADPCM},       {CODING_Linear, 1, CODING_Linear},
      {CODING_Mulaw, 7, CODING_Mulaw},        {CODING_Alaw, 6, CODING_Alaw},
      {CODING_TrueSpeech, 34, CODING_TrueSpeech}, {CODING_IMA_ADPCM, 17, CODING_IMA_ADPCM},
      {CODING_GSM_610, 49, CODING_GSM_610},   {CODING_G726, 0, CODING_Unknown},
      {CODING_ASCII, 0, CODING_Unknown},      {CODING_Unicode, 0, CODING_Unknown},
  };
  for (const auto& c : kCases) {
    CDataFormat f;
    f.SetCoding(c.coding);
    EXPECT_EQ(f.GetWaveFormatTag(), c.tag) << CodingToStr(c.coding);
    EXPECT_EQ(CDataFormat(c.tag, 8000, 8, 1).GetCoding(), c.fromTag) << c.tag;
  }
  EXPECT_EQ(CDataFormat(int16_t{85}, 8000, 8, 1).GetCoding(), CODING_Unknown);
}

TEST(DataFormat, SetWaveFormatTagAloneKeepsTheCoding) {
  CDataFormat f(CODING_Linear, 8000, 16, 1);
  // Sets the tag only and leaves the coding at Linear. Taking over a whole wave description below
  // derives the coding from its tag, so 7 becomes Mulaw.
  f.SetWaveFormatTag(7);
  EXPECT_EQ(f.GetCoding(), CODING_Linear);
  WAVEFORMATEX wf{};
  wf.wFormatTag = 7;
  wf.nChannels = 1;
  wf.nSamplesPerSec = 8000;
  wf.wBitsPerSample = 8;
  EXPECT_TRUE(f.SetWaveFormat(wf));
  EXPECT_EQ(f.GetCoding(), CODING_Mulaw);
  EXPECT_EQ(f.GetSamplesPerSecond(), 8000);
}

TEST(DataFormat, WaveFormatBlockLayouts) {
  // Normally the average is rate * channels * bits / 8: 8000 * 2 * 16 / 8 = 32000, with a block of
  // 4 bytes. Four-bit ADPCM still has a block of 1. TrueSpeech does not follow the formula, which
  // would give 1000, and has a rate of 16000.
  const struct { CODING coding; long rate; int bits; int ch; int align; uint32_t avg; } kCases[] = {
      {CODING_Linear, 8000, 16, 2, 4, 32000}, {CODING_Mulaw, 8000, 8, 1, 1, 8000},
      {CODING_Alaw, 11025, 8, 1, 1, 11025},   {CODING_ADPCM, 8000, 4, 1, 1, 4000},
      {CODING_TrueSpeech, 8000, 1, 1, 1, 16000},
  };
  for (const auto& c : kCases) {
    WAVEFORMATEX wf{};
    ASSERT_TRUE(CDataFormat(c.coding, c.rate, c.bits, c.ch).GetWaveFormat(&wf));
    EXPECT_EQ(wf.nBlockAlign, c.align) << CodingToStr(c.coding);
    EXPECT_EQ(wf.nAvgBytesPerSec, c.avg) << CodingToStr(c.coding);
    EXPECT_EQ(wf.nChannels, c.ch);
    EXPECT_EQ(wf.wBitsPerSample, c.bits);
    EXPECT_EQ(wf.cbSize, 0);
  }
}

TEST(DataFormat, DurationsInBytes) {
  // Half a second of 16-bit stereo at 8000 samples is 8000 * 2 * 2 / 2 = 16000 bytes. With 0 bits
  // per sample the result is 1 byte, not 0, and that byte converts back to 10 tenths.
  const struct { CODING coding; int bits; int ch; long tenths; long bytes; } kCases[] = {
      {CODING_Linear, 8, 1, 10, 8000}, {CODING_ADPCM, 4, 1, 10, 4000},
      {CODING_Linear, 16, 2, 5, 16000}, {CODING_Linear, 0, 1, 10, 1},
      {CODING_ADPCM, 4, 1, 3, 1200},
  };
  for (const auto& c : kCases) {
    const CDataFormat f(c.coding, 8000, c.bits, c.ch);
    long bytes = 0, tenths = 0;
    EXPECT_TRUE(f.TenthsToBytes(c.tenths, &bytes));
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_TRUE(f.BytesToTenths(c.bytes, &tenths));
    EXPECT_EQ(tenths, c.tenths);
  }
  long tenths = 0;
  CDataFormat(CODING_ADPCM, 8000, 4, 1).BytesToTenths(4199, &tenths);   // 10.4975 rounds to 10
  EXPECT_EQ(tenths, 10);
  CDataFormat(CODING_ADPCM, 8000, 4, 1).BytesToTenths(4200, &tenths);   // 10.5 rounds up
  EXPECT_EQ(tenths, 11);
}

class DataFormatErrors : public LayerEnv {};

TEST_F(DataFormatErrors, UnsupportedTagIsReported) {
  CDataFormat f;
  f.SetCoding(CODING_G726);
  WAVEFORMATEX wf{};
  EXPECT_FALSE(f.GetWaveFormat(&wf));
  EXPECT_EQ(LastError(), 41001);
  // The number in the text is the tag, 0 because G726 has none; the coding's name follows it.
  EXPECT_EQ(LastText(), "Velim Resource Manager error:This Wave format not supported 0 CODING_G726");
}

// Event rows (COMMAND_NONE) are the edges; command rows are not.
const STATETABLEROW kTable[] = {
    {DEVSTATE_Idle, COMMAND_Play, DEVSTATE_Playing},
    {DEVSTATE_Playing, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Idle, COMMAND_NONE, DEVSTATE_Calling},
    {DEVSTATE_Calling, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Calling, COMMAND_NONE, DEVSTATE_Connected},
    {DEVSTATE_Connected, COMMAND_NONE, DEVSTATE_Disconnecting},
    {DEVSTATE_Idle, COMMAND_NONE, DEVSTATE_Closing},
    {DEVSTATE_Closing, COMMAND_NONE, DEVSTATE_Closed},
};

TEST(StatePath, FindsTheFirstPathInTableOrder) {
  // A path lists the states that are left, without the target. Idle to Disconnecting runs through
  // Calling and Connected; the row from Calling back to Idle leads nowhere new. Equal ends count
  // as found with an empty path.
  const struct {
    DEVSTATE from, to;
    bool found;
    std::vector<DEVSTATE> path;
  } kCases[] = {
      {DEVSTATE_Idle, DEVSTATE_Idle, true, {}},
      {DEVSTATE_Idle, DEVSTATE_Disconnecting, true, {DEVSTATE_Idle, DEVSTATE_Calling, DEVSTATE_Connected}},
      {DEVSTATE_Idle, DEVSTATE_Closed, true, {DEVSTATE_Idle, DEVSTATE_Closing}},
      {DEVSTATE_Idle, DEVSTATE_Playing, false, {}},   // only a command leads there
      {DEVSTATE_Closed, DEVSTATE_Idle, false, {}},
  };
  for (const auto& c : kCases) {
    DEVSTATE path[8] = {};
    int length = -1;
    // Starts as the opposite of the expected answer, so the search has to write it. An unreachable
    // target is not an error: the call still returns true.
    bool found = !c.found;
    ASSERT_TRUE(FindStatePath(kTable, std::size(kTable), c.from, c.to, path, 8, &length, &found));
    EXPECT_EQ(found, c.found) << DevStateToStr(c.to);
    EXPECT_EQ(std::vector<DEVSTATE>(path, path + (found ? length : 0)), c.path);
  }
}

TEST(StatePath, CopiesNoMoreThanTheCapacity) {
  DEVSTATE path[2] = {DEVSTATE_Undefined, DEVSTATE_Undefined};
  int length = 0;
  bool found = false;
  ASSERT_TRUE(FindStatePath(kTable, std::size(kTable), DEVSTATE_Idle, DEVSTATE_Disconnecting, path,
                            1, &length, &found));
  EXPECT_TRUE(found);
  // The length is that of the whole path even though only one state fits; the untouched path[1]
  // shows that nothing was written past the capacity.
  EXPECT_EQ(length, 3);
  EXPECT_EQ(path[0], DEVSTATE_Idle);
  EXPECT_EQ(path[1], DEVSTATE_Undefined);
}

class StatePathErrors : public LayerEnv {};

TEST_F(StatePathErrors, APathBeyond32StatesIsReported) {
  std::vector<STATETABLEROW> chain;
  // Forty rows that form one line from state 1000 to 1040, so there is exactly one path to each
  // target.
  for (int s = 1000; s < 1040; ++s)
    chain.push_back({static_cast<DEVSTATE>(s), COMMAND_NONE, static_cast<DEVSTATE>(s + 1)});
  DEVSTATE path[40];
  int length = 0;
  bool found = false;
  ASSERT_TRUE(FindStatePath(chain.data(), chain.size(), DEVSTATE(1000), DEVSTATE(1032), path, 40,
                            &length, &found));
  // Reaching 1032 leaves states 1000 to 1031, which is 32 and just fits. Target 1033 needs 33 and
  // fails although the caller's array holds 40, so the limit belongs to the search itself.
  EXPECT_EQ(length, 32);
  EXPECT_FALSE(FindStatePath(chain.data(), chain.size(), DEVSTATE(1000), DEVSTATE(1033), path, 40,
                             &length, &found));
  EXPECT_EQ(LastError(), 179001);
  EXPECT_EQ(LastText(),
            "Velim Resource Manager error:Internal error: OvStatePath too long Unknown1000->Unknown1033");
}

}  // namespace
