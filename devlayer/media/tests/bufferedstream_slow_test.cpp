// Buffered stream shared by a writer thread and a reader thread: ten minutes
// of 8 kHz 8-bit audio cross a small ring without loss or duplication.
#include <atomic>
#include <random>
#include <thread>
#include "media_env.h"
#include "velim/bufferedstream.h"

namespace {

constexpr long kTotal = 8000L * 60 * 10;  // 4.8 MB

// Byte i of the audio: position-dependent so that a lost, repeated or
// reordered run shows.
unsigned char ByteAt(long i) { return static_cast<unsigned char>((i * 2654435761u) >> 13 ^ i); }

using BufferedStreamSlowTest = MediaEnv;

TEST_F(BufferedStreamSlowTest, WriterAndReaderThreadsLoseNothing) {
  // The rings of 61 and 997 bytes are smaller than the largest chunk of 3000, which forces partial
  // writes; 8000 can take a whole chunk.
  for (long ring : {61L, 997L, 8000L}) {
    SCOPED_TRACE(ring);
    CDataFormat f(CODING_Mulaw, 8000, 8, 1);
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenBufferedStream(&s.s, f, false));
    ASSERT_TRUE(s->SetBufferSize(ring));
    // Written by one thread and polled by the other, hence atomic; it lets the reader stop when a
    // failed write means that the audio will not be complete.
    std::atomic<bool> writerOk{true};

    std::thread writer([&] {
      std::mt19937 rng(7);
      std::vector<unsigned char> chunk(3000);
      for (long done = 0; done < kTotal;) {
        const long n = std::min<long>(kTotal - done, 1 + static_cast<long>(rng() % chunk.size()));
        // The chunk is rebuilt from position done each time, so bytes the ring did not accept are
        // offered again at their right place.
        for (long i = 0; i < n; ++i) chunk[static_cast<size_t>(i)] = ByteAt(done + i);
        long written = 0;
        if (!s->Write(chunk.data(), n, &written) || written < 0 || written > n) {
          writerOk = false;
          break;
        }
        done += written;
        if (written < n) std::this_thread::yield();
      }
      // Set only after the last write, because the reader takes the end flag as the sign that
      // nothing more will come.
      s->SetEndOfStream();
    });

    std::mt19937 rng(11);
    std::vector<unsigned char> buf(2500);
    long received = 0, mismatches = 0, stalls = 0;
    bool end = false;
    while (!end && writerOk) {
      const long want = 1 + static_cast<long>(rng() % buf.size());
      long got = 0;
      ASSERT_TRUE(s->Read(buf.data(), want, want, &got, &end));
      ASSERT_LE(got, want);
      // The expected byte depends on the total received so far, so one lost byte shifts the
      // comparison for those after it.
      for (long i = 0; i < got; ++i)
        if (buf[static_cast<size_t>(i)] != ByteAt(received + i)) ++mismatches;
      received += got;
      if (got == 0) {
        ++stalls;
        std::this_thread::yield();
      }
    }
    // The totals are read after the join, when neither thread changes the stream any more. They
    // must agree with the reader's own count.
    writer.join();
    EXPECT_TRUE(writerOk);
    EXPECT_EQ(received, kTotal);
    EXPECT_EQ(mismatches, 0);
    long total = 0;
    s->GetTotalWrittenCount(&total);
    EXPECT_EQ(total, kTotal);
    s->GetTotalReadCount(&total);
    EXPECT_EQ(total, kTotal);
    long left = -1;
    s->GetBufferDataSize(&left);
    EXPECT_EQ(left, 0);
  }
}

}  // namespace
