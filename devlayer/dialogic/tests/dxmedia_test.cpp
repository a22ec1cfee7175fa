// The voice channel device on the simulated board: play and record by file
// handle and by pull, conversion on the way, digit collection and its
// terminations, dialling with call analysis, termination tables and the
// device switch.
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include "../../media/tests/sox_support.h"
#include "converted_prompts.h"
#include "dxinternal.h"
#include "dxmedia_support.h"
#include "sim/srl_scenario.h"
#include "velim/enum_names.h"
#include "velim/streamlist.h"
#include "testing/waits.h"

using namespace dxtest;

namespace {

// Joins the parts into the byte string the channel should have sent, for comparison with the
// simulator's capture.
std::string Concat(const std::vector<Bytes>& parts) {
  std::string all;
  for (const Bytes& b : parts) all.append(b.begin(), b.end());
  return all;
}

class DxMedia : public DxFixture {};

TEST_F(DxMedia, ThreeChainedVoxFilesReachTheChannelInOrder) {
  struct Case {
    const char* name;
    bool fixedFormat;  // pull mode through the profile's format
  } cases[] = {{"board reads the files", false}, {"pulled through user I/O", true}};
  const std::vector<Bytes> parts = {mediatest::Pattern(800, 1), mediatest::Pattern(1200, 2),
                                    mediatest::Pattern(1600, 3)};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The format is read from the profile, so it must be set before Open. Each case also has its
    // own channel, which keeps the captures apart.
    if (c.fixedFormat) FixFormat(index, kMulaw8);
    CR4DxMedia* dev = Open(index);
    ASSERT_NE(dev, nullptr) << LastText();
    StreamRef list;
    ASSERT_TRUE(CStreamMgr::OpenList(&list.s));
    for (size_t i = 0; i < parts.size(); ++i) {
      StreamRef f = RawFile("chunk" + std::to_string(index) + std::to_string(i) + ".vox", parts[i]);
      // The list takes a copy, so f can go out of scope at the end of each turn while the list is
      // played later.
      ASSERT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list.s), *f));
    }
    ASSERT_TRUE(RunToIdle([&] { return dev->Play(*list, ""); })) << LastText();
    EXPECT_EQ(dev->IsMemoryMode(), c.fixedFormat);
    // The three patterns differ, so an exact match of 800 + 1200 + 1600 = 3600 bytes proves the
    // order as well as the content.
    EXPECT_EQ(simboard::Transmitted(ChannelName(index)), Concat(parts));
    ++index;
  }
}

// Bound of the ADPCM case: 4-bit ADPCM plus two different 8 to 6 kHz
// resampling filters (ours on the way out, sox's for the reference).
// Signal-to-noise ratio of 'got' against 'want' (16-bit samples), after the
// best alignment within a few samples (the converters' filters delay).
double SnrDb(const std::string& want, const std::string& got) {
  // The strings hold raw 16-bit samples. memcpy reads one without asking for an aligned address.
  auto sample = [](const std::string& s, size_t i) {
    int16_t v;
    std::memcpy(&v, s.data() + 2 * i, 2);
    return static_cast<double>(v);
  };
  const size_t n = std::min(want.size(), got.size()) / 2;
  double best = -100;
  // Tries delays of 0 to 15 samples and keeps the best ratio. Only 'got' is shifted, since it is
  // the converted signal that arrives late.
  for (size_t lag = 0; lag < 16 && lag < n; ++lag) {
    double signal = 0, noise = 0;
    for (size_t i = 200; i + lag < n - 200; ++i) {
      const double w = sample(want, i), g = sample(got, i + lag);
      signal += w * w;
      noise += (w - g) * (w - g);
    }
    // The floor of 1 keeps identical signals from dividing by zero. A signal 1000 times stronger
    // than the noise gives 10 * log10(1000) = 30 dB.
    best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
  }
  return best;
}

TEST_F(DxMedia, SixteenBitWaveIsConvertedForTheChannel) {
  SKIP_WITHOUT_SOX();
  // One second of 440 Hz plus 1000 Hz at 8 kHz, 16 bits.
  std::vector<int16_t> tone(8000);
  // The two amplitudes add up to 10000 at most, well within 16 bits, so the source itself is not
  // clipped.
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440 * i / 8000.0) +
                                   4000 * std::sin(2 * M_PI * 1000 * i / 8000.0));
  const std::string source = mediatest::ToBytes(tone);
  const std::string wav = Path("tone.wav");
  mediatest::Sox({"-t", "raw", "-e", "signed", "-b", "16", "-r", "8000", "-c", "1"}, source, {"-t", "wav"});
  struct Case {
    const char* name;
    bool muLawChannel;
    // captureType tells sox how to read what the channel sent; referenceRate gives the rate the
    // source is brought to, so that both sides are compared at the same rate.
    std::vector<std::string> captureType;
    std::vector<std::string> referenceRate;
    // Lowest accepted ratio in dB. The 4-bit case gets a much lower bound because it loses more
    // and is resampled, while mu-law keeps the 8 kHz rate.
    double minSnr;
  } cases[] = {
      {"4-bit ADPCM at 6 kHz", false, {"-t", "vox", "-r", "6000"}, {"-r", "6000"}, 12.0},
      {"mu-law at 8 kHz", true, {"-t", "ul", "-r", "8000", "-c", "1"}, {"-r", "8000"}, 30.0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fixed format the channel takes 4-bit ADPCM at 6 kHz, the first case.
    // IsMemoryMode() must be true in both, as neither channel format is that of the file.
    if (c.muLawChannel) FixFormat(index, kMulaw8);
    CR4DxMedia* dev = Open(index);
    ASSERT_NE(dev, nullptr) << LastText();
    const std::string file = Path("tone" + std::to_string(index) + ".wav");
    velimtest::WriteFile(file, mediatest::Sox({"-t", "raw", "-e", "signed", "-b", "16", "-r", "8000", "-c", "1"},
                                              source, {"-t", "wav", "-e", "signed", "-b", "16"}));
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, file.c_str(), FILETYPE_Wave, kLinear16, false));
    ASSERT_TRUE(RunToIdle([&] { return dev->Play(*s, ""); })) << LastText();
    EXPECT_TRUE(dev->IsMemoryMode());
    const std::string capture = simboard::Transmitted(ChannelName(index));
    ASSERT_FALSE(capture.empty()) << LastText() << " transferred " << Int(dev, REGID_R4DxMediaCPABytesTransferred)
                                  << " term " << Int(dev, REGID_R4DxMediaCPATerminationMask);
    std::vector<std::string> in = c.captureType;
    // The capture is turned back into 16-bit samples at its own rate, which is what SnrDb needs.
    const std::string decoded = mediatest::Sox(in, capture, {"-t", "raw", "-e", "signed", "-b", "16"});
    std::vector<std::string> out{"-t", "raw", "-e", "signed", "-b", "16"};
    out.insert(out.end(), c.referenceRate.begin(), c.referenceRate.end());
    // The reference comes from the same source through sox alone, without the device, so
    // differences beyond the bound come from the device's conversion.
    const std::string reference =
        mediatest::Sox({"-t", "raw", "-e", "signed", "-b", "16", "-r", "8000", "-c", "1"}, source, out);
    // Sizes are in bytes, so 200 allows 100 samples for what the filters hold back, out of about
    // 6000 samples in the first case and 8000 in the second.
    EXPECT_NEAR(static_cast<double>(decoded.size()), static_cast<double>(reference.size()), 200.0);
    EXPECT_GE(SnrDb(reference, decoded), c.minSnr);
    ++index;
  }
}

// A raw 16-bit file, converted for the channels once: every channel
// transmits the same bytes.
TEST_F(DxMedia, APromptIsConvertedOnceForEveryChannelThatPlaysIt) {
  std::vector<int16_t> tone(4000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440 * i / 8000.0));
  const std::string pcm = mediatest::ToBytes(tone);
  RawFile("welcome.pcm", Bytes(pcm.begin(), pcm.end()), kLinear16);
  // The counter belongs to the whole process and other tests may have raised it, so the test looks
  // at the difference.
  const long before = CConvertedPrompts::Shared().Conversions();
  std::string first;
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    CR4DxMedia* dev = Open(index);
    ASSERT_NE(dev, nullptr) << LastText();
    // Each channel opens the file through a stream of its own, so the conversion has to be shared
    // by what is played and not by the stream object.
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, Path("welcome.pcm").c_str(), FILETYPE_Raw, kLinear16, false));
    ASSERT_TRUE(RunToIdle([&] { return dev->Play(*s, ""); })) << LastText();
    EXPECT_TRUE(dev->IsMemoryMode());
    const std::string sent = simboard::Transmitted(ChannelName(index));
    if (index == 0) first = sent;
    // The first channel's capture is the standard for the other two; the size check after the loop
    // also rules out that all three are empty.
    EXPECT_EQ(sent, first);
  }
  // 0.5 s at 6 kHz, two samples a byte, less what the rate filter holds back.
  EXPECT_NEAR(static_cast<double>(first.size()), 1500.0, 30.0);
  EXPECT_EQ(CConvertedPrompts::Shared().Conversions(), before + 1);
}

TEST_F(DxMedia, GetDigitsEndsByEachTermination) {
  struct Case {
    const char* name;
    int maxDigits;
    // A value of -1 leaves that condition out, so each case can end by one cause alone.
    long maxTime, interDigit;
    const char* term;
    const char* sent;
    // What the buffer holds in the end: the terminating # is included, and with a count of 2 the
    // third digit of "123" is not.
    const char* collected;
    long termMask;
  } cases[] = {
      {"terminating digit", 10, -1, -1, "#", "12#", "12#", TM_DIGIT},
      {"count", 2, -1, -1, "", "123", "12", TM_MAXDTMF},
      {"inter-digit time", 9, -1, 1, "", "78", "78", TM_IDDTIME},
      {"maximum time", 9, 2, -1, "", "9", "9", TM_MAXTIME},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CR4DxMedia* dev = Open(index);
    ASSERT_NE(dev, nullptr) << LastText();
    ASSERT_TRUE(dev->GetDigits(c.maxDigits, c.maxTime, c.interDigit, c.term)) << LastText();
    // Checked before any digit is sent. It also makes the WaitIdle below meaningful, since the
    // device has left Idle by now.
    EXPECT_EQ(dev->GetState(), DEVSTATE_GettingDigits);
    ASSERT_EQ(simboard::Dtmf(index + 1, c.sent), "");
    ASSERT_TRUE(WaitIdle(dev));
    char digits[64] = {};
    int length = 0;
    ASSERT_TRUE(dev->GetDigitBuffer(digits, sizeof digits, &length));
    EXPECT_STREQ(digits, c.collected);
    // Compared as a whole and not bit by bit, so no second termination reason may be set beside
    // the expected one.
    EXPECT_EQ(Int(dev, REGID_R4DxMediaCPATerminationMask), c.termMask);
    EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
    ++index;
  }
}

TEST_F(DxMedia, DialWithAnalysisGivesTheResultOfTheCall) {
  struct Case {
    const char* outcome;
    bool connected;
    long cpTerm;
  } cases[] = {{"busy", false, CR_BUSY}, {"noanswer", false, CR_NOANS}, {"connect", true, CR_CNCT}};
  // One device serves all three calls, so each result must replace the one before it.
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_EQ(Int(dev, REGID_R4DxMediaCPATerm), -1) << "no analysis yet";
  const int handle = Int(dev, REGID_R4DxDevHandle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    // Every call starts off the hook and ends on it, so that the next case begins with a new call
    // on the same line.
    ASSERT_EQ(dx_sethook(handle, DX_OFFHOOK, EV_SYNC), 0);
    // The outcome is arranged before dialling, because the analysis runs as part of the dial
    // command.
    ASSERT_EQ(simboard::AnswerNext(1, c.outcome), "");
    ASSERT_TRUE(RunToIdle([&] { return dev->Dial("5551234", true); })) << LastText();
    // Both flags start with the opposite of the expected answer, so a call that leaves them
    // unwritten fails the checks.
    bool connected = !c.connected, second = true;
    ASSERT_TRUE(dev->GetCPAResult(&connected, &second));
    EXPECT_EQ(connected, c.connected);
    EXPECT_FALSE(second);
    EXPECT_EQ(Int(dev, REGID_R4DxMediaCPATerm), c.cpTerm);
    const std::string dialled = simboard::Dialled(1);
    // Only the last seven characters are compared, whatever the simulator has recorded before
    // them.
    EXPECT_EQ(dialled.substr(dialled.size() - 7), "5551234");
    ASSERT_EQ(dx_sethook(handle, DX_ONHOOK, EV_SYNC), 0);
  }
}

TEST_F(DxMedia, TerminationTablesOfPlay) {
  struct Entry {
    // The three fields of a DV_TPT entry that depend on the arguments. tp_type depends on the
    // position and is checked in the loop.
    uint16_t termno, length, flags;
  };
  struct Case {
    // Digits and the signs * # a b c d become bits of one mask: 1 is bit 1 and # bit 12, so "1#"
    // is 0x1002, and "ab" is bits 13 and 14, 0x6000. Another character gets an entry of its own,
    // 0x500 plus its code, so 'x' (0x78) gives 0x578.
    const char* term;
    // Given in seconds and stored in tenths, so 3 becomes 30 and 2 becomes 20; -1 adds no entry.
    long maxTime, maxSilence;
    // Order matters: time, silence, digit mask, then tone characters. With no condition at all one
    // empty entry remains, so that the table still has an end.
    std::vector<Entry> want;
  } cases[] = {
      {"1#", -1, -1, {{DX_DIGMASK, 0x1002, 1}}},
      {"ab", -1, -1, {{DX_DIGMASK, 0x6000, 1}}},
      {"x", -1, -1, {{DX_DIGTYPE, 0x578, 1}}},
      {"%", -1, -1, {{DX_DIGTYPE, 0x525, 1}}},
      {"", -1, -1, {{DX_DIGTYPE, 0, 0}}},
      {"5x", 3, 2, {{DX_MAXTIME, 30, 0}, {DX_MAXSIL, 20, 8}, {DX_DIGMASK, 0x20, 1}, {DX_DIGTYPE, 0x578, 1}}},
  };
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ASSERT_TRUE(dev->BuildPlayTpt(c.maxTime, c.maxSilence, c.term));
    const DV_TPT* t = dev->TerminationTable();
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(t[i].tp_termno, c.want[i].termno) << i;
      EXPECT_EQ(t[i].tp_length, c.want[i].length) << i;
      EXPECT_EQ(t[i].tp_flags, c.want[i].flags) << i;
      // The last entry must carry IO_EOT and those before it IO_CONT, as that is how the library
      // finds the end. For "5x" with both times, three entries continue and the fourth ends.
      EXPECT_EQ(t[i].tp_type, i + 1 == c.want.size() ? IO_EOT : IO_CONT) << i;
    }
  }
  // Twenty distinct tone characters: the first sixteen terminate.
  ASSERT_TRUE(dev->BuildPlayTpt(-1, -1, "efghijklmnopqrstuvwx"));
  // The sixteenth character from 'e' is 't', at position 15. It must also close the table, so the
  // remaining four characters are dropped without an error.
  EXPECT_EQ(dev->TerminationTable()[15].tp_length, 0x500 + 't');
  EXPECT_EQ(dev->TerminationTable()[15].tp_type, IO_EOT);
  // A space is no termination character and makes the whole call fail, even though the digits
  // around it are valid.
  EXPECT_FALSE(dev->BuildPlayTpt(-1, -1, "1 2"));
  ExpectError("R4DxMedia", 12, "Invalid term digit");
}

// An 8-bit unsigned PCM WAV file of 'data' at 8 kHz.
Bytes Wave8(const Bytes& data) {
  // Appends the n low bytes of v, lowest first, as RIFF wants them: 8000 is 0x1F40 and becomes 40
  // 1F 00 00 with n = 4.
  auto le = [](Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  Bytes w{'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
  // data: 116 for 80 bytes.
  le(w, 36 + static_cast<uint32_t>(data.size()), 4);
  for (char c : std::string("WAVEfmt ")) w.push_back(static_cast<unsigned char>(c));
  // The format chunk in order: its length 16, PCM, one channel, 8000 samples and 8000 bytes a
  // second, one byte per frame, 8 bits. One byte per sample is why both rates are equal.
  le(w, 16, 4), le(w, 1, 2), le(w, 1, 2), le(w, 8000, 4), le(w, 8000, 4), le(w, 1, 2), le(w, 8, 2);
  for (char c : std::string("data")) w.push_back(static_cast<unsigned char>(c));
  le(w, static_cast<uint32_t>(data.size()), 4);
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

TEST_F(DxMedia, ChainsAreLimitedAndMustAgree) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  // Raw and wave files share this format, so in the mixed chain the file type is the one thing
  // that differs.
  const CDataFormat linear8(CODING_Linear, 8000, 8, 1);
  struct Case {
    const char* name;
    int files;
    bool waveSecond;
    int code;
    const char* text;
  } cases[] = {{"257 files", 257, false, 27, "Handle list has 257 files, max is 256"},
               {"raw then wave", 2, true, 28, "Cannot play different file types, first="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamRef list;
    ASSERT_TRUE(CStreamMgr::OpenList(&list.s));
    for (int i = 0; i < c.files; ++i) {
      const std::string name = "m" + std::to_string(i);
      const bool wave = c.waveSecond && i == 1;
      // The file has to be on disk before WaveFile opens it; RawFile writes its own.
      if (wave) WriteBytes(name + ".wav", Wave8(mediatest::Pattern(80)));
      StreamRef s = wave ? WaveFile(name + ".wav", linear8) : RawFile(name + ".vox", mediatest::Pattern(80), linear8);
      ASSERT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list.s), *s));
    }
    // The refusal comes from Play itself, not from a later event, so the error can be checked
    // right away.
    EXPECT_FALSE(dev->Play(*list, ""));
    ExpectError("R4DxMedia", c.code, c.text);
    EXPECT_TRUE(WaitIdle(dev));
    EXPECT_TRUE(simboard::Transmitted(ChannelName(0)).empty()) << "nothing started";
  }
  // 256 files play as one chained function.
  StreamRef list;
  ASSERT_TRUE(CStreamMgr::OpenList(&list.s));
  std::string all;
  for (int i = 0; i < 256; ++i) {
    // The index seeds the pattern, so that swapped or missing files show up in the comparison of
    // all 256 * 40 = 10240 bytes.
    const Bytes b = mediatest::Pattern(40, static_cast<size_t>(i));
    all.append(b.begin(), b.end());
    StreamRef s = RawFile("c" + std::to_string(i) + ".vox", b, linear8);
    ASSERT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list.s), *s));
  }
  ASSERT_TRUE(RunToIdle([&] { return dev->Play(*list, ""); })) << LastText();
  EXPECT_EQ(simboard::Transmitted(ChannelName(0)), all);
}

TEST_F(DxMedia, RecordIntoAFileAppendsWhenAsked) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_EQ(simboard::Source(1, "tone:1000:3000"), "");
  const std::string file = Path("rec.vox");
  WriteBytes("rec.vox", mediatest::Pattern(100));
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, file.c_str(), FILETYPE_Raw, kMulaw8, true));
  // Without append the recording would not keep the 100 bytes written above, which the last check
  // compares.
  ASSERT_TRUE(s->SetAppend(true));
  bool pending = false;
  // The beep is switched off so that the recording starts without it.
  ASSERT_TRUE(dev->SetBool(REGID_RecordBeep, false, &pending));
  ASSERT_TRUE(RunToIdle([&] { return dev->Record(*s, 1, 0, ""); })) << LastText();
  EXPECT_TRUE(dev->IsHandleMode());
  const Bytes after = ReadBytes("rec.vox");
  // One second of mu-law would be 8000 bytes; the check asks for more than half of that, as the
  // exact length is not the subject here.
  ASSERT_GT(after.size(), 100u + 4000u) << "a second of audio after what was there";
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 100), mediatest::Pattern(100));
}

TEST_F(DxMedia, RecordIntoASixteenBitWaveIsPulledAndConverted) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  const std::string file = Path("rec.wav");
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, file.c_str(), FILETYPE_Wave, kLinear16, true));
  bool pending = false;
  ASSERT_TRUE(dev->SetBool(REGID_RecordBeep, false, &pending));
  ASSERT_TRUE(RunToIdle([&] { return dev->Record(*s, 2, 0, ""); })) << LastText();
  EXPECT_TRUE(dev->IsMemoryMode());
  EXPECT_TRUE(Int(dev, REGID_R4DxMediaCPATerminationMask) & TM_MAXTIME);
  // Closed before reading so that the file is complete, and set to null so that StreamRef does not
  // close it a second time.
  CStreamMgr::Close(s.s);
  s.s = nullptr;
  const std::string written = velimtest::ReadFile(file);
  // 44 bytes are the wave header, so the file must hold audio beyond it before the difference
  // below is taken.
  ASSERT_GT(written.size(), 44u);
  // Two seconds at 8 kHz, 16 bits, less what the converters hold back.
  EXPECT_NEAR(static_cast<double>(written.size() - 44), 32000.0, 800.0);
}

// A recording whose file cannot take the audio (a full disk; here a file
// size limit, which fails the same writes without a file system of its own)
// fails, and what it leaves holds what its header says. Raw files are
// written by the board, wave files of another format by the layer.
TEST_F(DxMedia, ARecordingThatCannotBeWrittenFails) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_EQ(simboard::Source(1, "tone:1000:3000"), "");
  bool pending = false;
  ASSERT_TRUE(dev->SetBool(REGID_RecordBeep, false, &pending));
  struct Case {
    const char* name;
    FILETYPE type;
    CDataFormat format;
  } const cases[] = {{"full.vox", FILETYPE_Raw, kMulaw8}, {"full.wav", FILETYPE_Wave, kLinear16}};
  // Far below what two seconds need, 16000 bytes for the raw file and 32000 for the wave file, so
  // both recordings hit the limit.
  constexpr rlim_t kRoom = 3000;
  // By default this signal ends the process when a write passes the limit. Ignored, the write
  // fails with an error instead, which is the case under test.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path(c.name);
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, file.c_str(), c.type, c.format, true));
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    const rlimit small{kRoom, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ran = RunToIdle([&] { return dev->Record(*s, 2, 0, ""); });
    // Closed while the limit still holds, so that finishing the file happens under the same lack
    // of room.
    CStreamMgr::Close(s.s);
    s.s = nullptr;
    // Put back before the first ASSERT, which could otherwise leave the loop with the limit still
    // in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(ran) << LastText();
    ASSERT_FALSE(monitor.changes.empty());
    EXPECT_FALSE(monitor.changes.back().success) << "the recording did not report success";
    ExpectError("R4DxMedia", 93, "could not be written");
    const std::string written = velimtest::ReadFile(file);
    EXPECT_LE(written.size(), kRoom);
    // A file without a data chunk is not examined further, since there are no sizes to compare.
    const std::size_t dataHead = written.find("data");
    if (c.type == FILETYPE_Wave && dataHead != std::string::npos) {
      std::uint32_t riff = 0, data = 0;
      std::memcpy(&riff, written.data() + 4, 4);
      std::memcpy(&data, written.data() + dataHead + 4, 4);
      // With a 44-byte header "data" stands at 36, so a file of 3000 bytes must state 3000 - 36 -
      // 8 = 2956 here and 2992 in the RIFF size.
      EXPECT_EQ(data, written.size() - dataHead - 8) << "the header tells what was written";
      EXPECT_EQ(riff, written.size() - 8);
    }
  }
  std::signal(SIGXFSZ, oldHandler);
}

// A recogniser shares the channel: the completion of its recording reaches
// this idle device late, while the recogniser already plays its next prompt.
// The device stays idle and the prompt plays on.
TEST_F(DxMedia, AnotherDevicesRecordCompletionLeavesTheChannelPlaying) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  const int handle = Int(dev, REGID_R4DxDevHandle);
  WriteBytes("prompt.vox", mediatest::Pattern(240000));  // a minute of board time
  // Started directly on the handle, past the device object, so the device stays Idle while its
  // channel plays, just as when another device uses it.
  ASSERT_EQ(dx_playf(handle, Path("prompt.vox").c_str(), nullptr, EV_ASYNC), 0);
  const size_t from = monitor.changes.size();
  ASSERT_TRUE(simsrl_post(handle, TDX_RECORD, nullptr, 0));
  // The condition is never true, so this simply handles events for 300 ms, giving the posted
  // completion time to arrive.
  devtest::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
  EXPECT_EQ(monitor.changes.size(), from) << "no reset, no state change";
  EXPECT_EQ(ATDX_STATE(handle), CS_PLAY) << "the other device's play was not stopped";
  // The prompt would otherwise go on playing after the test.
  dx_stopch(handle, EV_SYNC);
}

// The board's feeder inside one channel's read routine does not hold up its
// clock calling another channel's; a channel gone finds nothing.
TEST_F(DxMedia, OneChannelsRoutineDoesNotHoldUpAnothers) {
  CR4DxMedia* first = Open(0);
  CR4DxMedia* second = Open(1);
  ASSERT_TRUE(first && second) << LastText();
  const int a = DxRegisterDevice(first), b = DxRegisterDevice(second);
  // 'entered' tells the test that the feeder is inside the first channel's routine; 'release'
  // keeps it there until the second call has been tried.
  std::promise<void> entered, release;
  std::thread feeder([&] {
    DxWithDevice(a, -1, [&](CR4DxMedia&) {
      entered.set_value();
      release.get_future().wait();
      return 0;
    });
  });
  // Without this wait the second call could run before the feeder holds the first channel, and the
  // test would prove nothing.
  entered.get_future().wait();
  // Under one lock for every channel this call would wait for ever: the
  // feeder lets go once the test has failed.
  bool released = false;
  auto letGo = [&] {
    // A promise may be fulfilled once only and a second set_value throws, so the flag lets this
    // run from Bounded and again below.
    if (!std::exchange(released, true)) release.set_value();
  };
  // The result 1 means the routine ran with the second device; 0 would be the wrong device and -1
  // no device registered.
  EXPECT_EQ(qeltest::Bounded([&] { return DxWithDevice(b, -1, [&](CR4DxMedia& dev) { return &dev == second ? 1 : 0; }); },
                             "the second channel's call while the first one's runs", letGo),
            1);
  letGo();
  // The feeder must have left the routine before its device is unregistered.
  feeder.join();
  DxUnregisterDevice(a);
  // The second argument is the answer for an unknown handle, and -2 sets it apart from the
  // routine's own 0.
  EXPECT_EQ(DxWithDevice(a, -2, [](CR4DxMedia&) { return 0; }), -2);
  DxUnregisterDevice(b);
}

TEST_F(DxMedia, DisabledDeviceRefusesToOpenUntilSwitchedOn) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  ASSERT_TRUE(dev->SetBool(REGID_EnableDevice, false, &pending)) << LastText();
  // Opening and starting a command are both refused with the same text, and the differing error
  // codes, 87 and 76, tell the two places apart.
  EXPECT_FALSE(dev->DoOpen());
  ExpectError("R4DxMedia", 87, "This Resource is disabled");
  EXPECT_FALSE(dev->GetDigits(1, -1, -1, ""));
  ExpectError("R4DxMedia", 76, "This Resource is disabled");
  ASSERT_TRUE(dev->SetBool(REGID_EnableDevice, true, &pending)) << LastText();
  // No explicit open comes in between: switching the device on must be enough for the next command
  // to work.
  ASSERT_TRUE(dev->GetDigits(1, -1, -1, "")) << LastText();
  ASSERT_EQ(simboard::Dtmf(1, "4"), "");
  ASSERT_TRUE(WaitIdle(dev));
  char digits[8] = {};
  int length = 0;
  ASSERT_TRUE(dev->GetDigitBuffer(digits, sizeof digits, &length));
  EXPECT_STREQ(digits, "4") << "the channel was opened again";
}

TEST_F(DxMedia, ParametersCheckTheirIndexCount) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  // This register needs an index and gets none, so the message reports 0 input parameters.
  EXPECT_FALSE(dev->SetInt(REGID_R4DxSetParm, 5, &pending));
  EXPECT_NE(LastText().find("'Device RegId not supported' Bad nr. input params (0)"), std::string::npos)
      << LastText();
  ASSERT_TRUE(dev->SetInt(REGID_R4DxMediaRecord2, -3, &pending));
  // Audio events are switched off on purpose, as waiting for silence depends on them and has to be
  // refused below.
  ASSERT_TRUE(dev->SetBool(REGID_AudioEventEnable, false, &pending));
  const int timeout = 100;
  bool answer = true;
  EXPECT_FALSE(dev->GetBool(REGID_R4DxMediaWaitSilenceDetected, &timeout, 1, &answer, &pending));
  ExpectError("R4DxMediaGS", 44, "Audio events must enabled");
}

}  // namespace
