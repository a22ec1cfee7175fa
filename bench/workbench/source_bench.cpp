// The compiled-program reader on a program of 100,000 line marks (open with
// symbols; 100,000 offset-to-line lookups), and the editor's token scanner
// against the compiler's lexer on the same generated source.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "kx/kxfile.h"
#include "kx/opcodes.h"
#include "keywords.h"
#include "lexer.h"
#include "platform/text.h"
#include "program_generator.h"
#include "wbscanner/scan_token.h"

namespace {

constexpr int kMarks = 100000;

// A compiled program written once and shared by the reader benchmarks. Each source line takes six
// bytes of code, so the 100,000 lines make 600,000 bytes.
struct MarkedProgram {
  MarkedProgram() {
    char pattern[] = "/tmp/wbkxXXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/marks.kx";
    CKxFile kx;
    kx.Create(path);
    std::vector<std::uint8_t> code;
    for (int line = 1; line <= kMarks; ++line) {  // one line mark and one one-byte instruction per line
      code.push_back(49);
      for (int b = 0; b < 4; ++b) code.push_back(static_cast<std::uint8_t>(line >> (8 * b)));
      code.push_back(9);
    }
    // Appends at most 65,536 bytes at a time: nine full blocks and a last one of 10,176. As 65,536
    // is no multiple of six, a line mark can be split between two blocks.
    for (std::size_t at = 0; at < code.size(); at += 65536)
      kx.AppendCodeBlock(code.data() + at, std::min<std::size_t>(65536, code.size() - at));
    kx.SetCurrDir(u"/tmp");
    kx.AddFuncInfo(u"main", 0, 0, 0, 0, 1);
    kx.AddFileInfo(u"marks.ks", 0);
    // A failure is only printed here; the benchmarks notice it when Open or LoadSymbolTable fails.
    if (!kx.Close()) std::fprintf(stderr, "%s\n", kx.GetLastErrorText());
  }
  ~MarkedProgram() { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

MarkedProgram& Program() {
  static MarkedProgram program;
  return program;
}

void BM_KxOpenWithSymbols(benchmark::State& state) {
  for (auto _ : state) {
    CKxFile kx;
    if (!kx.Open(Program().path) || !kx.LoadSymbolTable()) state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_KxOpenWithSymbols)->Unit(benchmark::kMillisecond);

void BM_OffsetToSource100k(benchmark::State& state) {
  CKxFile kx;
  if (!kx.Open(Program().path) || !kx.LoadSymbolTable()) state.SkipWithError("open failed");
  int file = 0, line = 0;
  for (auto _ : state)
    for (int i = 0; i < kMarks; ++i) benchmark::DoNotOptimize(kx.OffsetToSource(std::int64_t{i} * 6, file, line));
}
BENCHMARK(BM_OffsetToSource100k)->Unit(benchmark::kMillisecond);

// Generated once, so the scanner and the lexer read exactly the same text.
const std::string& Source() {
  static const std::string source = qelbench::generateProgram(100000, false);
  return source;
}

// The compiler's keyword table; words are ASCII, so no conversion is timed.
bool IsKeyword(std::u16string_view word) {
  // Words of 64 characters or more are answered with false before the copy, which keeps it inside
  // the buffer. The buffer is not terminated, so the length is passed along.
  char buf[64];
  if (word.size() >= sizeof buf) return false;
  for (std::size_t i = 0; i < word.size(); ++i) buf[i] = static_cast<char>(word[i]);
  return qelc::findKeyword(std::string_view(buf, word.size())) != nullptr;
}

void BM_ScanToken(benchmark::State& state) {
  std::vector<std::u16string> lines;
  std::u16string all = plat::Utf8ToU16(Source());
  // Splits the text before the timing starts, dropping the newlines. A last line without a newline
  // ends at all.size(), and at then steps past the end and stops the loop.
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find(u'\n', at);
    if (end == std::u16string::npos) end = all.size();
    lines.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  const wb::ScanWords words{IsKeyword, nullptr};
  for (auto _ : state) {
    std::size_t tokens = 0;
    // Each token's end is the next one's start, so the inner loop finishes only because ScanToken
    // moves forward on every call.
    for (const std::u16string& line : lines)
      for (std::size_t pos = 0; pos < line.size(); ++tokens) pos = wb::ScanToken(line, pos, words).end;
    benchmark::DoNotOptimize(tokens);
  }
  // Counts the bytes of the UTF-8 source, not of the UTF-16 lines, so the rate compares directly
  // with the lexer's.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Source().size()));
}
BENCHMARK(BM_ScanToken)->Unit(benchmark::kMillisecond);

// The answers the lexer needs from its surroundings, reduced to none: no constants, no objects,
// and nothing more to read after the main source.
struct LexerHost : qelc::InputObserver, qelc::ConstantLookup {
  int onPushFile(const std::string&) override { return 0; }
  void onPopFile(int, const std::string&) override {}
  bool onMainSourceEnd() override { return false; }
  const std::u16string* constantValue(const std::string&) override { return nullptr; }
  bool isObject(const std::string&) const override { return false; }
};

void BM_CompilerLexer(benchmark::State& state) {
  for (auto _ : state) {
    // Everything is rebuilt for each pass because the input is consumed by reading. The order
    // matters: each object is given the ones declared above it.
    LexerHost host;
    std::FILE* sink = std::fopen("/dev/null", "w");
    qelc::Diagnostics diag{sink};
    qelc::SourceInput input{diag, host};
    qelc::Lexer lexer{input, diag, host};
    input.push("bench.ks", Source());
    qelc::Token t;
    std::size_t tokens = 0;
    // The closing Eof is counted too, so tokens is at least 1 even for empty source.
    do {
      lexer.next(t);
      ++tokens;
    } while (t.kind != qelc::Tok::Eof);
    benchmark::DoNotOptimize(tokens);
    std::fclose(sink);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Source().size()));
}
BENCHMARK(BM_CompilerLexer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
