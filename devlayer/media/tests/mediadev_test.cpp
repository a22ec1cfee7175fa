// Media device base: play and record in memory and handle mode, format
// conversion, digits, dialling and notifications, with a fake technology.
#include <thread>

#include "mediadev_support.h"
#include "velim/streamlist.h"

using namespace mediatest;
using devtest::PumpUntil;

namespace {

// One tenth of a second is 800 bytes, which turns the positions in tenths used below into byte
// offsets.
constexpr long kTenSeconds = 80000;  // 8000 mu-law bytes per second
const CDataFormat kMulaw(CODING_Mulaw, 8000, 8, 1);
const CDataFormat kLinear16(CODING_Linear, 8000, 16, 1);

// G.711 mu-law expansion, written out independently of the converters.
int16_t MulawToLinear(unsigned char u) {
  // Mu-law codes are stored inverted. After the inversion bits 0 to 3 are the mantissa, bits 4 to
  // 6 the shift and bit 7 the sign. 0xFF becomes 0x00 and expands to 0x84 - 0x84 = 0; 0x00 becomes
  // 0xFF and expands to 0x84 - (252 << 7) = -32124.
  u = static_cast<unsigned char>(~u);
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

Bytes MulawToLinearBytes(const Bytes& in) {
  Bytes out;
  for (unsigned char u : in) {
    // Made unsigned before it is split, so the shift brings in no sign bits. The low byte goes
    // first.
    auto v = static_cast<uint16_t>(MulawToLinear(u));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
  }
  return out;
}

class MediaDevTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    for (int i = 0; i < 3; ++i) {
      // The files start 97 apart in the pattern, at 0, 97 and 194, so bytes taken from the wrong
      // file differ from the expected ones.
      data[i] = Pattern(kTenSeconds, static_cast<size_t>(i) * 97);
      WriteBytes(Name(i), data[i]);
    }
    media = OpenDevice(0);
    ASSERT_NE(media, nullptr);
  }

  static std::string Name(int i) { return "part" + std::to_string(i) + ".m8"; }

  // The caller gets a reference it must release, so the tests wrap the result in a StreamRef.
  CStream* File(const std::string& name, const CDataFormat& format, bool forWriting) {
    CStream* s = nullptr;
    EXPECT_TRUE(CStreamMgr::OpenFile(&s, Path(name).c_str(), FILETYPE_Raw, format, forWriting));
    return s;
  }

  // The three files as one list, with its start and length in tenths.
  CStream* ThreeFiles(long start, long length) {
    CStream* list = nullptr;
    EXPECT_TRUE(CStreamMgr::OpenList(&list));
    for (int i = 0; i < 3; ++i) {
      // This reference lasts for one pass of the loop; the list works on the copy it is given.
      StreamRef f{File(Name(i), kMulaw, false)};
      EXPECT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list), *f));
    }
    list->SetStartPos(start, UNITS_Tenths);
    list->SetLength(length, UNITS_Tenths);
    return list;
  }

  // Stores the format for device 0 of the fake's technology, the one SetUp opens. It must be
  // called before the command that is to see it, and it stays in force for the rest of the test.
  void ForceProfileFormat(const CDataFormat& f) {
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 0, REGID_AudioFormatCoding, f.GetCoding()));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 0, REGID_AudioFormatSamplesPerSecond,
                                  static_cast<int>(f.GetSamplesPerSecond())));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 0, REGID_AudioFormatBitsPerSample,
                                  f.GetBitsPerSample()));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 0, REGID_AudioFormatChannelCount,
                                  f.GetChannelCount()));
  }

  // Posted technology messages are handled only while this thread pumps, so no command that posts
  // one finishes before this call.
  bool WaitIdle() { return PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }); }

  Bytes data[3];
  FakeMedia* media = nullptr;
};

TEST_F(MediaDevTest, IsAMediaResourceWithItsOwnStateTable) {
  EXPECT_EQ(media->GetResType(), RESTYPE_Media);
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  ASSERT_TRUE(media->GetStateTable(&rows, &count));
  EXPECT_EQ(count, 29);
  // A second command while digits play is refused by the table.
  ASSERT_TRUE(media->PlayDigits("123"));
  EXPECT_EQ(media->GetState(), DEVSTATE_PlayingDigits);
  // The refusal must not disturb the running command, which still reaches idle below.
  EXPECT_FALSE(media->GetDigits(4, 5, 2, "#"));
  ASSERT_TRUE(WaitIdle());
}

TEST_F(MediaDevTest, PullModePlaysThreeFileSegmentExactly) {
  StreamRef list{ThreeFiles(150, 120)};
  // Skips the state changes that opening the device has already reported.
  const size_t before = monitor.changes.size();
  ASSERT_TRUE(media->Play(*list, "#"));
  // The pull message is posted but not yet handled, so the busy state can still be seen.
  EXPECT_EQ(media->GetState(), DEVSTATE_Playing);
  EXPECT_TRUE(media->IsMemoryMode());
  EXPECT_FALSE(media->IsHandleMode());
  ASSERT_TRUE(WaitIdle());
  // The segment starts at 15 s, byte 120000, which is 40000 into the second file. Its 12 s are
  // 96000 bytes: the last 40000 of that file and the first 56000 of the third.
  Bytes expect(data[1].begin() + 40000, data[1].end());
  expect.insert(expect.end(), data[2].begin(), data[2].begin() + 56000);
  EXPECT_EQ(media->played.size(), expect.size());
  // Compared inside EXPECT_TRUE so that a failure does not print 96000 bytes; the size check above
  // gives the useful number.
  EXPECT_TRUE(media->played == expect);
  EXPECT_EQ(media->lastTerm, "#");
  // The client is told of the return to idle only, not of the change to Playing that its own call
  // caused.
  EXPECT_EQ(SeenStates(before), (std::vector<DEVSTATE>{DEVSTATE_Idle}));
  // The completion gave the stream back: only the caller's reference is left.
  CStream* held = nullptr;
  EXPECT_FALSE(media->GetStream(&held));
  EXPECT_EQ(list->RefCount(), 1);
}

TEST_F(MediaDevTest, ProfileFormatForcesMemoryModeAndConvertsWhereNeeded) {
  ForceProfileFormat(kLinear16);
  media->playMode = Mode::Handle;  // the profile overrides the technology
  StreamRef mu{File(Name(0), kMulaw, false)};
  ASSERT_TRUE(media->Play(*mu, ""));
  EXPECT_TRUE(media->IsMemoryMode());
  CStream* held = nullptr;
  // Must come before WaitIdle, since the completion lets go of the stream.
  ASSERT_TRUE(media->GetStream(&held));
  EXPECT_NE(held, mu.s);  // a converter stream in front
  ASSERT_TRUE(WaitIdle());
  // 80000 mu-law bytes arrive as 160000 bytes of 16-bit samples.
  EXPECT_TRUE(media->played == MulawToLinearBytes(data[0]));
  EXPECT_EQ(mu->RefCount(), 1);

  // A stream already in the device's format plays as it is.
  const Bytes pcm = MulawToLinearBytes(Pattern(1600));
  WriteBytes("pcm.raw", pcm);
  StreamRef lin{File("pcm.raw", kLinear16, false)};
  // 'played' grows over several plays, so it is emptied before the next comparison.
  media->played.clear();
  ASSERT_TRUE(media->Play(*lin, ""));
  ASSERT_TRUE(media->GetStream(&held));
  // The same object, so no converter was put in between.
  EXPECT_EQ(held, lin.s);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(media->played == pcm);
}

TEST_F(MediaDevTest, UnreachableOrUnsupportedFormatsFailTheCommand) {
  struct Case {
    // The rows that force the profile come last, because that setting is not undone between cases.
    bool forceProfile, record;
    Mode mode;
    int code;
    const char* text;
  } cases[] = {
      {false, false, Mode::Neither, 2, "Unsupported format for play"},
      {false, true, Mode::Neither, 4, "Unsupported format for record"},
      {true, false, Mode::Memory, 1, "Cannot convert format for play"},
      {true, true, Mode::Memory, 3, "Cannot convert format for record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.forceProfile) ForceProfileFormat(CDataFormat(CODING_GSM_610, 8000, 0, 1));
    media->playMode = media->recordMode = c.mode;
    StreamRef s{File(c.record ? "out.m8" : Name(0), kMulaw, c.record)};
    // An unchanged count proves that the command failed before any Do method of the technology
    // ran.
    const size_t calls = media->calls.size();
    EXPECT_FALSE(c.record ? media->Record(*s, 10, 0, "") : media->Play(*s, ""));
    ExpectError("mediadev", c.code, c.text);
    EXPECT_EQ(media->calls.size(), calls);
    EXPECT_EQ(media->GetState(), DEVSTATE_Idle);
    // The failed command released what it held of the stream.
    EXPECT_EQ(s->RefCount(), 1);
  }
}

TEST_F(MediaDevTest, PullModeRecordWritesExactlyWhatWasPushed) {
  // Longer than one push and no multiple of the push size, so the base has to join full and short
  // writes.
  media->toPush = Pattern(12345, 7);
  {
    // The inner scope releases the stream before the file is read back.
    StreamRef out{File("rec.m8", kMulaw, true)};
    ASSERT_TRUE(media->Record(*out, 30, 0, "*"));
    EXPECT_EQ(media->GetState(), DEVSTATE_Recording);
    EXPECT_EQ(media->limits, (std::pair<long, long>{30, 30}));  // no silence limit: the time
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(out->RefCount(), 1);
  }
  EXPECT_TRUE(ReadBytes("rec.m8") == media->toPush);

  // The device pushes mu-law, the file takes 16-bit linear.
  ForceProfileFormat(kMulaw);
  {
    // toPush is still the block from above, so 12345 mu-law bytes must give 24690 bytes in the
    // file. The conversion runs from the device's format to that of the file, the reverse of a
    // play.
    StreamRef out{File("rec16.raw", kLinear16, true)};
    ASSERT_TRUE(media->Record(*out, 30, 12, ""));
    EXPECT_EQ(media->limits, (std::pair<long, long>{30, 12}));
    ASSERT_TRUE(WaitIdle());
  }
  EXPECT_TRUE(ReadBytes("rec16.raw") == MulawToLinearBytes(media->toPush));
}

TEST_F(MediaDevTest, HandleModeHandsTheStreamToTheTechnology) {
  media->playMode = media->recordMode = Mode::Handle;
  StreamRef list{ThreeFiles(150, 120)};
  ASSERT_TRUE(media->Play(*list, ""));
  EXPECT_TRUE(media->IsHandleMode());
  EXPECT_EQ(media->handleCount, 2);  // one member handle per exposed member
  // The segment from 15 s to 27 s touches the second and third file only, so the first one, 0 to
  // 10 s, gets no handle.
  ASSERT_EQ(Handles().opened.size(), 2u);
  EXPECT_EQ(Handles().opened[0].first, Path(Name(1)));
  EXPECT_EQ(Handles().opened[1].first, Path(Name(2)));
  EXPECT_FALSE(Handles().opened[0].second);
  ASSERT_TRUE(WaitIdle());
  // The handles stay open while the command runs and are closed by its completion.
  EXPECT_EQ(Handles().closes, 2);
  EXPECT_TRUE(media->played.empty());

  // Without the segment exposed the technology sees every member.
  media->exposeSegment = false;
  ASSERT_TRUE(media->Play(*list, ""));
  EXPECT_EQ(media->handleCount, 3);
  ASSERT_TRUE(WaitIdle());

  // The log adds up over both plays, so it is emptied before the record is checked.
  Handles() = HandleLog{};
  StreamRef out{File("h.m8", kMulaw, true)};
  ASSERT_TRUE(media->Record(*out, 5, 0, ""));
  ASSERT_EQ(Handles().opened.size(), 1u);
  // A record must open its handle for writing, a play for reading as checked above.
  EXPECT_TRUE(Handles().opened[0].second);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(out->RefCount(), 1);
}

TEST_F(MediaDevTest, DurationOfTheLastPlay) {
  media->playMode = Mode::Handle;
  StreamRef f{File(Name(0), kMulaw, false)};
  ASSERT_TRUE(media->Play(*f, ""));
  // The finish message waits while the thread sleeps, so the play lasts at least 350 ms, which is
  // 3 full tenths. The upper limit of 30 is wide to allow for a slow machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  ASSERT_TRUE(WaitIdle());
  long tenths = -1;
  ASSERT_TRUE(media->GetPlayRecordDuration(&tenths));
  EXPECT_GE(tenths, 3);
  EXPECT_LT(tenths, 30);
}

TEST_F(MediaDevTest, CollectsDigitsUntilCountOrTerminator) {
  struct Case {
    int max;
    const char* term;
    const char* pressed;
    // The terminator counts as a digit here: "12#" ends a collection of up to 10 with three
    // characters in the buffer.
    const char* buffer;  // what the buffer holds when the collection ended
  } cases[] = {
      {4, "#", "1234", "1234"},
      {10, "#", "12#", "12#"},
      {10, "*#", "9*", "9*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    // Old content, so that the empty buffer checked below can only come from GetDigits.
    ASSERT_TRUE(media->SetDigitBuffer("old"));
    ASSERT_TRUE(media->GetDigits(c.max, 50, 3, c.term));
    EXPECT_EQ(media->GetState(), DEVSTATE_GettingDigits);
    EXPECT_EQ(media->digitTimes, (std::pair<long, long>{50, 3}));
    char buf[80];
    int length = 0;
    ASSERT_TRUE(media->GetDigitBuffer(buf, sizeof buf, &length));
    EXPECT_STREQ(buf, "");  // emptied by the command
    // The last digit sets the device idle within the call, so no pumping is needed before the
    // state is checked.
    for (const char* p = c.pressed; *p; ++p) ASSERT_TRUE(media->Digit(*p));
    EXPECT_EQ(media->GetState(), DEVSTATE_Idle);
    ASSERT_TRUE(media->GetDigitBuffer(buf, sizeof buf, &length));
    EXPECT_STREQ(buf, c.buffer);
    int count = 0;
    ASSERT_TRUE(media->GetDigitCount(&count));
    EXPECT_EQ(count, static_cast<int>(std::strlen(c.buffer)));
  }
  ASSERT_TRUE(media->ClearDigitBuffer());
  // Just the explicit call reaches the technology; the three collections emptied the base's buffer
  // without it.
  EXPECT_EQ(media->clears, 1);
  char buf[4];
  int length = 0;
  ASSERT_TRUE(media->GetDigitBuffer(buf, sizeof buf, &length));
  // The length counts the closing null, so an empty buffer reports 1.
  EXPECT_EQ(length, 1);
}

TEST_F(MediaDevTest, DigitBufferHoldsAtMost64Digits) {
  // 64 digits and the closing null fill the 65 bytes named in the error text.
  const std::string d64(64, '5');
  ASSERT_TRUE(media->SetDigitBuffer(d64.c_str()));
  EXPECT_FALSE(media->SetDigitBuffer((d64 + "6").c_str()));
  ExpectError("mediadev", 5, "Too many digits (65) for media digit buffer (size=65)");
  char buf[100];
  int length = 0;
  ASSERT_TRUE(media->GetDigitBuffer(buf, sizeof buf, &length));
  // The refused 65th digit left the earlier content whole.
  EXPECT_EQ(std::string(buf), d64);
  // A short buffer gets a cut copy and the needed size.
  ASSERT_TRUE(media->GetDigitBuffer(buf, 4, &length));
  // Four bytes hold three digits and the closing null, while the length still tells what a full
  // copy takes: 65.
  EXPECT_STREQ(buf, "555");
  EXPECT_EQ(length, 65);
}

TEST_F(MediaDevTest, DialChecksWhatTheDeviceSupports) {
  struct Case {
    const char* number;
    // Support is checked only for what is asked: an empty number passes on a device that cannot
    // dial, and a dial without cpa passes on one that cannot do call progress.
    bool cpa, cpaSupported, dialSupported, ok;
    int code;
  } cases[] = {
      {"5551234", true, true, true, true, 0},
      {"", true, true, false, true, 0},  // call progress only
      {"5551234", true, false, true, false, 7},
      {"5551234", false, true, false, false, 8},
      {"", false, false, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number) + (c.cpa ? "/cpa" : ""));
    media->cpaSupported = c.cpaSupported;
    media->dialSupported = c.dialSupported;
    // Sets the opposite of what is expected at the start of the dial, so the {true, false} seen
    // there must come from Dial itself.
    media->SetCPAResult(false, true);
    const size_t calls = media->calls.size();
    EXPECT_EQ(media->Dial(c.number, c.cpa), c.ok);
    if (!c.ok) {
      ExpectError("mediadev", c.code,
                  c.code == 7 ? "Media does not support CPA" : "Media does not support dial");
      // The refusal came from the base; DoDial was not reached.
      EXPECT_EQ(media->calls.size(), calls);
      EXPECT_EQ(media->GetState(), DEVSTATE_Idle);
      continue;
    }
    EXPECT_EQ(media->GetState(), DEVSTATE_Dialing);
    EXPECT_EQ(media->cpaAtDial, (std::pair<bool, bool>{true, false}));
    EXPECT_EQ(media->dialCpa, c.cpa);
    ASSERT_TRUE(WaitIdle());
  }
}

TEST_F(MediaDevTest, ToneRunsAsAPlay) {
  // The tone's description is opaque to the base; the fake never reads it.
  alignas(16) unsigned char storage[64] = {};
  const CTone& tone = *reinterpret_cast<const CTone*>(storage);
  // No finish message is posted, so the state stays Playing until Finish is called below.
  media->finishTone = false;
  ASSERT_TRUE(media->PlayTone(tone, "1"));
  EXPECT_EQ(media->GetState(), DEVSTATE_Playing);
  EXPECT_EQ(media->calls.back(), "tone");
  ASSERT_TRUE(media->Finish());
  EXPECT_EQ(media->GetState(), DEVSTATE_Idle);
}

// Reads the tone from inside the callback, where GetNotifiedTone is meant to work, and then lets
// the recording monitor log the notification as usual.
class ToneMonitor : public devtest::RecordingMonitor {
 public:
  bool OnNotify(NOTIFYTYPE type, bool value) override {
    CDev* dev = nullptr;
    if (GetDev(&dev) && dev) got = static_cast<CMediaDev*>(dev)->GetNotifiedTone(&tone);
    return RecordingMonitor::OnNotify(type, value);
  }
  bool got = false;
  char tone = 0;
};

TEST_F(MediaDevTest, NotifiedToneOnlyInsideTheNotification) {
  char tone = 0;
  // No notification is running, so the getter must fail even with a valid pointer.
  EXPECT_FALSE(media->GetNotifiedTone(&tone));
  ExpectError("mediadev", 9, "GetNotifiedTone called from outside of Notify.");

  ToneMonitor toneMonitor;
  FakeMedia* other = OpenDevice(1, &toneMonitor);
  ASSERT_NE(other, nullptr);
  // OnNotify finds its device through GetDev, so the monitor must be given the device before a
  // tone arrives.
  toneMonitor.SetDev(*other);
  // The callback runs within this call, so its result can be checked right after it.
  ASSERT_TRUE(other->ToneArrives('c'));
  EXPECT_TRUE(toneMonitor.got);
  EXPECT_EQ(toneMonitor.tone, 'c');
}

TEST_F(MediaDevTest, NotificationRequestsAreOperations) {
  // Starts as true, so the false below is known to be written by the call.
  bool pending = true;
  ASSERT_TRUE(media->EnableDigitNotify(true, &pending));
  EXPECT_FALSE(pending);
  media->asyncNotify = true;
  ASSERT_TRUE(media->EnableToneNotify('a', true, &pending));
  EXPECT_TRUE(pending);
  // A second request waits for the first one's completion.
  EXPECT_FALSE(media->EnableDigitNotify(false, &pending));
  ASSERT_TRUE(media->CompleteNotify(true));
  // Only the asynchronous request reports a completion to the client; the first one had already
  // ended inside its call.
  ASSERT_EQ(monitor.completions.size(), 1u);
  EXPECT_TRUE(monitor.completions[0]);
  // There is no 'd', so the refused request did not reach the technology.
  EXPECT_EQ(media->notifyRequests, (std::vector<char>{'D', 'a'}));
}

TEST_F(MediaDevTest, CompletionWithoutAMediaDeviceIsAnInternalError) {
  // A null device must give an error report and a false result, not a crash.
  EXPECT_FALSE(CMediaDev::StaticOnPlayRecordComplete(nullptr));
  ExpectError("mediadev", 6, "Internal error: StaticOnPlayRecordComplete: Not media device");
}

}  // namespace
