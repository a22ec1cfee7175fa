// Voice channels: plays and records paced by their format, the conditions
// that end them, digits, tones and what a channel transmits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "sim/board.h"
#include "tests/sim_test_support.h"
#include "vendor/voice.h"

namespace {

using simtest::EventLog;
using simtest::FileEntry;
using simtest::MemoryEntry;
using simtest::RoutineEntry;
using simtest::Pattern;
using simtest::Tpt;
using simtest::WriteTemp;

// Runs voice functions on channel 1 of a simulated board and compares what was sent or recorded,
// byte for byte, with what the format and the ending condition call for. A typical test builds a
// transfer table and perhaps a termination table, starts the function with EV_ASYNC, waits for its
// completion event in the EventLog, and then reads the termination mask, the byte count and the
// captured transmission. The tables are locals that stay alive until that event. Sound runs in
// scaled board time, while sleeps and waits run in real time.
constexpr int kRead = 0x8000;                 // read only, untranslated
// Truncation matters to tests that create one name repeatedly: each recording into rec.vox starts
// from length 0, so its file length can be compared with the byte count.
constexpr int kCreate = 0x8000 | 0x0302;      // read/write, create, truncate
// One byte per sample, so 8000 bytes are one second of sound. The calls cast the const away
// because the play and record functions take a non-const pointer.
const DX_XPB kMulaw8{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_8KHZ, 8};

class Voice : public simtest::ChannelTest {
 protected:
  void TearDown() override {
    // A test that passes has waited for its functions to end, so no play or record still uses
    // these handles.
    for (int fd : files) dx_fileclose(fd);
    ChannelTest::TearDown();
  }
  // The fixture owns the handle and closes it in TearDown. EXPECT is used because an ASSERT cannot
  // stand in a function that returns a value.
  int Open(const std::string& name, const std::string& bytes) {
    int fd = dx_fileopen(WriteTemp(name, bytes).c_str(), kRead, 0);
    EXPECT_GE(fd, 0);
    files.push_back(fd);
    return fd;
  }
  int Create(const std::string& name) {
    int fd = dx_fileopen((simtest::TempDir() + "/" + name).c_str(), kCreate, 0x180);
    EXPECT_GE(fd, 0);
    files.push_back(fd);
    return fd;
  }
  // Reads from the start because recording has moved the file position, and leaves the position
  // after the bytes read. A negative length, the sign of a failure, becomes an empty string
  // instead of a huge size.
  std::string Contents(int fd) {
    long size = dx_filefilelength(fd);
    std::string s(static_cast<size_t>(std::max(0L, size)), '\0');
    dx_fileseek(fd, 0, 0);
    dx_fileread(fd, s.data(), static_cast<unsigned>(s.size()));
    return s;
  }
  // An event already in the log satisfies the wait, so a test that runs a second function of the
  // same type on h clears the log first.
  bool Completed(long type) { return EventLog::Get().WaitFor(h, type); }
  std::vector<int> files;
};

// Memory the user I/O routines serve a play from.
std::string g_uioData;
// Next byte to serve. It never passes the size of g_uioData, which keeps the subtraction in
// UioRead from wrapping; a test that replaces the data must set it back to 0.
size_t g_uioAt = 0;
// Returns fewer bytes than asked for near the end and 0 once the data is used up, which is how the
// play learns that this entry is over.
int UioRead(int, char* buffer, unsigned count) {
  size_t n = std::min<size_t>(count, g_uioData.size() - g_uioAt);
  std::memcpy(buffer, g_uioData.data() + g_uioAt, n);
  g_uioAt += n;
  return static_cast<int>(n);
}

// A file the board creates (a caller's recorded voice) is for its owner and
// group only, whatever permission the caller asks for.
TEST_F(Voice, CreatedFilesAreReadableByOwnerAndGroupOnly) {
  // Without this the process's own mask could remove bits, and the test would not see the mode the
  // board asked for.
  const mode_t old = umask(0);
  struct Case {
    int pmode;
    mode_t mode;
  } cases[] = {{0x180, 0640}, {0x80, 0200}, {0, 0640}};
  for (const Case& c : cases) {
    // A path for each case, because a mode given at opening applies only when the file is created,
    // not when an existing one is truncated.
    std::string path = simtest::TempDir() + "/mode-" + std::to_string(c.pmode) + ".wav";
    int fd = dx_fileopen(path.c_str(), kCreate, c.pmode);
    ASSERT_GE(fd, 0);
    files.push_back(fd);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << "pmode " << c.pmode;
  }
  umask(old);
}

TEST_F(Voice, ChainedFilesPlayAsTheirConcatenation) {
  // Uneven sizes put the joints at bytes 3000 and 4501 of 5278, so a gap or a repeat where one
  // file follows another would show in the comparison.
  std::string a = Pattern(3000, 1), b = Pattern(1501, 2), c = Pattern(777, 3);
  // IO_CONT says the next array element follows; IO_EOT ends the table.
  DX_IOTT iott[3] = {FileEntry(Open("a.vox", a), IO_CONT), FileEntry(Open("b.vox", b), IO_CONT),
                     FileEntry(Open("c.vox", c), IO_EOT)};
  ASSERT_EQ(dx_playiottdata(h, iott, nullptr, const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(simboard::Transmitted("dxxxB1C1"), a + b + c);
  // No termination table was given, so running out of data is the only way this play can end by
  // itself.
  EXPECT_EQ(ATDX_TERMMSK(h), TM_EOD);
  EXPECT_EQ(ATDX_TRCOUNT(h), static_cast<long>(a.size() + b.size() + c.size()));
}

TEST_F(Voice, EveryKindOfTransferEntryPlaysInTableOrder) {
  // A file from an offset, memory, then the user's routines, linked rather
  // than in one array.
  std::string file = Pattern(2000, 4), memory = Pattern(640, 5);
  g_uioData = Pattern(900, 6);
  g_uioAt = 0;
  DX_UIO uio{UioRead, nullptr, nullptr};
  DX_UIO* previous = nullptr;
  ASSERT_EQ(dx_setdevuio(h, &uio, &previous), 0);
  DX_IOTT first = FileEntry(Open("off.vox", file), IO_DEV | IO_LINK);
  // Takes bytes 500 to 1499 of the file, so the whole play is 1000 + 640 + 900 = 2540 bytes.
  first.io_offset = 500;
  first.io_length = 1000;
  DX_IOTT mem = MemoryEntry(memory, IO_MEM | IO_LINK);
  DX_IOTT user = RoutineEntry();
  // With IO_LINK the next entry is found through io_nextp and not at the next address, so both
  // links must be set before the play starts.
  first.io_nextp = &mem;
  mem.io_nextp = &user;
  ASSERT_EQ(dx_playiottdata(h, &first, nullptr, const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(simboard::Transmitted("dxxxB1C1"), file.substr(500, 1000) + memory + g_uioData);
}

TEST_F(Voice, AWavePlaySkipsTheHeaderAndTakesItsFormat) {
  // 8-bit mu-law mono at 8 kHz with one extra chunk before the data.
  std::string audio = Pattern(1234, 7);
  // Writes the low n bytes of v, lowest first, as RIFF numbers are stored: le(8000, 4) gives 40 1F
  // 00 00 in hex.
  auto le = [](uint32_t v, int n) { std::string s; for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i)); return s; };
  std::string fmt = "fmt " + le(16, 4) + le(7, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2);
  // This chunk moves the audio to byte 56 of the file: 12 for the RIFF header, 24 for the format,
  // 12 for this chunk and 8 for the data header. A play that assumed a fixed header of 44 bytes
  // would send part of the headers.
  std::string list = "LIST" + le(4, 4) + "INFO";
  std::string body = "WAVE" + fmt + list + "data" + le(static_cast<uint32_t>(audio.size()), 4) + audio;
  DX_IOTT entry = FileEntry(Open("x.wav", "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body), IO_DEV | IO_EOT | IO_WAV);
  // With IO_WAV the offset counts from the first audio byte, not from the start of the file, so
  // the play begins at file byte 56 + 34 = 90 and sends 1200 bytes.
  entry.io_offset = 34;
  // Only the file format is given; coding, rate and sample size stay 0 and have to come from the
  // file's header.
  DX_XPB wave{FILE_FORMAT_WAVE, 0, 0, 0};
  ASSERT_EQ(dx_playiottdata(h, &entry, nullptr, &wave, EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(simboard::Transmitted("dxxxB1C1"), audio.substr(34));
}

// The expected bytes are rate times bits / 8 times tenths / 10. ADPCM: 6000 * 4 / 8 * 1.5 = 4500.
// Linear at 11 kHz, which is 11025 samples a second: 11025 * 2 * 0.3 = 6615.
struct MaxTimeCase {
  const char* name;
  DX_XPB xpb;
  uint16_t tenths;
  long bytes;
};

TEST_F(Voice, MaximumTimeEndsAPlayAtItsByteCount) {
  const MaxTimeCase cases[] = {
      {"mulaw 8 kHz, 1.5 s", kMulaw8, 15, 12000},
      {"ADPCM 6 kHz, 1.5 s", {FILE_FORMAT_VOX, DATA_FORMAT_DIALOGIC_ADPCM, DRT_6KHZ, 4}, 15, 4500},
      {"16-bit linear 11 kHz, 0.3 s", {FILE_FORMAT_VOX, DATA_FORMAT_PCM, DRT_11KHZ, 16}, 3, 6615},
  };
  for (const MaxTimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both must go between cases: an old completion event would end the next wait at once, and the
    // old capture would add to the next size.
    EventLog::Get().Clear();
    simboard::ClearCaptures();
    // Far longer than the 12000 bytes of the longest case, so the data cannot run out before the
    // time does.
    DX_IOTT entry = FileEntry(Open("long.vox", Pattern(100000, 8)));
    auto tpt = Tpt({{DX_MAXTIME, c.tenths}});
    ASSERT_EQ(dx_playiottdata(h, &entry, tpt.data(), const_cast<DX_XPB*>(&c.xpb), EV_ASYNC), 0);
    ASSERT_TRUE(Completed(TDX_PLAY));
    EXPECT_EQ(ATDX_TERMMSK(h), TM_MAXTIME);
    EXPECT_EQ(ATDX_TRCOUNT(h), c.bytes);
    EXPECT_EQ(static_cast<long>(simboard::Transmitted("dxxxB1C1").size()), c.bytes);
  }
}

TEST_F(Voice, MaximumTimeAndSilenceEndARecordAtTheirSampleCount) {
  // Nobody speaks on the line, so the silence cases count from the first sample: 2 s of mu-law are
  // 16000 bytes, and 1 s of linear at 11025 samples is 22050.
  struct Case {
    const char* name;
    uint16_t termno, tenths;
    DX_XPB xpb;
    long termMask, bytes;
  } cases[] = {
      {"time, ADPCM 6 kHz", DX_MAXTIME, 10, {FILE_FORMAT_VOX, DATA_FORMAT_DIALOGIC_ADPCM, DRT_6KHZ, 4}, TM_MAXTIME, 3000},
      {"time, mu-law 8 kHz", DX_MAXTIME, 25, kMulaw8, TM_MAXTIME, 20000},
      {"silence, mu-law 8 kHz", DX_MAXSIL, 20, kMulaw8, TM_MAXSIL, 16000},
      {"silence, linear 11 kHz", DX_MAXSIL, 10, {FILE_FORMAT_VOX, DATA_FORMAT_PCM, DRT_11KHZ, 16}, TM_MAXSIL, 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog::Get().Clear();
    int fd = Create("rec.vox");
    DX_IOTT entry = FileEntry(fd);
    auto tpt = Tpt({{c.termno, c.tenths}});
    ASSERT_EQ(dx_reciottdata(h, &entry, tpt.data(), const_cast<DX_XPB*>(&c.xpb), EV_ASYNC), 0);
    ASSERT_TRUE(Completed(TDX_RECORD));
    EXPECT_EQ(ATDX_TERMMSK(h), c.termMask);
    EXPECT_EQ(ATDX_TRCOUNT(h), c.bytes);
    // The silence that ended the recording is kept in the file, not cut off its end.
    EXPECT_EQ(dx_filefilelength(fd), c.bytes);
  }
}

TEST_F(Voice, InjectedDigitEndsAPlayAndStaysBuffered) {
  // Slower than the fixture's scale: the 80000 bytes are 10 s of sound and now last 2 s of real
  // time, which leaves room to send digits during the play.
  simboard::SetTimeScale(5);
  DX_IOTT entry = FileEntry(Open("long.vox", Pattern(80000, 9)));
  // Bit 12 of the mask stands for '#', so the 1 and 2 sent before it do not end the play.
  auto tpt = Tpt({{DX_DIGMASK, 0x1000}}, TF_DIGMASK);  // '#'
  ASSERT_EQ(dx_playiottdata(h, &entry, tpt.data(), const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  ASSERT_TRUE(simtest::Eventually([] { return !simboard::Transmitted("dxxxB1C1").empty(); }));
  ASSERT_EQ(simboard::Dtmf(1, "12#"), "");
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(ATDX_TERMMSK(h), TM_DIGIT);
  EXPECT_LT(ATDX_TRCOUNT(h), 80000);
  // The play takes nothing from the buffer, not even the '#' that ended it. The collection below
  // therefore finds its three digits waiting and leaves the buffer empty.
  EXPECT_EQ(ATDX_BUFDIGS(h), 3);
  DV_DIGIT digits;
  auto count = Tpt({{DX_MAXDTMF, 3}}, TF_MAXDTMF);
  ASSERT_EQ(dx_getdig(h, count.data(), &digits, EV_SYNC), 3);
  EXPECT_STREQ(digits.dg_value, "12#");
  EXPECT_EQ(digits.dg_type[0], '0' + DG_DTMF);
  EXPECT_EQ(ATDX_TERMMSK(h), TM_MAXDTMF);
  EXPECT_EQ(ATDX_BUFDIGS(h), 0);
}

TEST_F(Voice, DigitsTypedAheadEndALevelPlayAtOnceAndAnEdgePlayNot) {
  ASSERT_EQ(simboard::Dtmf(1, "5"), "");
  // The digit must be in the buffer before the play starts, or it would arrive during the play and
  // end both kinds.
  ASSERT_TRUE(simtest::Eventually([&] { return ATDX_BUFDIGS(h) == 1; }));
  DX_IOTT entry = FileEntry(Open("p.vox", Pattern(4000, 10)));
  auto level = Tpt({{DX_DIGMASK, 0x0020}}, TF_LEVEL);  // '5'
  ASSERT_EQ(dx_playiottdata(h, &entry, level.data(), const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(ATDX_TERMMSK(h), TM_DIGIT);
  EXPECT_EQ(ATDX_TRCOUNT(h), 0);
  EventLog::Get().Clear();
  DX_IOTT again = FileEntry(Open("q.vox", Pattern(4000, 11)));
  // The 5 is still buffered, since the first play did not remove it. Edge wants a digit that
  // arrives during the play; none does, so the play runs to the end of its data.
  auto edge = Tpt({{DX_DIGMASK, 0x0020}}, TF_EDGE);
  ASSERT_EQ(dx_playiottdata(h, &again, edge.data(), const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(ATDX_TERMMSK(h), TM_EOD) << "a buffered digit does not end an edge-triggered play";
}

TEST_F(Voice, DigitCollectionEndsByEachOfItsConditions) {
  // A limit of 9 digits is never reached, so the other condition has to end the collection. Bit 11
  // (0x0800) is '*', and the digit that ends a collection is part of the result: "4*5" gives "4*"
  // and leaves the 5 over.
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> conditions;
    const char* sent;
    const char* collected;
    long termMask;
  } cases[] = {
      {"count", {{DX_MAXDTMF, 2}}, "123", "12", TM_MAXDTMF},
      {"mask", {{DX_MAXDTMF, 9}, {DX_DIGMASK, 0x0800}}, "4*5", "4*", TM_DIGIT},
      {"inter-digit time", {{DX_MAXDTMF, 9}, {DX_IDDTIME, 5}}, "78", "78", TM_IDDTIME},
      {"maximum time", {{DX_MAXDTMF, 9}, {DX_MAXTIME, 20}}, "9", "9", TM_MAXTIME},
  };
  // Each case on its own line and channel: digits of one do not reach the next.
  int line = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = "dxxxB1C" + std::to_string(line);
    int ch = dx_open(name.c_str(), 0);
    // The fixture logs only the events of h, so each handle opened here needs a registration of
    // its own.
    ASSERT_EQ(sr_enbhdlr(ch, EV_ANYEVT, EventLog::Handler), 0);
    std::vector<DV_TPT> tpt = Tpt({});
    for (auto [termno, length] : c.conditions) {
      auto one = Tpt({{termno, length}});
      tpt.push_back(one[0]);
      // Tpt builds a complete table of one entry; joined together, the entries must be marked as
      // continuing, and only the last one gets IO_EOT after the loop.
      tpt.back().tp_type = IO_CONT;
    }
    tpt.back().tp_type = IO_EOT;
    DV_DIGIT digits;
    // Collection starts before the digits are sent, and digits is filled by the time TDX_GETDIG
    // arrives, so it must stay in scope until then.
    ASSERT_EQ(dx_getdig(ch, tpt.data(), &digits, EV_ASYNC), 0);
    ASSERT_EQ(simboard::Dtmf(line, c.sent), "");
    ASSERT_TRUE(EventLog::Get().WaitFor(ch, TDX_GETDIG));
    EXPECT_STREQ(digits.dg_value, c.collected);
    EXPECT_EQ(ATDX_TERMMSK(ch), c.termMask);
    sr_dishdlr(ch, EV_ANYEVT, EventLog::Handler);
    dx_close(ch);
    ++line;
  }
}

TEST_F(Voice, StopEndsAFunctionAndRefusalsLeaveTheChannelAlone) {
  DX_IOTT entry = FileEntry(Open("long.vox", Pattern(80000, 12)));
  ASSERT_EQ(dx_playiottdata(h, &entry, nullptr, const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  EXPECT_EQ(ATDX_STATE(h), CS_PLAY);
  DV_DIGIT digits;
  // A channel runs one function at a time. The refusal must not disturb the play, which the stop
  // below then ends with its usual completion event.
  EXPECT_EQ(dx_getdig(h, nullptr, &digits, EV_ASYNC), -1);
  EXPECT_EQ(ATDV_LASTERR(h), EDX_BUSY);
  ASSERT_EQ(dx_stopch(h, EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(ATDX_TERMMSK(h), TM_USRSTOP);
  EXPECT_EQ(ATDX_STATE(h), CS_IDLE);
  DX_XPB bad{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, 0x99, 8};
  EXPECT_EQ(dx_playiottdata(h, &entry, nullptr, &bad, EV_ASYNC), -1);
  EXPECT_EQ(ATDV_LASTERR(h), EDX_XPBPARM);
  auto pattern = Tpt({{DX_PMON, 1}});
  EXPECT_EQ(dx_playiottdata(h, &entry, pattern.data(), const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), -1);
  EXPECT_EQ(ATDV_LASTERR(h), EDX_BADTPT);
  EXPECT_EQ(ATDX_STATE(h), CS_IDLE);
}

// The board reads a play's file ahead of its ticks: a play stopped halfway
// leaves the file where playing stopped, not where reading had got to.
TEST_F(Voice, AStoppedPlayLeavesItsFileWherePlayingStopped) {
  const std::string audio = Pattern(80000, 16);
  const int fd = Open("stopped.vox", audio);
  DX_IOTT entry = FileEntry(fd);
  ASSERT_EQ(dx_playiottdata(h, &entry, nullptr, const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  // Waits at most 500 * 10 ms for half a second of sound, so the stop falls inside the play. If
  // the limit runs out, the check of played below fails.
  for (int i = 0; i < 500 && simboard::Transmitted("dxxxB1C1").size() < 4000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(dx_stopch(h, EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_PLAY));
  const long played = ATDX_TRCOUNT(h);
  EXPECT_GE(played, 4000);
  EXPECT_LT(played, static_cast<long>(audio.size()));
  // Origin 1 is the current position, so a seek by 0 reports where the file stands without moving
  // it.
  EXPECT_EQ(dx_fileseek(fd, 0, 1), played);
  EXPECT_EQ(simboard::Transmitted("dxxxB1C1"), audio.substr(0, static_cast<size_t>(played)));
}

// A routine the application streams through at the rate the channel plays
// (a speech provider's prompt): it notes how far ahead of the play's own
// time the board asks it for bytes.
struct Stream {
  // The test sets everything here before it starts the play; from then on StreamRead moves at and
  // raises lead until the completion event.
  std::string data;
  size_t at = 0;
  double bytesPerMs = 0;  // at the board's time scale
  std::chrono::steady_clock::time_point start;
  std::atomic<long> lead{0};  // the most bytes read ahead of the play
};
Stream g_stream;
// Lead is the bytes handed out so far, this read included, minus those the channel could have
// played since start. At 32 bytes per ms, 3200 bytes handed out after 50 ms are a lead of 3200 -
// 1600 = 1600.
int StreamRead(int, char* buffer, unsigned count) {
  const size_t n = std::min<size_t>(count, g_stream.data.size() - g_stream.at);
  std::memcpy(buffer, g_stream.data.data() + g_stream.at, n);
  g_stream.at += n;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_stream.start).count();
  const long lead = static_cast<long>(g_stream.at) - static_cast<long>(ms * g_stream.bytesPerMs);
  if (lead > g_stream.lead) g_stream.lead = lead;
  return static_cast<int>(n);
}

// The board reads a play's read routines ahead of its ticks too, but only by
// a few ticks: reading a streaming routine a second ahead would run it dry.
TEST_F(Voice, ARoutineIsReadOnlyAFewTicksAheadOfThePlay) {
  constexpr int kScale = 4;
  simboard::SetTimeScale(kScale);
  g_stream.data = Pattern(24000, 17);
  g_stream.at = 0;
  // The channel plays 8 bytes per ms of board time, which at scale 4 is 32 bytes per ms of the
  // real time StreamRead measures.
  g_stream.bytesPerMs = 8.0 * kScale;
  g_stream.lead = 0;
  DX_UIO uio{StreamRead, nullptr, nullptr};
  DX_UIO* previous = nullptr;
  ASSERT_EQ(dx_setdevuio(h, &uio, &previous), 0);
  DX_IOTT user = RoutineEntry();
  g_stream.start = std::chrono::steady_clock::now();
  ASSERT_EQ(dx_playiottdata(h, &user, nullptr, const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(simboard::Transmitted("dxxxB1C1"), g_stream.data);
  // A late clock only makes the lead look smaller; 2,000 bytes are 250 ms.
  EXPECT_LT(g_stream.lead, 2000);
}

TEST_F(Voice, ARecordingHoldsWhatTheCallerSays) {
  // The caller waits a second after the answer, says a file's bytes, then
  // falls silent; the recording (in the file's own coding) ends on silence.
  simboard::SetTimeScale(5);
  std::string said = Pattern(4000, 15);
  std::string path = WriteTemp("said.vox", said);
  // The source is set before the ring so that it is in place when the call is answered. The suffix
  // names the coding and rate, since a raw file carries neither.
  ASSERT_EQ(simboard::Source(1, "silence:1000,file:" + path + "@mulaw/8000"), "");
  ASSERT_EQ(simboard::Ring(1, {}), "");
  ASSERT_EQ(dx_sethook(h, DX_OFFHOOK, EV_SYNC), 0);
  int fd = Create("caller.vox");
  DX_IOTT entry = FileEntry(fd);
  // 1.5 s of silence outlasts the caller's pause of 1 s, so the recording survives it and ends 1.5
  // s after the last word.
  auto tpt = Tpt({{DX_MAXSIL, 15}});  // longer than the caller's pause
  ASSERT_EQ(dx_reciottdata(h, &entry, tpt.data(), const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  ASSERT_TRUE(Completed(TDX_RECORD));
  EXPECT_EQ(ATDX_TERMMSK(h), TM_MAXSIL);
  std::string recorded = Contents(fd);
  // Recording starts some time after the answer, so the words do not begin at a fixed byte and are
  // searched for by their first 64. The byte FF in the checks below is mu-law silence.
  size_t at = recorded.find(said.substr(0, 64));
  ASSERT_NE(at, std::string::npos) << "the caller's words were not recorded";
  EXPECT_EQ(recorded.substr(at, said.size()), said);
  EXPECT_EQ(recorded.find_first_not_of('\xFF'), at) << "silence before the words";
  EXPECT_EQ(recorded.find_first_not_of('\xFF', at + said.size()), std::string::npos) << "silence after them";
}

TEST_F(Voice, ASynchronousPlayReturnsWhenItHasEndedAndPostsNothing) {
  std::string data = Pattern(800, 13);
  DX_IOTT entry = FileEntry(Open("s.vox", data));
  ASSERT_EQ(dx_playiottdata(h, &entry, nullptr, const_cast<DX_XPB*>(&kMulaw8), EV_SYNC), 0);
  EXPECT_EQ(ATDX_TRCOUNT(h), 800);
  EXPECT_EQ(simboard::Transmitted("dxxxB1C1"), data);
  // Leaves time for a stray completion event to reach the log, which takes every event of this
  // channel.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(EventLog::Get().All().empty());
}

TEST_F(Voice, UserTonesAreDetectedAndEndFunctions) {
  ASSERT_EQ(dx_blddt(190, 480, 30, 620, 30, TN_LEADING), 0);
  ASSERT_EQ(dx_addtone(h, 0, 0), 0);
  ASSERT_EQ(dx_bldst(101, 1000, 50, TN_LEADING), 0);
  // dx_addtone adds the tone built last, so each build is followed by its own add. This one also
  // gives tone 101 the digit 'x'; tone 190 was added with none.
  ASSERT_EQ(dx_addtone(h, 'x', DG_USER1), 0);
  ASSERT_EQ(dx_setevtmsk(h, DM_DIGITS), 0);
  ASSERT_EQ(dx_distone(h, 101, DM_TONEOFF), 0);
  // A play ended by the start of tone 190.
  DX_IOTT entry = FileEntry(Open("long.vox", Pattern(80000, 14)));
  std::vector<DV_TPT> tpt = Tpt({{DX_TONE, 190}}, TF_TONE);
  // For DX_TONE the length field holds the tone's id, and tp_data chooses whether its start or its
  // end counts.
  tpt[0].tp_data = DX_TONEON;
  ASSERT_EQ(dx_playiottdata(h, &entry, tpt.data(), const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  // The frequencies come in the opposite order to the template and must match all the same.
  ASSERT_EQ(simboard::SendTone(1, 620, 480, 300), "");
  ASSERT_TRUE(Completed(TDX_PLAY));
  EXPECT_EQ(ATDX_TERMMSK(h), TM_TONE);
  EXPECT_EQ(ATDX_TONEID(h), 190);
  // The buffered tone puts its character in the digit buffer; its end is not reported.
  ASSERT_EQ(simboard::SendTone(1, 1010, 0, 200), "");
  ASSERT_TRUE(simtest::Eventually([&] { return ATDX_BUFDIGS(h) == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Start and end of tone 190, then the start of tone 101 and its digit; the end of 101 was
  // switched off with dx_distone.
  std::vector<uint16_t> expected{DE_TONEON, DE_TONEOFF, DE_TONEON, DE_DIGITS};
  EXPECT_EQ(EventLog::Get().Statuses(h), expected);
  EXPECT_EQ(dx_addtone(h, 0, 0), -1) << "tone 101 is already there";
  EXPECT_EQ(ATDV_LASTERR(h), EDX_TONEID);
}

TEST_F(Voice, ACadencedTonePlaysItsBurstsAndPauses) {
  TN_GENCAD cad{};
  cad.cycles = 2;
  cad.numsegs = 1;
  cad.offtime[0] = 20;  // 200 ms
  // The duration is in units of 10 ms like the pause, so 30 is 300 ms, or 2400 samples at 8 kHz
  // for each of the two cycles. A second frequency of 0 makes it a single tone.
  dx_bldtngen(&cad.tone[0], 440, 0, -10, 0, 30);  // 300 ms
  ASSERT_EQ(dx_playtoneEx(h, &cad, nullptr, EV_SYNC), 0);
  EXPECT_EQ(ATDX_TERMMSK(h), TM_NORMTERM);
  // Two bursts of 300 ms in the bus's 8 kHz coding; the pauses send nothing.
  EXPECT_EQ(simboard::Transmitted("dxxxB1C1").size(), 2400u * 2);
}

}  // namespace
