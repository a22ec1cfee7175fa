// Prompts converted once for every play: the same bytes as a conversion
// while playing, a changed file converted again, the LRU bound, plays of one
// prompt on several threads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include "converted_prompts.h"
#include "media_env.h"
#include "velim/cvtmgr.h"
#include "velim/streamlist.h"

namespace {

const CDataFormat kLin16(CODING_Linear, 8000, 16, 1);
const CDataFormat kAdpcm6k(CODING_ADPCM, 6000, 4, 1);
constexpr long kBoardRead = 40;  // what the board asks for in one tick

struct ConverterRef {
  CConverter* c = nullptr;
  ~ConverterRef() {
    if (c) CCvtMgr::Close(*c);
  }
};

class ConvertedPromptsTest : public MediaEnv {
 protected:
  // 'ms' of a tone at 8 kHz, 16 bits, written as a wave file.
  static void WritePrompt(const std::string& path, int ms, double hz) {
    std::vector<int16_t> pcm(static_cast<size_t>(ms * 8));
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(5000 * std::sin(2 * M_PI * hz * i / 8000));
    StreamRef s;
    long written = 0;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Wave, kLin16, true));
    ASSERT_TRUE(s->Write(pcm.data(), static_cast<long>(2 * pcm.size()), &written));
  }

  // The file converted while it is read, as a play without the cache.
  static Bytes Fresh(const std::string& path, const CDataFormat& to) {
    StreamRef file, converted;
    ConverterRef cvt;
    bool found = false, ok = false;
    EXPECT_TRUE(CStreamMgr::OpenFile(&file.s, path.c_str(), FILETYPE_Wave, kLin16, false));
    EXPECT_TRUE(CCvtMgr::Open(&cvt.c, kLin16, to, &found) && found);
    EXPECT_TRUE(CStreamMgr::OpenReadableConverter(&converted.s, *file, *cvt.c));
    Bytes all = ReadAll(*converted, 1 << 20, &ok);
    EXPECT_TRUE(ok);
    return all;
  }

  // A play as the engine makes it: a list holding the file; null when the
  // cache leaves the play to a conversion while playing.
  static std::unique_ptr<Bytes> Play(CConvertedPrompts& cache, const std::string& path, const CDataFormat& to,
                                     long startTenths = 0, long lengthTenths = 0) {
    StreamRef file, list, played;
    ConverterRef cvt;
    bool found = false, ok = false;
    EXPECT_TRUE(CStreamMgr::OpenFile(&file.s, path.c_str(), FILETYPE_Wave, kLin16, false));
    if (startTenths) file->SetStartPos(startTenths, UNITS_Tenths);
    if (lengthTenths) file->SetLength(lengthTenths, UNITS_Tenths);
    EXPECT_TRUE(CStreamMgr::OpenList(&list.s) && list->SetExposeSegment(true));
    EXPECT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list.s), *file));
    EXPECT_TRUE(CCvtMgr::Open(&cvt.c, kLin16, to, &found) && found);
    EXPECT_TRUE(cache.Open(&played.s, *list, *cvt.c));
    if (!played.s) return nullptr;
    CDataFormat format;
    EXPECT_TRUE(played->GetFormat(&format) && format == to);
    auto all = std::make_unique<Bytes>(ReadAll(*played, kBoardRead, &ok));
    EXPECT_TRUE(ok);
    long total = 0;
    EXPECT_TRUE(played->GetTotalReadCount(&total) && played->IsEndOfStream());
    EXPECT_EQ(total, static_cast<long>(all->size()));
    return all;
  }

  // 'plays' plays of the file through the cache, each reading 'want'.
  void ExpectPlays(const std::string& path, const CDataFormat& to, const Bytes& want, int plays) {
    for (int play = 0; play < plays; ++play) {
      auto got = Play(*cache, path, to);
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, want);
    }
  }

  std::unique_ptr<CConvertedPrompts> cache = std::make_unique<CConvertedPrompts>(1 << 20, 1 << 20);
};

TEST_F(ConvertedPromptsTest, EveryPlayReadsWhatAConversionWhilePlayingGives) {
  const std::string path = Path("hello.wav");
  WritePrompt(path, 1500, 440);
  for (const CDataFormat& to : {kAdpcm6k, CDataFormat(CODING_Mulaw, 8000, 8, 1), CDataFormat(CODING_Linear, 11025, 8, 1)}) {
    SCOPED_TRACE(to.GetSamplesPerSecond());
    const long before = cache->Conversions();
    const Bytes want = Fresh(path, to);
    ASSERT_GT(want.size(), 1000u);
    ASSERT_NO_FATAL_FAILURE(ExpectPlays(path, to, want, 3));
    EXPECT_EQ(cache->Conversions(), before + 1);
  }
}

TEST_F(ConvertedPromptsTest, AChangedFileIsConvertedAgain) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  } cases[] = {
      {"rewritten longer", [](const std::string& p) { WritePrompt(p, 1200, 600); }},
      {"replaced by a file of the same length",
       [](const std::string& p) {
         WritePrompt(p + ".new", 1000, 600);
         ASSERT_EQ(std::rename((p + ".new").c_str(), p.c_str()), 0);
       }},
      {"modified at another time, same length and file",
       [](const std::string& p) {
         WritePrompt(p, 1000, 600);
         const int fd = ::open(p.c_str(), O_RDONLY);
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
         EXPECT_EQ(::futimens(fd, times), 0);
         ::close(fd);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("menu" + std::to_string(n++) + ".wav");
    WritePrompt(path, 1000, 440);
    auto first = Play(*cache, path, kAdpcm6k);
    ASSERT_TRUE(first);
    const long before = cache->Conversions();
    c.change(path);
    const Bytes want = Fresh(path, kAdpcm6k);
    ASSERT_NE(want, *first);
    ASSERT_NO_FATAL_FAILURE(ExpectPlays(path, kAdpcm6k, want, 2));
    EXPECT_EQ(cache->Conversions(), before + 1);
  }
}

TEST_F(ConvertedPromptsTest, PartsOfFilesAndLongFilesAreConvertedWhilePlaying) {
  const std::string path = Path("long.wav");
  WritePrompt(path, 2000, 440);
  CConvertedPrompts small(1 << 20, 2 * 8000);  // room for one second of source
  EXPECT_FALSE(Play(small, path, kAdpcm6k));
  EXPECT_FALSE(Play(*cache, path, kAdpcm6k, 5));
  EXPECT_FALSE(Play(*cache, path, kAdpcm6k, 0, 5));
  EXPECT_EQ(small.Conversions() + cache->Conversions(), 0);
  EXPECT_EQ(cache->HeldBytes(), 0u);
}

TEST_F(ConvertedPromptsTest, TheLeastRecentlyPlayedGoesPastTheCapacity) {
  // A second of source makes 3,000 bytes of 6 kHz ADPCM: two fit in 7,000.
  CConvertedPrompts lru(7000, 1 << 20);
  const std::string a = Path("a.wav"), b = Path("b.wav"), c = Path("c.wav");
  for (const std::string& p : {a, b, c}) WritePrompt(p, 1000, 440);
  for (const std::string& p : {a, b, a, c}) ASSERT_TRUE(Play(lru, p, kAdpcm6k));
  EXPECT_EQ(lru.Conversions(), 3);
  EXPECT_LE(lru.HeldBytes(), 7000u);
  ASSERT_TRUE(Play(lru, a, kAdpcm6k));
  EXPECT_EQ(lru.Conversions(), 3);
  ASSERT_TRUE(Play(lru, b, kAdpcm6k));
  EXPECT_EQ(lru.Conversions(), 4);
}

// Players on several threads while the file is replaced again and again:
// every play reads one whole version, never a mix or freed bytes.
TEST_F(ConvertedPromptsTest, PlaysOnSeveralThreadsWhileTheFileIsReplaced) {
  const std::string path = Path("busy.wav"), one = Path("one.wav"), two = Path("two.wav");
  WritePrompt(one, 800, 440);
  WritePrompt(two, 900, 700);
  const Bytes versions[2] = {Fresh(one, kAdpcm6k), Fresh(two, kAdpcm6k)};
  WritePrompt(path, 800, 440);
  std::atomic<int> mixed{0}, shared{0}, done{0};
  std::vector<std::thread> players;
  // A play the cache leaves to a conversion while playing (the file changed
  // under it) is not the cache's to check.
  for (int t = 0; t < 6; ++t)
    players.emplace_back([&] {
      for (int play = 0; play < 40; ++play) {
        auto got = Play(*cache, path, kAdpcm6k);
        if (!got) continue;
        ++shared;
        if (*got != versions[0] && *got != versions[1]) ++mixed;
      }
      ++done;
    });
  int replaced = 0;
  for (int swap = 0; done < 6; ++swap) {
    const std::string next = path + ".next";
    WritePrompt(next, swap % 2 ? 800 : 900, swap % 2 ? 440 : 700);
    replaced += std::rename(next.c_str(), path.c_str()) == 0;
  }
  for (auto& p : players) p.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(shared, 0);
  EXPECT_GT(replaced, 0);
}

}  // namespace
