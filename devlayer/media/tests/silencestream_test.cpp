// Silence streams: frames, ramps, states and the fades they deliver.
#include <vector>
#include "media_env.h"
#include "velim/silencestream.h"

namespace {

using SilenceStreamTest = MediaEnv;
using Samples = std::vector<short>;

// The request is for 8-bit mu-law, yet the stream reports and delivers 16-bit linear at the same
// rate, so byte counts in these tests are twice the sample counts.
CSilenceStream* Open(long rate) {
  CDataFormat f(CODING_Mulaw, rate, 8, 1);
  CStream* s = nullptr;
  EXPECT_TRUE(CStreamMgr::OpenSilenceStream(&s, f));
  return static_cast<CSilenceStream*>(s);
}

// Writes two little-endian samples, of which only the second matters: the ramps start from the
// last sample written. Going through unsigned short keeps the high byte of negative values right,
// so -1000 (0xFC18) is sent as 18 FC.
void Feed(CSilenceStream& s, short last) {
  const unsigned char bytes[4] = {0x11, 0x22, static_cast<unsigned char>(last),
                                  static_cast<unsigned char>(static_cast<unsigned short>(last) >> 8)};
  long written = 0;
  ASSERT_TRUE(s.Write(bytes, 4, &written));
  EXPECT_EQ(written, 4);
}

// The buffer is filled with 0xAB so that bytes reported as read but never written show up as odd
// samples instead of passing for silence. Only the bytes counted in got are decoded.
Samples ReadSamples(CSilenceStream& s, long bytes, bool* end = nullptr) {
  std::vector<unsigned char> buf(static_cast<size_t>(bytes) + 2, 0xAB);
  long got = 0;
  bool e = false;
  EXPECT_TRUE(s.Read(buf.data(), bytes, bytes, &got, &e));
  if (end) *end = e;
  Samples out;
  for (long i = 0; i + 1 < got; i += 2)
    out.push_back(static_cast<short>(buf[static_cast<size_t>(i)] | buf[static_cast<size_t>(i) + 1] << 8));
  return out;
}

TEST_F(SilenceStreamTest, FramesFollowTheRate) {
  // A frame is 20 ms, rounded down: 11025 / 50 gives 220. The step is full scale spread over a
  // frame, also rounded down: 32768 / 220 gives 148.
  struct Case {
    long rate, frame, step;
  } cases[] = {{8000, 160, 204}, {11025, 220, 148}, {6000, 120, 273}};
  for (const Case& c : cases) {
    StreamRef s{Open(c.rate)};
    auto& silence = *static_cast<CSilenceStream*>(s.s);
    EXPECT_EQ(silence.FrameSamples(), c.frame);
    EXPECT_EQ(silence.RampStep(), c.step);
    EXPECT_EQ(silence.GetState(), CSilenceStream::Idle);
    CDataFormat f;
    ASSERT_TRUE(s->GetFormat(&f));
    EXPECT_EQ(f, CDataFormat(CODING_Linear, c.rate, 16, 1));
  }
  // Starts as a non-null dummy so that the check below proves a failed open sets the pointer to
  // null.
  CStream* none = reinterpret_cast<CStream*>(0x1);
  CDataFormat zero(CODING_Mulaw, 0, 8, 1);
  EXPECT_FALSE(CStreamMgr::OpenSilenceStream(&none, zero));
  EXPECT_EQ(none, nullptr);
}

TEST_F(SilenceStreamTest, RampsFadeFromTheLastSample) {
  // The buffer holds the fade-down and then its mirror image, each RampLength samples long. From
  // 1000 in steps of 204 the fall is 796, 592, 388, 184, 0; the rise starts at 184, not 204,
  // because it repeats those values backwards and ends on the sample itself. Even a last sample of
  // 0 gets a ramp of length 1.
  struct Case {
    short last;
    Samples ramp;
  } cases[] = {
      {1000, {796, 592, 388, 184, 0, 184, 388, 592, 796, 1000}},
      {-1000, {-796, -592, -388, -184, 0, -184, -388, -592, -796, -1000}},
      {0, {0, 0}},
      {204, {0, 204}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    StreamRef s{Open(8000)};
    auto& silence = *static_cast<CSilenceStream*>(s.s);
    Feed(silence, c.last);
    EXPECT_EQ(Samples(silence.Ramp(), silence.Ramp() + 2 * silence.RampLength()), c.ramp);
  }
  // The loudest sample still fits in one frame.
  for (short last : {short(32767), short(-32768)}) {
    // At 8000 Hz, 160 steps of 204 cover only 32640, less than full scale, so the fade can't reach
    // 0 within a frame by even steps alone. The checks pin what must hold anyway: it fits, touches
    // 0 and returns to the exact sample.
    StreamRef s{Open(8000)};
    auto& silence = *static_cast<CSilenceStream*>(s.s);
    Feed(silence, last);
    EXPECT_LE(silence.RampLength(), silence.FrameSamples());
    EXPECT_EQ(silence.Ramp()[silence.RampLength() - 1], 0);
    EXPECT_EQ(silence.Ramp()[2 * silence.RampLength() - 1], last);
  }
}

// The calls depend on their order: everything up to the one-byte InterpolateSilence runs in Idle
// and must leave the stream there, or the move to Starting would be refused.
TEST_F(SilenceStreamTest, StatesMoveOnlyAsAllowed) {
  StreamRef s{Open(8000)};
  auto& silence = *static_cast<CSilenceStream*>(s.s);
  EXPECT_FALSE(silence.SetState(CSilenceStream::Pure));
  ExpectError("SilenceStream", 5, "Internal Error: Only Starting=>Pure permitted");
  EXPECT_FALSE(silence.SetState(CSilenceStream::Ending));
  ExpectError("SilenceStream", 6, "Only Starting=>Ending or Pure=>Ending permitted");
  EXPECT_FALSE(silence.SetState(7));
  ExpectError("SilenceStream", 24, "Internal Error: Unknown state to transition to");
  const unsigned char one = 1;
  EXPECT_FALSE(silence.InterpolateSilence(&one, 1));
  ExpectError("SilenceStream", 7, "Internal Error: Not enough input audio available to interpolate");
  EXPECT_TRUE(silence.SetState(CSilenceStream::Starting));
  EXPECT_FALSE(silence.SetState(CSilenceStream::Starting));
  ExpectError("SilenceStream", 4, "Internal Error: Only Idle=>Starting permitted");
  // Two bytes make a whole sample, so here the state is the reason for the refusal and not the
  // amount of audio.
  EXPECT_FALSE(silence.InterpolateSilence("ab", 2));
  ExpectError("SilenceStream", 9, "Internal Error: Wrong state - Silence Stream is not Idle.");
  char buf[4];
  long got = 0;
  bool end = false;
  // Asks for four bytes while stating a buffer size of two.
  EXPECT_FALSE(s->Read(buf, 4, 2, &got, &end));
  ExpectError("SilenceStream", 16, "size of buffer is less than requested bytes");
}

TEST_F(SilenceStreamTest, FadeDownThenPureThenBackUp) {
  StreamRef s{Open(8000)};
  auto& silence = *static_cast<CSilenceStream*>(s.s);
  Feed(silence, 1000);
  EXPECT_EQ(ReadSamples(silence, 6), Samples({0, 0, 0}));  // Idle: flat silence
  ASSERT_TRUE(silence.SetState(CSilenceStream::Starting));
  // Eight samples are asked for and the fade has five, so the same read fills up with zeros and
  // moves the stream on to Pure.
  EXPECT_EQ(ReadSamples(silence, 16), Samples({796, 592, 388, 184, 0, 0, 0, 0}));
  EXPECT_EQ(silence.GetState(), CSilenceStream::Pure);
  EXPECT_EQ(ReadSamples(silence, 4), Samples({0, 0}));
  ASSERT_TRUE(silence.SetState(CSilenceStream::Ending));
  bool end = false;
  EXPECT_EQ(ReadSamples(silence, 6, &end), Samples({184, 388, 592}));
  EXPECT_FALSE(end);
  // The fade-up has five samples and three are gone, so a request for 100 bytes returns just the
  // last two, sets the end flag and puts the stream back to Idle.
  EXPECT_EQ(ReadSamples(silence, 100, &end), Samples({796, 1000}));
  EXPECT_TRUE(end);
  EXPECT_EQ(silence.GetState(), CSilenceStream::Idle);
}

TEST_F(SilenceStreamTest, CutShortFadeComesBackFromWhereItStopped) {
  // Two of the five fade-down samples have been read when Ending is set, leaving three down and
  // five up, 16 bytes in all. A read of 100 bytes has room for them; one of 6 bytes hasn't, so it
  // turns round at once and rises from 388.
  struct Case {
    long second;
    Samples expect;
  } cases[] = {
      {100, {388, 184, 0, 184, 388, 592, 796, 1000}},  // room for all: the fade-out ends first
      {6, {388, 592, 796}},                             // mirrored from the midpoint
  };
  for (const Case& c : cases) {
    StreamRef s{Open(8000)};
    auto& silence = *static_cast<CSilenceStream*>(s.s);
    Feed(silence, 1000);
    ASSERT_TRUE(silence.SetState(CSilenceStream::Starting));
    EXPECT_EQ(ReadSamples(silence, 4), Samples({796, 592}));
    ASSERT_TRUE(silence.SetState(CSilenceStream::Ending));
    EXPECT_EQ(ReadSamples(silence, c.second), c.expect);
  }
}

}  // namespace
