// Random mutations of the corpus sources through the whole compiler: no input
// may crash it, and every program it accepts must be a valid program file.
#include "compile_helper.h"

#include <kx/kxfile.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace qelc {
namespace {

namespace fs = std::filesystem;

// Falls back to the current directory when the variable is unset, so a run by hand must start in
// the folder that holds corpus.
fs::path corpusDir() {
  const char* dir = std::getenv("QEL_TEST_SOURCE_DIR");
  return fs::path(dir ? dir : ".") / "corpus";
}

// Loads each .ks and .fun file below the corpus folder as raw bytes, so that wide text and odd
// line ends reach the mutations unchanged. A missing folder makes the iterator throw.
std::vector<std::string> seeds() {
  std::vector<std::string> out;
  fs::path corpus = corpusDir();
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".ks" && ext != ".fun") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out.push_back(text.str());
  }
  return out;
}

const char* const kPieces[] = {
    "if (", "endif", "while (", "endwhile", "for (;;)", "endfor", "do", "until (1);",
    "switch (a)", "case 1:", "default:", "endswitch", "iswitch (a)", "icase 3:", "idefault:",
    "endiswitch", "func f(a, b)", "endfunc", "return", "goto l;", "l:", "label m:", "jump m;",
    "jump : 1;", "dec var a : 5; var t[1..3] : 2; enddec", "const K = 1;", "program", "endprogram",
    "onsignal", "endonsignal", "$if(K)", "$else", "$endif", "\"", "`", "`u12", "(", ")", "[",
    "]", ";", ",", "=", "+=", "++", "--", "*", "&", "?", ":", "::", "<>", "and", "not",
    "streq", "length(", "f(1,2)", "#", "\n", std::string("\0", 1).c_str(), "999999999999",
    "include \"none.ks\"",
};

// Applies one to three random edits to its own copy of s, so the pool keeps the unmutated seeds.
// All choices come from rng, which makes a run repeatable from its seed.
std::string mutate(std::string s, const std::vector<std::string>& pool, std::mt19937& rng) {
  // Gives 0 to n - 1. The case n == 0 needs its own answer, because n - 1 would wrap round to the
  // largest size_t.
  auto pick = [&](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  int steps = 1 + static_cast<int>(pick(3));
  for (int k = 0; k < steps; ++k) {
    // at may equal s.size(), which appends in the insert cases and makes the erase below do
    // nothing.
    size_t at = pick(s.size() + 1);
    switch (pick(6)) {
      case 0:
        if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
        break;
      case 1:
        s.insert(at, 1, static_cast<char>(pick(256)));
        break;
      case 2:
        // Erases 1 to 40 bytes but stays inside the text: with 3 bytes left, pick(3) gives 0 to 2
        // and so 1 to 3 bytes go.
        if (at < s.size()) s.erase(at, 1 + pick(std::min<size_t>(40, s.size() - at)));
        break;
      case 3: {
        // Copies a stretch of up to 200 bytes to another place, which readily yields repeated
        // declarations, labels and half blocks.
        size_t len = pick(std::min<size_t>(200, s.size() - std::min(at, s.size())) + 1);
        std::string part = s.substr(std::min(at, s.size()), len);
        s.insert(pick(s.size() + 1), part);
        break;
      }
      case 4:
        s.insert(at, std::string(" ") + kPieces[pick(std::size(kPieces))] + " ");
        break;
      default: {
        const std::string& other = pool[pick(pool.size())];
        size_t from = pick(other.size() + 1);
        // Keeps the text before at and goes on with up to 399 bytes from somewhere in another
        // seed; the rest of s is dropped.
        s = s.substr(0, at) + other.substr(from, pick(400));
        break;
      }
    }
  }
  return s;
}

TEST(CompilerFuzz, MutatedSourcesNeverCrash) {
  std::vector<std::string> pool = seeds();
  // The loop takes runs % pool.size(), which would divide by zero on an empty pool.
  ASSERT_FALSE(pool.empty());
  // QEL_FUZZ_SEED explores other sequences; the default run is reproducible.
  const char* seed = std::getenv("QEL_FUZZ_SEED");
  std::mt19937 rng(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20261213u);
  // The process number keeps two test runs at the same time from writing the same file.
  fs::path out = fs::temp_directory_path() / ("qelc-fuzz-" + std::to_string(getpid()) + ".kx");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  int runs = 0, accepted = 0;
  for (; runs < 20000 && std::chrono::steady_clock::now() < deadline; ++runs) {
    std::string source = mutate(pool[runs % pool.size()], pool, rng);
    CompilerSettings settings = test::plainSettings();
    // Odd runs carry line marks and debug symbols. Run 3 of each four also gets the directories
    // below, so runs 1 and 5 have marks alone, and 3 and 7 have both.
    settings.generateLineMarks = settings.generateDebugSymbols = runs % 2 == 1;
    if (runs % 4 == 3) {  // let includes and missing functions find the corpus files
      settings.incDirs = {(corpusDir() / "inc").string()};
      settings.funDirs = {(corpusDir() / "funcs").string()};
    }
    test::Compiled c = test::compileText(source, settings);
    if (!c.ok) {
      // A plug-in that cannot be loaded ends the run without a counted error.
      EXPECT_TRUE(c.errors > 0 || c.stopped) << source;
      continue;
    }
    ++accepted;
    ASSERT_EQ(c.code().back(), 51) << source;
    std::FILE* sink = std::fopen("/dev/null", "w");
    // compileText has closed the stream diag was built with, so it needs an open one before
    // writeProgram can report anything.
    c.diag->setStream(sink);
    bool written = c.unit->writeProgram(out.string());
    std::fclose(sink);
    ASSERT_TRUE(written) << source;
    CKxFile kx;
    // The program reader is the judge of validity here: a file that was written without complaint
    // must also open.
    ASSERT_TRUE(kx.Open(out.string())) << kx.GetLastErrorText() << "\n" << source;
  }
  fs::remove(out);
  std::printf("%d mutated sources, %d compiled\n", runs, accepted);
  // The loop may end on time instead of count; this fails a run so slow that it tested next to
  // nothing.
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace qelc
