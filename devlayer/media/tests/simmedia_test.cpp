// The simulated media over the wave file back end: plays land in the output
// WAV file, recordings come from the input WAV file, keypad digits from the
// trunk are collected by get-digits.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "mediadev_support.h"
#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/window.h"
#include "simphone_support.h"
#include "simtrunk.h"
#include "simmedia.h"

using namespace mediatest;
using devtest::PumpUntil;

namespace {

const CDataFormat kSimMulaw(CODING_Mulaw, 8000, 8, 1);
const CDataFormat kSimLinear16(CODING_Linear, 8000, 16, 1);

// Reads n bytes, at most four, from the highest down, so 40 1F 00 00 gives 0x1F40, or 8000. The
// checked access throws on a file that is too short.
uint32_t Le(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
  return v;
}

void PutLe(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A canonical PCM WAV file, written independently of the back end.
Bytes MakeWav(const Bytes& data, uint32_t rate, uint32_t bits, uint32_t channels) {
  Bytes w{'R', 'I', 'F', 'F'};
  // The RIFF length leaves out its own first 8 bytes: a 44-byte header plus the data, minus 8.
  PutLe(w, 36 + static_cast<uint32_t>(data.size()), 4);
  for (char c : std::string("WAVEfmt ")) w.push_back(static_cast<unsigned char>(c));
  // The format chunk is 16 bytes long and begins with tag 1, plain PCM.
  PutLe(w, 16, 4);
  PutLe(w, 1, 2);
  PutLe(w, channels, 2);
  PutLe(w, rate, 4);
  // Bytes per second: 8000 Hz, one channel and 16 bits make 16000. The block size that follows is
  // the same without the rate.
  PutLe(w, rate * channels * bits / 8, 4);
  PutLe(w, channels * bits / 8, 2);
  PutLe(w, bits, 2);
  for (char c : std::string("data")) w.push_back(static_cast<unsigned char>(c));
  PutLe(w, static_cast<uint32_t>(data.size()), 4);
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

struct Wav {
  uint32_t rate = 0, bits = 0, channels = 0;
  Bytes data;
};

// The canonical layout the back end writes, checked field by field.
Wav ParseWav(const Bytes& w) {
  Wav out;
  EXPECT_GE(w.size(), 44u);
  // The check above only records a failure, so this return is what keeps the field reads inside
  // the data.
  if (w.size() < 44) return out;
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
  EXPECT_EQ(Le(w, 4, 4), w.size() - 8);
  EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le(w, 20, 2), 1u);
  out.channels = Le(w, 22, 2);
  out.rate = Le(w, 24, 4);
  out.bits = Le(w, 34, 2);
  EXPECT_EQ(Le(w, 28, 4), out.rate * out.channels * out.bits / 8);
  EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
  EXPECT_EQ(Le(w, 40, 4), w.size() - 44);
  out.data.assign(w.begin() + 44, w.end());
  return out;
}

// Mu-law bytes are stored inverted. After flipping them, the low four bits are the mantissa, the
// next three the shift and the top bit the sign; 0x84 is the bias added before the shift and taken
// off after it. So 0xFF gives 0, and 0x00 gives 132 - (252 << 7) = -32124.
int SimMulawToLinear(unsigned char u) {
  u = static_cast<unsigned char>(~u);
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return (u & 0x80) ? 0x84 - t : t - 0x84;
}

// A repeatable pattern in which neighbouring samples differ (0, 7919, 15838 and so on), so lost,
// doubled or shifted audio shows up in a comparison. As 7919 is odd, no value recurs within 65536
// samples.
Bytes Linear16(size_t samples) {
  Bytes b;
  for (size_t i = 0; i < samples; ++i) PutLe(b, static_cast<uint32_t>((i * 7919) & 0xFFFF), 2);
  return b;
}

class SimMediaTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    for (TECHTYPE tech : {TECHTYPE_SimMedia, TECHTYPE_SimTrunk}) {
      ASSERT_TRUE(profile.SetDevInt(tech, 0, REGID_ListenType, LISTENTYPE_Free));
      ASSERT_TRUE(profile.SetDevInt(tech, 0, REGID_ListenBusType, LISTENBUSTYPE_SC));
    }
    // The wave settings are in place before the device is opened, since the open depends on the
    // back end named here.
    WritePrivateProfileString("WaveDevice", "Backend", "file", "Velim.INI");
    WritePrivateProfileString("WaveDevice", "OutputFile", Path("out.wav").c_str(), "Velim.INI");
    WritePrivateProfileString("WaveDevice", "InputFile", Path("in.wav").c_str(), "Velim.INI");
    media = OpenDevice<CSimMedia>(0);
    ASSERT_NE(media, nullptr);
  }

  // Raw files carry no header, so the caller has to state the format. Callers keep the result in a
  // StreamRef.
  CStream* File(const std::string& name, const CDataFormat& format, bool forWriting) {
    CStream* s = nullptr;
    EXPECT_TRUE(CStreamMgr::OpenFile(&s, Path(name).c_str(), FILETYPE_Raw, format, forWriting));
    return s;
  }

  // The wait has a limit, so an operation that never ends fails the test instead of hanging it.
  bool WaitIdle() { return PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }, 5000); }

  // A keypad key as the trunk passes it on.
  void Key(char c) {
    ASSERT_TRUE(media->PostTechMsg(0, static_cast<WPARAM>(c), 0));
  }

  // The buffer starts zeroed, so the result is a valid string even if the call fails and writes
  // nothing.
  std::string Taken() {
    char buffer[80] = {};
    int length = 0;
    EXPECT_TRUE(media->GetDigitBuffer(buffer, sizeof buffer, &length));
    return buffer;
  }

  CSimMedia* media = nullptr;
};

TEST_F(SimMediaTest, PlayWritesTheStreamToTheOutputWav) {
  // An odd number of samples can't split into equal blocks of an even size, so a short last block
  // has to reach the file too.
  const Bytes pcm = Linear16(12345);
  WriteBytes("pcm.raw", pcm);
  StreamRef lin{File("pcm.raw", kSimLinear16, false)};
  ASSERT_TRUE(media->Play(*lin, "#"));
  EXPECT_TRUE(media->IsMemoryMode());
  ASSERT_TRUE(WaitIdle());
  Wav out = ParseWav(ReadBytes("out.wav"));
  EXPECT_EQ(out.rate, 8000u);
  EXPECT_EQ(out.bits, 16u);
  EXPECT_EQ(out.channels, 1u);
  EXPECT_TRUE(out.data == pcm);
}

TEST_F(SimMediaTest, PlayConvertsMulawToEightBitLinear) {
  const Bytes mu = Pattern(8000 * 3 + 17);
  WriteBytes("tone.m8", mu);
  StreamRef s{File("tone.m8", kSimMulaw, false)};
  ASSERT_TRUE(media->Play(*s, ""));
  ASSERT_TRUE(WaitIdle());
  Wav out = ParseWav(ReadBytes("out.wav"));
  EXPECT_EQ(out.bits, 8u);
  EXPECT_EQ(out.rate, 8000u);
  ASSERT_EQ(out.data.size(), mu.size());
  for (size_t i = 0; i < mu.size(); ++i) {
    // Moves the signed 16-bit value to the unsigned range and keeps its high byte: 0 becomes 128
    // and -32124 becomes 2. One unit of difference is allowed for rounding.
    const int expect = (SimMulawToLinear(mu[i]) + 32768) >> 8;
    ASSERT_LE(std::abs(static_cast<int>(out.data[i]) - expect), 1) << i;
  }
}

TEST_F(SimMediaTest, RecordReadsTheInputWavUpToTheTimeLimit) {
  // At 8000 samples a second the first input lasts half a second and is recorded whole, well under
  // its limit of 10. The second lasts three seconds and is cut after one, at 16000 bytes.
  struct Case {
    size_t samples;
    long maxTime;
    size_t expectBytes;
  } cases[] = {{4000, 10, 8000}, {24000, 1, 16000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxTime);
    const Bytes pcm = Linear16(c.samples);
    WriteBytes("in.wav", MakeWav(pcm, 8000, 16, 1));
    {
      // The inner block releases the output stream before rec.raw is read back.
      StreamRef out{File("rec.raw", kSimLinear16, true)};
      ASSERT_TRUE(media->Record(*out, c.maxTime, 0, ""));
      ASSERT_TRUE(WaitIdle());
    }
    EXPECT_TRUE(ReadBytes("rec.raw") == Bytes(pcm.begin(), pcm.begin() + static_cast<long>(c.expectBytes)));
  }
}

TEST_F(SimMediaTest, GetDigitsCollectsKeysUpToTheTerminator) {
  ASSERT_TRUE(media->GetDigits(4, 5, 0, "#"));
  EXPECT_EQ(media->GetState(), DEVSTATE_GettingDigits);
  // The # ends the collection after three keys although four were allowed, and it is part of the
  // result. The 9 behind it must stay buffered.
  for (char c : std::string("12#9")) Key(c);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Taken(), "12#");
  // The last key may be handled after the device has gone idle, so its arrival is awaited rather
  // than assumed.
  ASSERT_TRUE(PumpUntil([&] {
    int n = 0;
    return media->GetDigitCount(&n) && n == 1;
  }, 2000));
  // A buffered digit satisfies the next get-digits at once.
  ASSERT_TRUE(media->GetDigits(1, 5, 0, ""));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Taken(), "9");
}

TEST_F(SimMediaTest, ABufferedTerminatorEndsAPlayBeforeAnyAudio) {
  Key('*');
  // The key has to be in the buffer before Play is called, or this would test a terminator
  // arriving during the play instead.
  ASSERT_TRUE(PumpUntil([&] {
    int n = 0;
    return media->GetDigitCount(&n) && n == 1;
  }, 2000));
  WriteBytes("pcm.raw", Linear16(100));
  StreamRef lin{File("pcm.raw", kSimLinear16, false)};
  ASSERT_TRUE(media->Play(*lin, "*"));
  ASSERT_TRUE(WaitIdle());
  // The output file must not even exist: the play ended before the back end created it.
  EXPECT_FALSE(std::ifstream(Path("out.wav")).good());
}

TEST_F(SimMediaTest, ATerminatorKeyDuringPlayStopsIt) {
  const Bytes pcm = Linear16(80000);  // ten seconds
  WriteBytes("long.raw", pcm);
  StreamRef lin{File("long.raw", kSimLinear16, false)};
  ASSERT_TRUE(media->Play(*lin, "#"));
  // A key outside the terminator set must not stop the play; only the # does. Neither is consumed,
  // which is why two digits are pending at the end.
  Key('5');
  Key('#');
  ASSERT_TRUE(WaitIdle());
  Wav out = ParseWav(ReadBytes("out.wav"));
  EXPECT_GT(out.data.size(), 0u);
  EXPECT_LT(out.data.size(), pcm.size());
  // What was written must be an unaltered beginning of the source, not just shorter than it.
  EXPECT_TRUE(std::equal(out.data.begin(), out.data.end(), pcm.begin()));
  int pending = 0;
  ASSERT_TRUE(media->GetDigitCount(&pending));
  EXPECT_EQ(pending, 2);
}

// Digits play as their dual tones: 200 ms of tone and 100 ms of pause each.
TEST_F(SimMediaTest, PlayDigitsWritesTheirTonesToTheOutputWav) {
  WritePrivateProfileString("WaveDevice", "OutputAppend", "1", "Velim.INI");
  ASSERT_TRUE(media->PlayDigits("*#"));
  ASSERT_TRUE(WaitIdle());
  Wav out = ParseWav(ReadBytes("out.wav"));
  EXPECT_EQ(out.bits, 16u);
  // Two digits of 2400 two-byte samples each: 300 ms at 8000 Hz is 2400 samples, so 9600 bytes.
  ASSERT_EQ(out.data.size(), 2u * 2 * 2400);
  for (size_t digit = 0; digit < 2; ++digit) {
    SCOPED_TRACE(digit);
    int loud = 0, quiet = 0;
    for (size_t i = 0; i < 2400; ++i) {
      // The cast to int16_t brings the sign back, as Le returns an unsigned value: 0xFFFF becomes
      // -1.
      const int v = static_cast<int16_t>(Le(out.data, 2 * (digit * 2400 + i), 2));
      // The first 1600 samples are the 200 ms of tone, the other 800 the pause, which must be
      // exactly zero.
      if (i < 1600) loud = std::max(loud, std::abs(v));
      else quiet = std::max(quiet, std::abs(v));
    }
    EXPECT_GT(loud, 3000);
    EXPECT_EQ(quiet, 0);
  }
}

TEST_F(SimMediaTest, AnUnknownBackEndFailsTheOpen) {
  WritePrivateProfileString("WaveDevice", "Backend", "oss", "Velim.INI");
  auto* dev = new CSimMedia();
  // The open may fail at once or report success and then never reach Idle; both count as failure
  // here.
  EXPECT_FALSE(dev->Open(1, &monitor) && PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 500));
  EXPECT_NE(dev->GetState(), DEVSTATE_Idle);
  delete dev;
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
  // A format query needs no handle and opens no device, yet it must already fail on the unknown
  // back end. The error text fetched next has to name the setting.
  EXPECT_EQ(waveOutOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NODRIVER);
  char text[MAXERRORLENGTH];
  waveOutGetErrorText(MMSYSERR_NODRIVER, text, sizeof text);
  EXPECT_NE(std::string(text).find("Wave back end \"oss\" is not supported, [WaveDevice] Backend=alsa or file"),
            std::string::npos) << text;
}

TEST_F(SimMediaTest, TheFirstDigitTimeoutEndsGetDigitsWithWhatCame) {
  // Three digits are wanted and there is no terminator, so with a single key sent only a timeout
  // can end the call, and the key must not be lost.
  ASSERT_TRUE(media->GetDigits(3, 1, 0, ""));
  Key('7');
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Taken(), "7");
}

// The whole simulated telephone: the phonesim program rings, the trunk
// answers, the media plays, the caller keys "12#" and hangs up.
class SimPhoneCallTest : public SimMediaTest {
 protected:
  void SetUp() override {
    SimMediaTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // set-up would go on with a null media pointer.
    if (HasFatalFailure()) return;
    // Must come before the phone starts: the child process inherits the directory in which phone
    // and trunk find each other's windows.
    simtest::UseProgramRunDir();
    // Message boxes are recorded and answered with OK, so none can block the run, and the test can
    // check at its end that none came up.
    oldHook = plat::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    ASSERT_TRUE(phone.Start(Path("phone.out"), [](const std::function<bool()>& done) {
      return PumpUntil(done, 5000);
    }));
    trunk = OpenDevice<CSimTrunk>(0);
    ASSERT_TRUE(trunk);
    bool pending = false;
    // Connects the trunk to the media device, which is how keys pressed on the phone reach its
    // digit buffer.
    ASSERT_TRUE(trunk->ListenTo(TECHTYPE_SimMedia, 0, &pending));
  }

  void TearDown() override {
    // The trunk closes while the phone is still running, and the phone stops before the hook and
    // the base fixture go. The null check covers a SetUp that failed before opening the trunk.
    if (trunk && trunk->GetState() != DEVSTATE_Closed && trunk->CloseCommand())
      PumpUntil([&] { return trunk == nullptr || manager.closed.size() == 1; });
    phone.Stop();
    if (oldHook) plat::SetMessageBoxHook(oldHook);
    SimMediaTest::TearDown();
  }

  void Phone(const std::string& line) { ASSERT_TRUE(phone.Send(line)); }

  std::string PhoneOutput() { return phone.Output(); }

  bool WaitTrunk(DEVSTATE s) { return PumpUntil([&] { return trunk->GetState() == s; }, 5000); }

  CSimTrunk* trunk = nullptr;
  simtest::PhoneProcess phone;
  std::vector<std::string> boxes;
  plat::MessageBoxHook oldHook;
};

TEST_F(SimPhoneCallTest, RingAnswerPlayKeysAndHangUp) {
  Phone("wait app 1");
  ASSERT_TRUE(trunk->EnableIncomingCalls());
  Phone("ring 5551234 800");
  ASSERT_TRUE(WaitTrunk(DEVSTATE_InboundRinging));
  ASSERT_TRUE(trunk->Accept());
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Connected));
  Phone("wait line 1");

  const Bytes pcm = Linear16(4000);
  WriteBytes("greeting.raw", pcm);
  {
    StreamRef greeting{File("greeting.raw", kSimLinear16, false)};
    ASSERT_TRUE(media->Play(*greeting, "#"));
    ASSERT_TRUE(WaitIdle());
  }
  EXPECT_TRUE(ParseWav(ReadBytes("out.wav")).data == pcm);

  // Up to five digits are allowed, so it is the # that ends the collection.
  ASSERT_TRUE(media->GetDigits(5, 10, 0, "#"));
  Phone("digits 12#");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Taken(), "12#");
  // The display followed the pending digits, then showed them taken.
  EXPECT_TRUE(PumpUntil([&] {
    // The phone is a separate process and writes its output in its own time, so the file is read
    // again until the lines appear.
    return PhoneOutput().find("text 1\ntext 12\ntext <empty>\n") != std::string::npos;
  }, 5000)) << PhoneOutput();

  Phone("hangup");
  ASSERT_TRUE(WaitTrunk(DEVSTATE_RemoteDisconnected));
  Phone("quit");
  // Stop returns 1 unless it gets an exit code from an ended process, so 0 proves the phone
  // finished normally. The second Stop in TearDown then finds no process and does nothing.
  EXPECT_EQ(phone.Stop(), 0u);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
