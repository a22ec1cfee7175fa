// The wave device (CWaveMedia) over the WAV-file back end: tones and digits
// as real samples, records ended by silence, time or terminating digits,
// get-digits, the wave messages, and the ALSA back end on a machine without
// a sound card.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "mediadev_support.h"
#include "platform/ini.h"
#include "platform/window.h"
#include "velim/tone.h"
#include "velim/tonemgr.h"
#include "wavemedia.h"

using namespace mediatest;
using devtest::PumpUntil;

namespace {

const CDataFormat kLinear16(CODING_Linear, 8000, 16, 1);
// One byte per sample at 8000 samples a second, so a byte count divided by 8000 gives the seconds;
// the limits in the tests below rest on this.
const CDataFormat kWaveLinear8(CODING_Linear, 8000, 8, 1);

// Appends the lowest n bytes of v, least significant first: 8000 is 0x1F40 and goes out as 40 1F
// 00 00 for n = 4. n must not exceed 4, as the shift would then reach the width of v.
void PutLe(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Builds a mono PCM file with the plain 44-byte header, the same layout that Samples16 expects
// when it skips to byte 44.
Bytes MakeWav(const Bytes& data, uint32_t rate, uint32_t bits) {
  Bytes w{'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data.
  PutLe(w, 36 + static_cast<uint32_t>(data.size()), 4);
  for (char c : std::string("WAVEfmt ")) w.push_back(static_cast<unsigned char>(c));
  // The format chunk has 16 bytes: PCM tag 1, one channel, sample rate, bytes per second, bytes
  // per sample and bits. For 8000 Hz and 16 bits the derived values are 16000 and 2.
  PutLe(w, 16, 4);
  PutLe(w, 1, 2);
  PutLe(w, 1, 2);
  PutLe(w, rate, 4);
  PutLe(w, rate * bits / 8, 4);
  PutLe(w, bits / 8, 2);
  PutLe(w, bits, 2);
  for (char c : std::string("data")) w.push_back(static_cast<unsigned char>(c));
  PutLe(w, static_cast<uint32_t>(data.size()), 4);
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

// 16-bit samples of the data chunk of a WAV file the back end wrote.
std::vector<int> Samples16(const Bytes& wav) {
  std::vector<int> s;
  // Starts behind the 44-byte header. The test on i + 1 drops an odd last byte and gives an empty
  // list for a file with no data.
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    s.push_back(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8)));
  return s;
}

// Relative power of one frequency (Goertzel) over samples [from, to).
double Power(const std::vector<int>& s, size_t from, size_t to, double freq) {
  // The 8000 is the sample rate, so this holds only for audio at that rate.
  const double k = 2 * std::cos(2 * M_PI * freq / 8000);
  double a = 0, b = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    const double c = s[i] + k * a - b;
    b = a;
    a = c;
  }
  // Dividing by the square of the window length makes windows of different length comparable, such
  // as 1600 samples of tone against 700 of pause. The window must not be empty.
  return (a * a + b * b - k * a * b) / double(to - from) / double(to - from);
}

// 8-bit unsigned audio: 'loud' samples of a square wave, then 'quiet' of near silence.
Bytes LoudThenQuiet(size_t loud, size_t quiet) {
  Bytes b;
  // Changes level every 4 samples, a 1000 Hz square wave at 8000 samples a second, swinging 100
  // either side of the midpoint 128. The quiet part swings by only 2, so it is not perfectly
  // constant yet should count as silence.
  for (size_t i = 0; i < loud; ++i) b.push_back((i / 4) % 2 ? 228 : 28);
  for (size_t i = 0; i < quiet; ++i) b.push_back(i % 2 ? 130 : 126);
  return b;
}

class WaveTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    manager.techs[TECHTYPE_WaveMedia] = {RESTYPE_Media, 12, 4};
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_WaveMedia, 0, REGID_ListenType, LISTENTYPE_None));
    // The back end and both file names are in place before the device is opened. Single tests add
    // OutputAppend or RealTime later, before the command that needs them.
    Setting("Backend", "file");
    Setting("OutputFile", Path("out.wav"));
    Setting("InputFile", Path("in.wav"));
    media = OpenDevice<CWaveMedia>(0);
    ASSERT_NE(media, nullptr);
  }

  static void Setting(const char* key, const std::string& value) {
    WritePrivateProfileString("WaveDevice", key, value.c_str(), "Velim.INI");
  }

  // The stream is handed to the caller, who has to release it; the tests do so by wrapping it in a
  // StreamRef. If opening fails, the test is marked as failed and null comes back.
  CStream* File(const std::string& name, const CDataFormat& format, bool forWriting) {
    CStream* s = nullptr;
    EXPECT_TRUE(CStreamMgr::OpenFile(&s, Path(name).c_str(), FILETYPE_Raw, format, forWriting));
    return s;
  }

  bool WaitIdle() { return PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }, 10000); }

  void Keys(const std::string& keys) {
    // Digits arrive as posted messages, so they are not in the buffer until the queue has been
    // pumped.
    for (char c : keys) ASSERT_TRUE(media->PostTechMsg(0, static_cast<WPARAM>(c), 0));
    // The wait looks at the total number pending, so digits buffered earlier count towards it.
    // With an empty buffer it means that all of these keys have arrived.
    ASSERT_TRUE(PumpUntil([&] { return media->PendingDigits().size() >= keys.size(); }, 2000));
  }

  std::string Taken() {
    char buffer[80] = {};
    int length = 0;
    EXPECT_TRUE(media->GetDigitBuffer(buffer, sizeof buffer, &length));
    return buffer;
  }

  // Records from in.wav into rec.raw (8-bit linear); the bytes recorded.
  size_t Record(long maxTime, long maxSilence, const char* term = "") {
    // A file left by an earlier call is removed first, so the size returned belongs to this
    // recording alone.
    std::remove(Path("rec.raw").c_str());
    {
      // The inner scope gives up the stream before the file is measured.
      StreamRef out{File("rec.raw", kWaveLinear8, true)};
      EXPECT_TRUE(media->Record(*out, maxTime, maxSilence, term));
      EXPECT_TRUE(WaitIdle());
    }
    return ReadBytes("rec.raw").size();
  }

  CWaveMedia* media = nullptr;
};

TEST_F(WaveTest, ADtmfToneRendersBothFrequencies) {
  CTone* tone = nullptr;
  ASSERT_TRUE(CToneMgr::OpenDTMF('0', &tone));
  ASSERT_TRUE(media->PlayTone(*tone, ""));
  // The tone is closed right after the call, possibly while it is still sounding, so the device
  // must not depend on the caller's object from here on.
  CToneMgr::Close(*tone);
  ASSERT_TRUE(WaitIdle());
  const std::vector<int> s = Samples16(ReadBytes("out.wav"));
  // 200 ms on, 100 ms off at 8 kHz.
  ASSERT_EQ(s.size(), 2400u);
  // 941 and 1336 Hz are the pair for the digit 0. Only the first 1600 samples are measured, the
  // 200 ms in which the tone is on.
  const double low = Power(s, 0, 1600, 941), high = Power(s, 0, 1600, 1336);
  // Other keypad frequencies, from both groups, must each be at least 50 times weaker than the two
  // wanted ones.
  for (double other : {697.0, 770.0, 852.0, 1209.0, 1477.0}) {
    EXPECT_GT(low, 50 * Power(s, 0, 1600, other)) << other;
    EXPECT_GT(high, 50 * Power(s, 0, 1600, other)) << other;
  }
  // Starts 100 samples after the end of the tone and must find the pause practically silent.
  EXPECT_LT(Power(s, 1700, 2400, 941), low / 1000);
}

TEST_F(WaveTest, PlayDigitsPlaysEachDigitsTones) {
  // The output then holds both digits one after the other: 2 times 2400 samples gives the 4800
  // expected below.
  Setting("OutputAppend", "1");
  ASSERT_TRUE(media->PlayDigits("19"));
  EXPECT_EQ(media->GetState(), DEVSTATE_PlayingDigits);
  ASSERT_TRUE(WaitIdle());
  const std::vector<int> s = Samples16(ReadBytes("out.wav"));
  ASSERT_EQ(s.size(), 4800u);
  // Digit 1 is 697 and 1209 Hz from sample 0, digit 9 is 852 and 1477 Hz from sample 2400. The
  // absent frequency is the low tone of the other digit, so digits played in the wrong order fail.
  struct Digit {
    size_t from;
    double low, high, absent;
  } digits[] = {{0, 697, 1209, 852}, {2400, 852, 1477, 697}};
  for (const Digit& d : digits) {
    SCOPED_TRACE(d.from);
    const double low = Power(s, d.from, d.from + 1600, d.low);
    EXPECT_GT(low, 50 * Power(s, d.from, d.from + 1600, d.absent));
    EXPECT_GT(Power(s, d.from, d.from + 1600, d.high), 50 * Power(s, d.from, d.from + 1600, d.absent));
  }
}

TEST_F(WaveTest, TooManyDigitsAreRefused) {
  // A count of exactly 32 is already refused, for playing and for getting alike, and neither
  // refusal may move the device out of Idle.
  EXPECT_FALSE(media->PlayDigits(std::string(32, '1').c_str()));
  ExpectError("Wave", 15, "32 is too many digits to play. Max=32");
  EXPECT_FALSE(media->GetDigits(32, 5, 0, ""));
  ExpectError("Wave", 43, "32 is too many digits to get. Max=32");
  EXPECT_EQ(media->GetState(), DEVSTATE_Idle);
}

TEST_F(WaveTest, TheSixtyFourthPendingDigitIsRefused) {
  Keys(std::string(63, '5'));
  ASSERT_TRUE(media->PostTechMsg(0, '6', 0));
  // Waits for the error and not for the buffer, since a refused digit leaves the number pending
  // unchanged.
  ASSERT_TRUE(PumpUntil([&] { return LastError() == FileToHelpIndex("Wave", 45); }, 2000));
  ExpectError("Wave", 45, "Internal error: Digit buffer overflow");
  // The new digit is the one dropped; the 63 already stored keep their place.
  EXPECT_EQ(media->PendingDigits(), std::string(63, '5'));
}

TEST_F(WaveTest, GetDigitsWaitsForTheCountOrTakesWhatIsBuffered) {
  Keys("12");
  ASSERT_TRUE(media->GetDigits(3, 10, 0, ""));
  // The condition is never true, so this just pumps messages for 100 ms. The request must still be
  // open afterwards, with two of three digits there.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(media->GetState(), DEVSTATE_GettingDigits);
  Keys("3");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Taken(), "123");

  // "4567" with a count of 3 gives 456 and leaves the 7. A first timeout of 0 takes the single 4
  // without waiting. A terminator ends the request early and is itself taken, so "4#56" gives "4#"
  // and leaves 56. A count of 0 takes nothing.
  struct Case {
    const char* buffered;
    int count;
    long firstTimeout;
    const char* term;
    const char* taken;
    const char* left;
  } cases[] = {
      {"456", 3, 10, "", "456", ""},
      {"4567", 3, 10, "", "456", "7"},
      {"4", 3, 0, "", "4", ""},
      {"4#56", 3, 10, "#", "4#", "56"},
      {"45", 0, 10, "", "", "45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffered);
    // The second case leaves a 7 behind, which would otherwise come first in the third.
    ASSERT_TRUE(media->ClearDigitBuffer());
    Keys(c.buffered);
    ASSERT_TRUE(media->GetDigits(c.count, c.firstTimeout, 0, c.term));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Taken(), c.taken);
    EXPECT_EQ(media->PendingDigits(), c.left);
  }
}

TEST_F(WaveTest, ABufferedTerminatorEndsRecordAndToneBeforeTheDevice) {
  WriteBytes("in.wav", MakeWav(LoudThenQuiet(8000, 0), 8000, 8));
  Keys("*");
  // The star was pressed before the record began, so not a byte of the loud input may be written.
  EXPECT_EQ(Record(5, 0, "#*"), 0u);
  CTone* tone = nullptr;
  ASSERT_TRUE(CToneMgr::OpenDTMF('5', &tone));
  // The same star ends this command too, which shows that the record did not remove it from the
  // buffer.
  ASSERT_TRUE(media->PlayTone(*tone, "*"));
  CToneMgr::Close(*tone);
  ASSERT_TRUE(WaitIdle());
  // The output file must not even exist: the command ended before the device was opened for
  // output.
  EXPECT_FALSE(std::ifstream(Path("out.wav")).good());
}

TEST_F(WaveTest, RecordEndsOnSilenceTimeOrTheEndOfTheInput) {
  // One second of sound, then four of near silence.
  WriteBytes("in.wav", MakeWav(LoudThenQuiet(8000, 32000), 8000, 8));
  // Limits are in seconds, results in bytes at 8000 a second. For 10/2 that is one second of sound
  // plus two of silence, 24000 bytes. Ends found by silence are allowed up to 1024 bytes more; the
  // others must be exact.
  struct Case {
    long maxTime, maxSilence;
    size_t atLeast, atMost;
  } cases[] = {
      {10, 1, 16000, 16000 + 2 * 512},  // one second of silence after the sound
      {10, 2, 24000, 24000 + 2 * 512},
      {10, 0, 40000, 40000},            // silence detection off: the input runs dry
      {10, 10, 40000, 40000},           // maximum silence not below the maximum time: off
      {3, 1, 16000, 16000 + 2 * 512},
      {2, 0, 16000, 16000},             // the time limit, to the byte
      {0, 0, 0, 0},                     // no time at all: ends after the first buffer
  };
  // All cases read the same in.wav, each from its beginning, so their order does not matter.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxTime << "/" << c.maxSilence);
    const size_t got = Record(c.maxTime, c.maxSilence);
    EXPECT_GE(got, c.atLeast);
    EXPECT_LE(got, c.atMost);
  }
}

TEST_F(WaveTest, RecordConvertsTheInputToTheStreamsFormat) {
  Bytes pcm;
  // A sawtooth in steps of 1000 from -25000 to 24000, repeating every 50 samples, so both signs
  // and a wide range of levels are converted.
  for (int i = 0; i < 4000; ++i) PutLe(pcm, static_cast<uint32_t>(static_cast<int16_t>((i % 50) * 1000 - 25000)), 2);
  WriteBytes("in.wav", MakeWav(pcm, 8000, 16));
  // 4000 samples of two bytes become 4000 samples of one byte.
  ASSERT_EQ(Record(5, 0), 4000u);
  const Bytes got = ReadBytes("rec.raw");
  for (size_t i = 0; i < got.size(); ++i) {
    // Shifts the signed sample into the unsigned range and keeps the high byte: -25000 becomes
    // 7768 and then 30, 24000 becomes 56768 and then 221. A difference of 1 is accepted, which
    // leaves room for rounding.
    const int expect = ((static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)) + 32768) >> 8);
    ASSERT_LE(std::abs(int(got[i]) - expect), 1) << i;
  }
}

TEST_F(WaveTest, AMessageForAnotherWaveDeviceIsRefusedAndThePlayGoesOn) {
  const Bytes pcm(20000, 0x40);
  WriteBytes("pcm.raw", pcm);
  StreamRef s{File("pcm.raw", kWaveLinear8, false)};
  ASSERT_TRUE(media->Play(*s, ""));
  // Imitates a returned buffer with a handle that is not the one the device plays on.
  ASSERT_TRUE(PostMessage(media->GetHiddenWindow(), MM_WOM_DONE, 0x7777, 0));
  ASSERT_TRUE(WaitIdle());
  ExpectError("Wave", 8, "Bad message WOM_DONE on wrong device");
  // The header plus all 20000 bytes: the stray message was reported but cost the play nothing.
  EXPECT_EQ(ReadBytes("out.wav").size(), 44 + pcm.size());
}

TEST_F(WaveTest, AnAbortDuringAPlayStopsItWhenTheBuffersReturn) {
  // Paces the file back end like a real device; otherwise the two seconds of audio might be
  // written before the abort is sent.
  Setting("RealTime", "1");
  const Bytes pcm(16000, 0x40);  // two seconds
  WriteBytes("pcm.raw", pcm);
  StreamRef s{File("pcm.raw", kWaveLinear8, false)};
  ASSERT_TRUE(media->Play(*s, ""));
  PumpUntil([] { return false; }, 300);
  ASSERT_EQ(media->GetState(), DEVSTATE_Playing);
  ASSERT_TRUE(media->Abort());
  ASSERT_TRUE(WaitIdle());
  const size_t played = ReadBytes("out.wav").size() - 44;
  EXPECT_GT(played, 0u);
  // Less than one of the two seconds, so the rest was dropped. More than nothing must have been
  // written in the 300 ms before the abort.
  EXPECT_LT(played, 8000u);
}

TEST_F(WaveTest, ATerminatingDigitStopsARecordWithWhatCameSoFar) {
  Setting("RealTime", "1");
  WriteBytes("in.wav", MakeWav(LoudThenQuiet(16000, 0), 8000, 8));
  std::remove(Path("rec.raw").c_str());
  {
    StreamRef out{File("rec.raw", kWaveLinear8, true)};
    ASSERT_TRUE(media->Record(*out, 10, 0, "#"));
    PumpUntil([] { return false; }, 300);
    ASSERT_EQ(media->GetState(), DEVSTATE_Recording);
    // The 5 is not in the terminator list and must not stop the record; the # does.
    Keys("5#");
    ASSERT_TRUE(WaitIdle());
  }
  const size_t got = ReadBytes("rec.raw").size();
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, 8000u);
  // A record only looks at the digits: both stay pending, the terminator included, for a later
  // GetDigits.
  EXPECT_EQ(media->PendingDigits(), "5#");
}

TEST_F(WaveTest, AnEmptyStreamCompletesAtOnce) {
  WriteBytes("empty.raw", {});
  StreamRef s{File("empty.raw", kWaveLinear8, false)};
  ASSERT_TRUE(media->Play(*s, ""));
  ASSERT_TRUE(WaitIdle());
  // Just the header: the output file is still created, with no samples in it.
  EXPECT_EQ(ReadBytes("out.wav").size(), 44u);
}

TEST_F(WaveTest, WaveEventsDescribeThemselves) {
  // The two wave messages are described by name, while a message without one falls back to its
  // hexadecimal number.
  struct Case {
    UINT msg;
    const char* text;
  } cases[] = {{MM_WOM_DONE, "WOM_DONE wParam=0x12 lParam=0x34"},
               {MM_WIM_DATA, "WIM_DATA wParam=0x12 lParam=0x34"},
               {0x401, "WM_0x401 wParam=0x12 lParam=0x34"}};
  for (const Case& c : cases) {
    CWMEvent e(c.msg, 0x12, 0x34);
    char text[128];
    int needed = 0;
    ASSERT_TRUE(e.Describe(text, sizeof text, &needed));
    EXPECT_STREQ(text, c.text);
  }
  // An event of another kind is refused with an error, not taken for a wave message.
  EXPECT_FALSE(media->DoEventNotify(CDevCmdEvent()));
  ExpectError("Wave", 7, "Internal error: Not Wave event");
}

// No sound card here: the play fails with ALSA's reason.
TEST_F(WaveTest, TheSoundCardBackEndWithoutACardFailsThePlay) {
  Setting("Backend", "alsa");
  // Asked after the back end was switched, because the number of devices depends on the one
  // selected.
  if (waveOutGetNumDevs() > 0) GTEST_SKIP() << "this machine has a sound card";
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_WaveMedia, 1, REGID_ListenType, LISTENTYPE_None));
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_WaveMedia, 1, REGID_WaveOutId, static_cast<int>(WAVE_MAPPER)));
  // A second device with its own settings; the one from SetUp was opened on the file back end.
  CWaveMedia* card = OpenDevice<CWaveMedia>(1);
  ASSERT_NE(card, nullptr);
  const Bytes pcm(1000, 0x40);
  WriteBytes("pcm.raw", pcm);
  StreamRef s{File("pcm.raw", kWaveLinear8, false)};
  // The play fails within the call itself, at the check whether the format is supported, so there
  // is no completion to wait for and the device must be idle again at once.
  EXPECT_FALSE(card->Play(*s, ""));
  EXPECT_EQ(LastError(), FileToHelpIndex("Wave", 2)) << LastText();
  EXPECT_NE(LastText().find("Wave out error IsOutFormatSupported: 2"), std::string::npos) << LastText();
  EXPECT_NE(LastText().find("no sound card: ALSA cannot open \"default\" to play"), std::string::npos)
      << LastText();
  EXPECT_EQ(card->GetState(), DEVSTATE_Idle);
}

}  // namespace
