// Converter manager: chains for reachable pairs, the cache, unreachable
// pairs and the factory table.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sox_support.h"
#include "velim/converters.h"
#include "velim/cvtmgr.h"
#include "velim/cvtpair.h"
#include "velim/layer.h"

namespace {

// Asks the manager for converters between format pairs and checks which chain it builds, what it
// keeps in its cache and how it reports failure. NameFor is the common path: open, note the name,
// close, so what remains afterwards is only the manager's saved chain. The manager's state is
// static and shared by the tests; Shutdown before and after each one resets the saved chains and
// the hit count that the tests compare with exact numbers. A converter obtained from Open or
// CloneConverter is handed back through Close.
class CvtMgr : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  void SetUp() override {
    ASSERT_NE(probe, nullptr);
    CCvtMgr::Shutdown();
  }
  void TearDown() override { CCvtMgr::Shutdown(); }

  // The converter's name, or "" when no chain exists.
  static std::string NameFor(const CDataFormat& from, const CDataFormat& to) {
    CConverter* c = nullptr;
    bool found = false;
    // Open returns true even when no chain exists; only 'found' tells the two cases apart, and the
    // converter pointer then stays null.
    EXPECT_TRUE(CCvtMgr::Open(&c, from, to, &found));
    if (!found) {
      EXPECT_EQ(c, nullptr);
      return "";
    }
    // The name is copied into a string before Close, so the result does not depend on the
    // converter's lifetime.
    std::string name = c->GetName();
    CCvtMgr::Close(*c);
    return name;
  }
  static ClientProbe* probe;
};
ClientProbe* CvtMgr::probe = nullptr;

// A format pair and the name its chain must have, with the steps joined by '+'.
struct ChainCase {
  CDataFormat from, to;
  const char* name;
};

TEST_F(CvtMgr, ReachablePairsGetTheirChains) {
  // Pairs without a direct converter go through 16-bit linear. ADPCM at 6000 Hz to mu-law at 8000
  // Hz takes three steps: decode, change the rate, encode. Equal formats still get a converter,
  // named "Copy".
  const ChainCase cases[] = {
      {{CODING_Mulaw, 8000, 8, 1}, {CODING_Linear, 8000, 16, 1}, "8MuTo16Lin"},
      {{CODING_Mulaw, 8000, 8, 1}, {CODING_Alaw, 8000, 8, 1}, "8MuTo16Lin+16LinTo8A"},
      {{CODING_Mulaw, 8000, 8, 1}, {CODING_Linear, 11025, 16, 1}, "8MuTo16Lin+16LinRate"},
      {{CODING_Linear, 8000, 16, 1}, {CODING_ADPCM, 8000, 4, 1}, "16LinTo4ADPCM"},
      {{CODING_ADPCM, 6000, 4, 1}, {CODING_Mulaw, 8000, 8, 1}, "4ADPCMTo16Lin+16LinRate+16LinTo8Mu"},
      // Equal lengths: the chain made last in the previous pass is extended first.
      {{CODING_Linear, 11025, 8, 2}, {CODING_Linear, 11025, 16, 1}, "8LinTo16Lin+162To1"},
      {{CODING_ASCII, 0, 8, 1}, {CODING_Unicode, 0, 16, 1}, "AsciiToUc"},
      {{CODING_Linear, 8000, 16, 1}, {CODING_Linear, 8000, 16, 1}, "Copy"},
  };
  for (const ChainCase& c : cases) EXPECT_EQ(NameFor(c.from, c.to), c.name);
}

TEST_F(CvtMgr, ChainThroughTheResamplerConverts) {
  CConverter* c = nullptr;
  bool found = false;
  ASSERT_TRUE(CCvtMgr::Open(&c, CDataFormat(CODING_Mulaw, 8000, 8, 1),
                            CDataFormat(CODING_Linear, 11025, 16, 1), &found));
  ASSERT_TRUE(found);
  CConverter* first = nullptr;
  CConverter* second = nullptr;
  // The cast holds only because this chain has two steps and is therefore a CCvtPair; a
  // single-step converter must not be cast this way.
  ASSERT_TRUE(static_cast<CCvtPair*>(c)->GetParts(&first, &second));
  CDataFormat middle;
  ASSERT_TRUE(first->GetOutputFormat(&middle));
  EXPECT_TRUE(middle == CDataFormat(CODING_Linear, 8000, 16, 1));
  long in = 0, out = 0;
  ASSERT_TRUE(c->GetInputBlockSize(&in));
  ASSERT_TRUE(c->GetOutputBlockSize(&out));
  // The pair's block fits both parts: 160 mu-law bytes become 320 bytes of 16-bit samples, which
  // the resampler turns into 441 bytes.
  EXPECT_EQ(in, 160);
  EXPECT_EQ(out, 441);
  // The 640 bytes converted below are four blocks, giving at most 4 * 441 = 1764 bytes, half of
  // this buffer. Filling it with 0xFF also shows up output bytes that were counted but not
  // written, since silence must come out as 0.
  std::string buffer(2 * 441 * 4, '\xFF');  // mu-law silence
  long got = 0;
  ASSERT_TRUE(c->Convert(buffer.data(), 640, static_cast<long>(buffer.size()), &got));
  EXPECT_GT(got, 0);
  EXPECT_LE(got, 4 * 441);
  for (long i = 0; i < got; ++i) EXPECT_EQ(buffer[i], 0) << i;
  CCvtMgr::Close(*c);
}

TEST_F(CvtMgr, SecondOpenIsAnsweredFromTheCache) {
  const CDataFormat from(CODING_Mulaw, 8000, 8, 1), to(CODING_Alaw, 8000, 8, 1);
  EXPECT_EQ(NameFor(from, to), "8MuTo16Lin+16LinTo8A");
  // The first open finds nothing and saves its chain. That chain outlives the Close in NameFor, so
  // the second open is a hit and adds no entry.
  EXPECT_EQ(CCvtMgr::GetCacheHits(), 0);
  EXPECT_EQ(CCvtMgr::GetSavedChainCount(), 1);
  EXPECT_EQ(NameFor(from, to), "8MuTo16Lin+16LinTo8A");
  EXPECT_EQ(CCvtMgr::GetCacheHits(), 1);
  EXPECT_EQ(CCvtMgr::GetSavedChainCount(), 1);
  CCvtMgr::Shutdown();
  EXPECT_EQ(CCvtMgr::GetSavedChainCount(), 0);
}

TEST_F(CvtMgr, LastReleaseOfTheLayerEmptiesTheCache) {
  ASSERT_GE(Orvel_AddRef(), 1);
  EXPECT_EQ(NameFor(CDataFormat(CODING_Mulaw, 8000, 8, 1), CDataFormat(CODING_Alaw, 8000, 8, 1)),
            "8MuTo16Lin+16LinTo8A");
  EXPECT_EQ(CCvtMgr::GetSavedChainCount(), 1);
  // The result must be 0 for this to be the last release; that is what empties the cache, without
  // a call to Shutdown.
  EXPECT_EQ(Orvel_RelRef(), 0);
  EXPECT_EQ(CCvtMgr::GetSavedChainCount(), 0);
}

TEST_F(CvtMgr, UnreachablePairIsNoConverter) {
  const int before = probe->errors;
  EXPECT_EQ(NameFor(CDataFormat(CODING_ASCII, 0, 8, 1), CDataFormat(CODING_Linear, 8000, 16, 1)), "");
  EXPECT_EQ(NameFor(CDataFormat(CODING_Linear, 8000, 16, 1), CDataFormat(CODING_GSM_610, 8000, 0, 1)), "");
  // An unreachable pair is an ordinary answer: it reports no error and leaves no entry in the
  // cache.
  EXPECT_EQ(probe->errors, before);
  EXPECT_EQ(CCvtMgr::GetSavedChainCount(), 0);
}

TEST_F(CvtMgr, FactoryTableIsFullAtSixtyFour) {
  long count = 0;
  ASSERT_TRUE(CCvtMgr::GetFactoryCount(&count));
  EXPECT_EQ(count, 15);
  CCvtFactory* f = nullptr;
  // Factories are numbered by position, so a new built-in one placed before 16LinRate shifts this
  // index, and the count of 15 above changes as well.
  ASSERT_TRUE(CCvtMgr::GetFactory(11, &f));
  EXPECT_STREQ(f->Name(), "16LinRate");
  // The same factory may be registered repeatedly; 49 more entries fill the table from 15 to 64.
  for (long i = count; i < 64; ++i) ASSERT_TRUE(CCvtMgr::RegisterFactory(f));
  EXPECT_FALSE(CCvtMgr::RegisterFactory(f));
  EXPECT_NE(std::string(probe->lastText).find("Not enough memory to register converter factory."),
            std::string::npos);
  // Valid indexes end at 63, so 64 is refused even with a full table.
  EXPECT_FALSE(CCvtMgr::GetFactory(64, &f));
  EXPECT_NE(std::string(probe->lastText).find("Internal error GetFactory(64) count=64"),
            std::string::npos);
}

TEST_F(CvtMgr, CloneOfAPairConvertsAlike) {
  CConverter* c = nullptr;
  bool found = false;
  ASSERT_TRUE(CCvtMgr::Open(&c, CDataFormat(CODING_Alaw, 8000, 8, 1),
                            CDataFormat(CODING_Mulaw, 8000, 8, 1), &found));
  CConverter* copy = nullptr;
  ASSERT_TRUE(CCvtMgr::CloneConverter(&copy, *c));
  EXPECT_STREQ(copy->GetName(), c->GetName());
  // Conversion works in place, so each converter needs its own copy of the input. The 64 bytes
  // also hold the 16-bit middle form of the 32 input bytes.
  std::string a(64, '\0'), b(64, '\0');
  // Steps of 8 spread the 32 codes from 0 to 248, covering both signs and many levels.
  for (int i = 0; i < 32; ++i) a[i] = b[i] = static_cast<char>(i * 8);
  long na = 0, nb = 0;
  ASSERT_TRUE(c->Convert(a.data(), 32, 64, &na));
  ASSERT_TRUE(copy->Convert(b.data(), 32, 64, &nb));
  EXPECT_EQ(na, 32);
  EXPECT_EQ(a, b);
  // The clone is a converter of its own and is closed separately from the original.
  CCvtMgr::Close(*copy);
  CCvtMgr::Close(*c);
}

TEST_F(CvtMgr, ThreadsShareOneCacheEntryPerPair) {
  const CDataFormat from(CODING_ADPCM, 8000, 4, 1), to(CODING_Alaw, 11025, 8, 1);
  std::vector<std::thread> threads;
  std::vector<std::string> names(6);
  for (size_t t = 0; t < names.size(); ++t)
    threads.emplace_back([&, t] {
      // Each thread writes only its own element of names, so the vector needs no lock; it is read
      // after the joins.
      for (int i = 0; i < 20; ++i) names[t] = NameFor(from, to);
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& n : names) EXPECT_EQ(n, "4ADPCMTo16Lin+16LinRate+16LinTo8A");
  EXPECT_EQ(CCvtMgr::GetSavedChainCount(), 1);
  // Of the 120 opens exactly one may miss. If two threads could both find the cache empty and
  // build the chain, the hit count would fall below 119.
  EXPECT_EQ(CCvtMgr::GetCacheHits(), 6 * 20 - 1);
}

// Global because the dump callback receives only a format and its arguments, with no pointer for a
// caller's own data.
std::string g_dump;
// Printf-like callback for DmpState that appends the formatted text to g_dump. Text beyond 511
// characters is cut, while the returned length is that of the uncut text, as vsnprintf reports it.
int CountLines(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_dump += line;
  return n;
}

TEST_F(CvtMgr, DumpShowsCachedChains) {
  // Called only for its side effect: the chain stays in the cache after NameFor closes the
  // converter.
  NameFor(CDataFormat(CODING_Mulaw, 8000, 8, 1), CDataFormat(CODING_Linear, 11025, 16, 1));
  g_dump.clear();
  ASSERT_TRUE(CCvtMgr::DmpState(CountLines, "test"));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(g_dump.rfind("DmpState(test)\n", 0), 0u);
  EXPECT_NE(g_dump.find("Mulaw 8bit 8000Hz\n-8MuTo16Lin->\nLinear 16bit 8000Hz\n-16LinRate->\nLinear 16bit 11025Hz\n"),
            std::string::npos)
      << g_dump;
}

}  // namespace
