// Converter streams over a recording inner stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sox_support.h"
#include "velim/converters.h"
#include "velim/cvtmgr.h"
#include "velim/cvtstream.h"
#include "velim/streammgr.h"

namespace {

// Serves 'data' on reads and takes writes up to 'room' bytes; records the
// size of every request.
class RecordingStream : public CStream {
 public:
  // The constructor is private, so an instance can only come from here, on the heap. It is
  // reference counted and released with CStreamMgr::Close, not with delete.
  static RecordingStream* Make() { return new RecordingStream; }

  bool Read(void* buffer, long count, long, long* read, bool* end) override {
    reads.push_back(count);
    // Serves what is left when less than 'count' remains. The end flag is set together with the
    // last byte, and at once when data is empty.
    const long n = std::min<long>(count, static_cast<long>(data.size() - pos));
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    *read = n;
    *end = pos == data.size();
    return true;
  }
  bool Write(const void* buffer, long count, long* written) override {
    writes.push_back(count);
    // When room is used up the write is cut short but still returns true; the caller learns of it
    // only through 'written'.
    const long n = std::min<long>(count, room - static_cast<long>(taken.size()));
    taken.append(static_cast<const char*>(buffer), n);
    *written = n;
    return true;
  }
  // The comma operator stores the count and then returns true, so a count of 0 is not taken for
  // failure.
  bool GetTotalReadCount(long* count) override { return *count = static_cast<long>(pos), true; }

  std::string data;
  size_t pos = 0;
  std::vector<long> reads, writes;
  std::string taken;
  long room = 1 << 30;

 private:
  RecordingStream() = default;
};

class CvtStream : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  void SetUp() override {
    ASSERT_NE(probe, nullptr);
    inner = RecordingStream::Make();
  }
  void TearDown() override {
    // The converter stream goes first because it holds its own reference to the inner one; the
    // second Close gives up the fixture's reference.
    if (stream) CStreamMgr::Close(*stream);
    CStreamMgr::Close(*inner);
  }
  // A stream through a converter opened from one format to the other.
  void Open(CConverter* c, const CDataFormat& from, const CDataFormat& to, bool readable) {
    // Frees the caller's converter on each way out, even when an assertion returns early. The
    // stream works on a copy of it, so the tests can use the stream after this function ends.
    std::unique_ptr<CConverter> owned(c);
    ASSERT_TRUE(c->Open(from, to));
    ASSERT_TRUE(readable ? CStreamMgr::OpenReadableConverter(&stream, *inner, *c)
                         : CStreamMgr::OpenWritableConverter(&stream, *inner, *c));
  }

  static ClientProbe* probe;
  RecordingStream* inner = nullptr;
  CStream* stream = nullptr;
};
ClientProbe* CvtStream::probe = nullptr;

const CDataFormat kLin16(CODING_Linear, 8000, 16, 1);
const CDataFormat kLin8(CODING_Linear, 8000, 8, 1);
const CDataFormat kMulaw(CODING_Mulaw, 8000, 8, 1);

TEST_F(CvtStream, ReadAsksTheInnerStreamForWholeFrames) {
  std::vector<int16_t> samples(300);
  // The high byte of each sample is i, so its expected 8-bit value is simply i + 128, modulo 256.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 256);
  inner->data = mediatest::ToBytes(samples);
  Open(new CCvt16LinTo8Lin, kLin16, kLin8, true);
  // One reference belongs to the fixture and one to the converter stream.
  EXPECT_EQ(inner->RefCount(), 2);
  CDataFormat format;
  // The stream reports the converter's output format, not that of the inner stream.
  ASSERT_TRUE(stream->GetFormat(&format));
  EXPECT_TRUE(format == kLin8);

  char buffer[100];
  long read = 0;
  bool end = false;
  ASSERT_TRUE(stream->Read(buffer, 100, 100, &read, &end));
  EXPECT_EQ(read, 100);
  EXPECT_FALSE(end);
  // 100 output bytes need 200 input bytes. They are fetched in two requests of 100, each exactly
  // 50 samples, so no sample is split between requests.
  EXPECT_EQ(inner->reads, (std::vector<long>{100, 100}));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(static_cast<uint8_t>(buffer[i]), (i + 128) & 0xFF) << i;
  long total = 0;
  // The inner stream itself has counted 200 bytes by now; the 2:1 converter turns that into 100.
  ASSERT_TRUE(stream->GetTotalReadCount(&total));  // inner bytes through the converter
  EXPECT_EQ(total, 100);
}

TEST_F(CvtStream, PendingBytesComeFirstAndTheEndIsPassedOn) {
  inner->data = std::string(30, '\xFF');  // mu-law silence
  Open(new CCvt8MuTo16Lin, kMulaw, kLin16, true);
  char buffer[64];
  long read = 0;
  bool end = false;
  // The 30 mu-law bytes make 60 bytes of output: this read takes 40 and the next gets the
  // remaining 20 along with the end flag, although 40 were asked for.
  ASSERT_TRUE(stream->Read(buffer, 40, 64, &read, &end));
  EXPECT_EQ(read, 40);
  ASSERT_TRUE(stream->Read(buffer, 40, 64, &read, &end));
  EXPECT_EQ(read, 20);
  EXPECT_TRUE(end);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(buffer[i], 0);
}

TEST_F(CvtStream, ZeroReadEndsWithoutTouchingTheInnerStream) {
  Open(new CCvt16LinTo8Lin, kLin16, kLin8, true);
  char buffer[4];
  // Starting from 5 and false shows that the call really sets both results.
  long read = 5;
  bool end = false;
  ASSERT_TRUE(stream->Read(buffer, 0, 4, &read, &end));
  EXPECT_EQ(read, 0);
  EXPECT_TRUE(end);
  EXPECT_TRUE(inner->reads.empty());
  // Asking for 8 bytes with a buffer of 4 is refused with an error instead of being cut to fit.
  EXPECT_FALSE(stream->Read(buffer, 8, 4, &read, &end));
  EXPECT_NE(std::string(probe->lastText).find("m_lBytesLeftToRead=8 SizeOfBuffer=4"), std::string::npos);
}

TEST_F(CvtStream, WriteGoesInSmallChunks) {
  Open(new CCvt16LinTo8Lin, kLin16, kLin8, false);
  const std::string data(1000, '\x01');
  long written = 0;
  ASSERT_TRUE(stream->Write(data.data(), 1000, &written));
  EXPECT_EQ(written, 1000);
  // The 1000 input bytes become 500, passed on in pieces of at most 128: 3 * 128 + 116 = 500. A
  // full piece stands for 256 input bytes.
  EXPECT_EQ(inner->writes, (std::vector<long>{128, 128, 128, 116}));
  // Each sample is 0x0101; its high byte 0x01 plus 0x80 gives 0x81.
  EXPECT_EQ(inner->taken, std::string(500, '\x81'));
}

TEST_F(CvtStream, ShortInnerWriteIsPassedOn) {
  inner->room = 300;
  Open(new CCvt16LinTo8Lin, kLin16, kLin8, false);
  const std::string data(1000, '\0');
  long written = 0;
  // The inner stream takes 128 + 128 + 44 = 300 bytes and then no more. The call still succeeds,
  // so callers have to compare 'written' with what they passed.
  ASSERT_TRUE(stream->Write(data.data(), 1000, &written));
  EXPECT_EQ(written, 600);  // the input bytes of the 300 the inner stream took
  EXPECT_EQ(inner->taken.size(), 300u);
}

TEST_F(CvtStream, CloneSharesTheInnerStream) {
  inner->data = std::string(8, '\xFF');
  Open(new CCvt8MuTo16Lin, kMulaw, kLin16, true);
  CConverterStream* copy = nullptr;
  ASSERT_TRUE(static_cast<CConverterStream*>(stream)->Clone(&copy));
  // The clone adds a third reference, beside those of the fixture and the first stream, and reads
  // from the same position as the first stream does.
  EXPECT_EQ(inner->RefCount(), 3);
  char buffer[16];
  long read = 0;
  bool end = false;
  ASSERT_TRUE(copy->Read(buffer, 16, 16, &read, &end));
  EXPECT_EQ(read, 16);
  CStreamMgr::Close(*copy);
  EXPECT_EQ(inner->RefCount(), 2);
}

TEST_F(CvtStream, ThroughAManagerChainWithTheResampler) {
  std::vector<int16_t> samples(8000, 0);
  // One second of mu-law silence at 8000 Hz.
  inner->data = std::string(8000, '\xFF');
  CConverter* c = nullptr;
  bool found = false;
  ASSERT_TRUE(CCvtMgr::Open(&c, kMulaw, CDataFormat(CODING_Linear, 11025, 16, 1), &found));
  ASSERT_TRUE(found);
  ASSERT_TRUE(CStreamMgr::OpenReadableConverter(&stream, *inner, *c));
  CCvtMgr::Close(*c);  // the stream keeps its own copy
  std::vector<char> buffer(4096);
  long total = 0, read = 0;
  bool end = false;
  while (!end) {
    ASSERT_TRUE(stream->Read(buffer.data(), 4096, 4096, &read, &end));
    // Each round must bring bytes or the end; without this check a stream giving neither would
    // loop forever.
    ASSERT_TRUE(read > 0 || end);
    total += read;
  }
  // One second at 11025 Hz in 16 bits is 22050 bytes; the 2%, 441 bytes, allow for what the filter
  // holds back.
  EXPECT_NEAR(total, 2 * 11025, 2 * 11025 * 0.02);
}

}  // namespace
