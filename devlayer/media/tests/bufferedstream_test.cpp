// Buffered stream: the ring, its statistics, the monitor and silence fill.
#include <cstring>
#include "media_env.h"
#include "velim/bufferedstream.h"

namespace {

// Counts the stream's callbacks. Clearing readOk makes AfterRead return false, so a test can fail
// a read that itself went well.
class CountingMonitor : public CStreamMonitor {
 public:
  bool AfterRead(bool ok) override { ++reads; return ok && readOk; }
  bool AfterWrite(bool ok) override { ++writes; return ok; }
  int reads = 0, writes = 0;
  bool readOk = true;
};

// Expands a mu-law code: invert the bits, shift mantissa plus bias by the exponent, then take the
// bias off. For 0x9F the inverted code is 0x60, exponent 6 and mantissa 0, so 132 * 64 - 132 =
// 8316.
int MuLawToLinear(unsigned char code) {
  const int u = ~code & 0xFF;
  const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return (u & 0x80) ? 0x84 - t : t - 0x84;
}

class BufferedStreamTest : public MediaEnv {
 protected:
  // The caller has to release the stream, which the tests do through StreamRef. A size of 0 leaves
  // the ring unsized.
  CStream* Open(bool silence, long size = 1000, CODING coding = CODING_Mulaw) {
    CDataFormat f(coding, 8000, 8, 1);
    CStream* s = nullptr;
    EXPECT_TRUE(CStreamMgr::OpenBufferedStream(&s, f, silence));
    if (size > 0) {
      EXPECT_TRUE(s->SetBufferSize(size));
    }
    return s;
  }

  // Expects success but not completeness: a full ring takes fewer bytes than offered, and the
  // return value tells how many.
  static long Put(CStream& s, const Bytes& data) {
    long written = -1;
    EXPECT_TRUE(s.Write(data.data(), static_cast<long>(data.size()), &written));
    return written;
  }

  // Returns just the bytes delivered. A caller that passes ok takes over the check of the result;
  // otherwise a failed read fails the test.
  static Bytes Take(CStream& s, long count, bool* end = nullptr, bool* ok = nullptr) {
    Bytes buf(static_cast<size_t>(count));
    long got = -1;
    bool e = false;
    const bool r = s.Read(buf.data(), count, count, &got, &e);
    if (ok) *ok = r;
    else EXPECT_TRUE(r);
    if (end) *end = e;
    buf.resize(static_cast<size_t>(std::max(0L, got)));
    return buf;
  }

  static void LastRead(CStream& s, long position, long count) {
    long p = 0, c = 0;
    unsigned long t = 0;
    EXPECT_TRUE(s.GetLastBufferReadInfo(&p, &c, &t));
    EXPECT_EQ(p, position);
    EXPECT_EQ(c, count);
  }
};

TEST_F(BufferedStreamTest, SizeMustBeSetOnce) {
  StreamRef s{Open(false, 0)};
  char buf[4];
  long n = 0;
  bool end = false;
  EXPECT_FALSE(s->Read(buf, 4, 4, &n, &end));
  ExpectError("BufferedStream", 10, "Internal error: Buffer size not set entering CBufferedStream::Read.");
  EXPECT_FALSE(s->Write(buf, 4, &n));
  ExpectError("BufferedStream", 18, "Internal error: Buffer size not set entering CBufferedStream::Write.");
  // A refused size of 0 must not count as set, or the valid call after it would fail. The second
  // valid call fails even though the size is unchanged.
  EXPECT_FALSE(s->SetBufferSize(0));
  ExpectError("BufferedStream", 15, "Requested buffer size of 0.");
  EXPECT_TRUE(s->SetBufferSize(10));
  EXPECT_FALSE(s->SetBufferSize(10));
  ExpectError("BufferedStream", 14, "Size already set. Cannot (yet) resize a buffer.");
  EXPECT_FALSE(s->IsFile());
  EXPECT_FALSE(s->IsMemory());
}

TEST_F(BufferedStreamTest, RingHoldsTheRequestedSizeAndWraps) {
  StreamRef s{Open(false)};
  long data = -1, free = -1, total = -1;
  EXPECT_TRUE(s->GetBufferDataSize(&data));
  EXPECT_TRUE(s->GetBufferFreeSize(&free));
  EXPECT_EQ(data, 0);
  EXPECT_EQ(free, 1000);
  EXPECT_EQ(Put(*s, Pattern(1500)), 1000);
  EXPECT_TRUE(s->GetBufferFreeSize(&free));
  EXPECT_EQ(free, 0);
  // A full ring is no error: the write succeeds with 0 bytes taken.
  EXPECT_EQ(Put(*s, Pattern(1)), 0);
  EXPECT_EQ(Take(*s, 800), Pattern(800));
  EXPECT_EQ(Put(*s, Pattern(700, 33)), 700);  // wraps at the end of the ring
  Bytes expect = Pattern(1000);
  expect.erase(expect.begin(), expect.begin() + 800);
  const Bytes more = Pattern(700, 33);
  expect.insert(expect.end(), more.begin(), more.end());
  // The read crosses the end of the ring: 200 bytes left over from the first write, then the 700
  // that wrapped.
  EXPECT_EQ(Take(*s, 900), expect);
  EXPECT_TRUE(s->GetTotalWrittenCount(&total));
  EXPECT_EQ(total, 1700);
  EXPECT_TRUE(s->GetTotalReadCount(&total));
  EXPECT_EQ(total, 1700);
}

TEST_F(BufferedStreamTest, EmptyReadWithoutFillStillCounts) {
  StreamRef s{Open(false)};
  CountingMonitor monitor;
  s->SetMonitor(&monitor);
  bool end = true;
  EXPECT_TRUE(Take(*s, 100, &end).empty());
  EXPECT_FALSE(end);
  // Without silence fill an empty read still succeeds, becomes the last read with position and
  // count 0, and reaches the monitor.
  LastRead(*s, 0, 0);
  EXPECT_EQ(monitor.reads, 1);
  Put(*s, Pattern(300));
  EXPECT_EQ(monitor.writes, 1);
  Take(*s, 200);
  Take(*s, 100);
  LastRead(*s, 200, 100);
}

TEST_F(BufferedStreamTest, EndOfStreamAfterTheLastBytes) {
  StreamRef s{Open(true)};
  Put(*s, Pattern(300));
  s->SetEndOfStream();
  auto& b = *static_cast<CBufferedStream*>(s.s);
  EXPECT_TRUE(b.IsEndOfStreamSet());
  bool end = true;
  EXPECT_EQ(Take(*s, 200, &end).size(), 200u);
  EXPECT_FALSE(end);
  // Silence fill is on, yet the read stops at the 100 bytes left, since padding is not wanted past
  // the end. The end is reported together with the last bytes, not one read later.
  EXPECT_EQ(Take(*s, 200, &end), Pattern(100, 200));
  EXPECT_TRUE(end);
  LastRead(*s, 200, 100);
  CountingMonitor monitor;
  s->SetMonitor(&monitor);
  EXPECT_TRUE(Take(*s, 200, &end).empty());
  EXPECT_TRUE(end);
  // Reads after the end neither call the monitor nor replace the details of the last real read.
  EXPECT_EQ(monitor.reads, 0);
  LastRead(*s, 200, 100);
}

TEST_F(BufferedStreamTest, MonitorCanFailReads) {
  StreamRef s{Open(false)};
  CountingMonitor monitor;
  monitor.readOk = false;
  s->SetMonitor(&monitor);
  Put(*s, Pattern(50));
  bool ok = true;
  Take(*s, 10, nullptr, &ok);
  EXPECT_FALSE(ok);
  long p = 0, c = 0;
  // Starts at a value other than 0 so that the check below proves the time was written as 0 after
  // the failed read.
  unsigned long t = 99;
  s->GetLastBufferReadInfo(&p, &c, &t);
  EXPECT_EQ(t, 0u);
}

TEST_F(BufferedStreamTest, ResetForgetsEverything) {
  StreamRef s{Open(false)};
  Put(*s, Pattern(300));
  Take(*s, 100);
  s->SetEndOfStream();
  EXPECT_TRUE(s->ResetBuffer());
  long v = -1;
  s->GetBufferDataSize(&v);
  EXPECT_EQ(v, 0);
  s->GetTotalWrittenCount(&v);
  EXPECT_EQ(v, 0);
  s->GetTotalReadCount(&v);
  EXPECT_EQ(v, 0);
  // A position of -1 marks that nothing has been read since the reset, unlike an empty read, which
  // reports 0.
  LastRead(*s, -1, 0);
  EXPECT_FALSE(static_cast<CBufferedStream*>(s.s)->IsEndOfStreamSet());
  EXPECT_EQ(Put(*s, Pattern(1000)), 1000);
}

TEST_F(BufferedStreamTest, ShortReadFadesDownAndDataFadesBackUp) {
  StreamRef s{Open(true)};
  const unsigned char loud = 0x9F;  // mu-law of +8316
  ASSERT_EQ(MuLawToLinear(loud), 8316);
  Put(*s, Bytes(60, loud));
  const Bytes first = Take(*s, 160);
  ASSERT_EQ(first.size(), 160u);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 60), Bytes(60, loud));
  int previous = 8316;
  for (size_t i = 60; i < 160; ++i) {
    const int v = MuLawToLinear(first[i]);
    // Equal neighbours are allowed, because the fade stays at zero once it gets there: 8316 in
    // steps of 204 takes 41 samples, and 100 are filled.
    EXPECT_LE(v, previous) << i;
    EXPECT_GE(v, 0) << i;
    previous = v;
  }
  EXPECT_LT(MuLawToLinear(first[62]), 8000);  // three steps of 204 below the last sample
  EXPECT_EQ(MuLawToLinear(first[159]), 0);
  long total = 0;
  s->GetTotalReadCount(&total);
  // Only the 60 bytes from the ring count as read; the 100 filled ones do not.
  EXPECT_EQ(total, 60);
  LastRead(*s, 0, 60);

  // The 500 bytes exceed the next read, so whatever part of it does not come from the ring must be
  // the fade and not a shortage.
  Put(*s, Bytes(500, loud));
  const Bytes second = Take(*s, 160);
  ASSERT_EQ(second.size(), 160u);
  long p = 0, fromRing = 0;
  unsigned long t = 0;
  s->GetLastBufferReadInfo(&p, &fromRing, &t);
  // The rising samples precede the ring's data instead of replacing it, so their number is what
  // the ring did not supply.
  const long fade = 160 - fromRing;
  EXPECT_GT(fade, 0);
  EXPECT_LT(fade, 160);
  previous = 0;
  for (long i = 0; i < fade; ++i) {
    const int v = MuLawToLinear(second[static_cast<size_t>(i)]);
    EXPECT_GE(v, previous) << i;
    previous = v;
  }
  // The fade must end exactly at the level of the first ring byte, so that no jump is heard where
  // they meet.
  EXPECT_EQ(MuLawToLinear(second[static_cast<size_t>(fade - 1)]), 8316);
  EXPECT_EQ(Bytes(second.begin() + fade, second.end()), Bytes(static_cast<size_t>(fromRing), loud));
  s->GetTotalReadCount(&total);
  EXPECT_EQ(total, 60 + fromRing);
}

TEST_F(BufferedStreamTest, EmptyFillReadsGiveSilenceAndCountNothing) {
  StreamRef s{Open(true)};
  bool end = true;
  const Bytes got = Take(*s, 160, &end);
  ASSERT_EQ(got.size(), 160u);
  EXPECT_FALSE(end);
  // Compared after decoding because mu-law has two codes for zero, 0xFF and 0x7F.
  for (unsigned char b : got) EXPECT_EQ(MuLawToLinear(b), 0);
  long total = -1;
  s->GetTotalReadCount(&total);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(Errors(), 0) << LastText();
  EXPECT_TRUE(s->ClearBuffer());
  Put(*s, Pattern(10));
  // After ClearBuffer the bytes come back unchanged, with no fade in front although silence was
  // delivered before.
  EXPECT_EQ(Take(*s, 10), Pattern(10));
}

}  // namespace
