// kldump: options, the name list and index table, extraction, protected
// libraries, and libraries it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::ReadFile;
using qeltest::WriteFile;

struct Entry {
  std::u16string name;
  std::string text;
};

std::string Le16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A library image in the current layout, texts stored as given.
std::string Library(const std::vector<Entry>& entries) {
  std::string image = Le16(0x6756) + Le16(unsigned(entries.size())) + std::string(64, '\0');
  std::size_t offset = 68 + 528 * entries.size();
  std::string texts;
  for (const Entry& e : entries) {
    std::string name;
    for (char16_t c : e.name) name += Le16(c);
    name.resize(514, '\0');
    image += name + Le32(unsigned(offset + texts.size())) + Le16(unsigned(e.text.size())) + std::string(8, '\0');
    texts += e.text;
  }
  return image + texts;
}

class KlDump : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qeltest::FreshDir("kldump");
    WriteFile(dir_ / "lib.KL", Library({{u"Alpha", "func alpha()\r\nendfunc\r\n"}, {u"beta", "b"}, {u"empty", ""}}));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

const char* const kBanner = "KLDUMP v5.0\n\n";

TEST_F(KlDump, NamesAndIndexTable) {
  auto r = RunTool("kldump", {"lib"}, dir_);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Alpha\nbeta\nempty\n");
  EXPECT_EQ(r.err, kBanner);
  r = RunTool("kldump", {"-h", "lib"}, dir_);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "lib.KL\n3 files in index\n     Pos  Length  Name\n"
            "    1652      23  Alpha\n    1675       1  beta\n    1676       0  empty\n");
}

TEST_F(KlDump, ExtractsTextsByteForByte) {
  fs::create_directory(dir_ / "x");
  auto r = RunTool("kldump", {"-x", "../lib.KL"}, dir_ / "x");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "Alpha.fun\nbeta.fun\nempty.fun\n");
  EXPECT_EQ(ReadFile(dir_ / "x/Alpha.fun"), "func alpha()\r\nendfunc\r\n");
  EXPECT_EQ(ReadFile(dir_ / "x/empty.fun"), "");

  r = RunTool("kldump", {"-fBETA", "-fbeta", "-fnone", "../lib.KL"}, dir_ / "x");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "beta.fun\nbeta.fun\n") << "names compare without case; unknown ones are passed over";

  // The reader's buffer takes 32765 bytes and the terminator; a text that
  // cannot be extracted leaves the file it would have replaced alone.
  WriteFile(dir_ / "big.kl", Library({{u"fits", std::string(32765, 'f')}, {u"over", std::string(32766, 'o')}}));
  WriteFile(dir_ / "x/over.fun", "kept");
  r = RunTool("kldump", {"-ffits", "-fover", "../big.kl"}, dir_ / "x");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "fits.fun\nover.fun\nError: File size is 32768, Allowed buffer size is 32767.\n");
  EXPECT_EQ(ReadFile(dir_ / "x/fits.fun"), std::string(32765, 'f'));
  EXPECT_EQ(ReadFile(dir_ / "x/over.fun"), "kept");

  // A library cut short inside a text: the same.
  const std::string lib = ReadFile(dir_ / "lib.KL");
  WriteFile(dir_ / "cut.kl", lib.substr(0, lib.size() - 5));
  WriteFile(dir_ / "x/Alpha.fun", "kept");
  r = RunTool("kldump", {"-fAlpha", "../cut.kl"}, dir_ / "x");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(ReadFile(dir_ / "x/Alpha.fun"), "kept");

  // A read-only file in a folder the user may write is kept, root or not.
  fs::permissions(dir_ / "x/Alpha.fun", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  r = RunTool("kldump", {"-fAlpha", "../lib.KL"}, dir_ / "x");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Alpha.fun\nError: Create .FUN file fails.\n");
  EXPECT_EQ(ReadFile(dir_ / "x/Alpha.fun"), "kept");
}

TEST_F(KlDump, NamesThatWouldLeaveTheFolderAreNotWritten) {
  fs::create_directory(dir_ / "x");
  for (const char16_t* name : {u"../escape", u"..", u"sub/f"}) {
    WriteFile(dir_ / "evil.kl", Library({{name, "text"}}));
    auto r = RunTool("kldump", {"-x", "../evil.kl"}, dir_ / "x");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Error: Create .FUN file fails.\n");
  }
  EXPECT_FALSE(fs::exists(dir_ / "escape.fun"));
}

TEST_F(KlDump, ProtectedLibrariesListNamesOnly) {
  fs::create_directory(dir_ / "src");
  WriteFile(dir_ / "src/f.fun", "func f()\r\nendfunc\r\n");
  WriteFile(dir_ / "src/l.txt", "f.fun\n");
  ASSERT_EQ(RunTool("klbuild", {"l.txt", "../p.kl", "secret"}, dir_ / "src").code, 0);
  auto r = RunTool("kldump", {"p.kl"}, dir_);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "f\n");
  EXPECT_EQ(r.err, std::string(kBanner) + "\nProtected library\n");
  for (const char* option : {"-h", "-x", "-ff"}) {
    r = RunTool("kldump", {option, "p.kl"}, dir_);
    EXPECT_EQ(r.code, 1) << option;
    EXPECT_EQ(r.out, "") << option;
  }
  // Without the password the same text extracts unchanged.
  ASSERT_EQ(RunTool("klbuild", {"l.txt", "../plain.kl"}, dir_ / "src").code, 0);
  fs::create_directory(dir_ / "x");
  ASSERT_EQ(RunTool("kldump", {"-x", "../plain.kl"}, dir_ / "x").code, 0);
  EXPECT_EQ(ReadFile(dir_ / "x/f.fun"), ReadFile(dir_ / "src/f.fun"));
}

TEST_F(KlDump, CommandLineErrors) {
  const std::string usage =
      "Use: KLDUMP [-l] [-h] [-x] [-fname] [-fname]... name[.kl]\n\nOptions are:\n\t-l      (Default if no option "
      "given) List function names\n\t-h      Display library file header\n\t-x      Extract all function files\n"
      "\t-fname  Extract named function file\n\n\tExtension .KL is assumed for library file name if not given.\n";
  const struct { std::vector<std::string> args; std::string err; } cases[] = {
      {{}, usage},
      {{"-l", "-h", "lib"}, "Can't use -h and -l\nBad command line\n" + usage},
      {{"-h", "-l", "lib"}, "Can't use -h and -l\nBad command line\n" + usage},
      {{"-x", "-fa", "lib"}, "Can't use -x and -f\nBad command line\n" + usage},
      {{"-fa", "-x", "lib"}, "Can't use -f and -x\nBad command line\n" + usage},
      {{"-L", "lib"}, "Bad command line\n" + usage},
      {{"x", "lib"}, "Bad command line\n" + usage},
  };
  for (const auto& c : cases) {
    auto r = RunTool("kldump", c.args, dir_);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, kBanner + c.err) << c.args.size();
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(KlDump, UnreadableLibraries) {
  const std::string good = ReadFile(dir_ / "lib.KL");
  const struct { const char* name; std::string bytes; const char* says; } cases[] = {
      {"short header", good.substr(0, 40), "Error in reading the KL header.\n"},
      {"no signature", "xx" + good.substr(2), "Error: There is no KL Signature.\n"},
      {"short index", good.substr(0, 68 + 528 + 100), "Error: Read KL Index fails.\n"},
  };
  for (const auto& c : cases) {
    WriteFile(dir_ / "bad.kl", c.bytes);
    auto r = RunTool("kldump", {"bad.kl"}, dir_);
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.err, kBanner + std::string(c.says)) << c.name;
  }
  auto r = RunTool("kldump", {"none"}, dir_);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, kBanner + std::string("Error: Open Library fails.\n"));
}

TEST_F(KlDump, DamagedLibrariesEndWithAnExitNotACrash) {
  const std::string good = ReadFile(dir_ / "lib.KL");
  fs::create_directory(dir_ / "x");
  std::mt19937 rng(2041);
  for (int i = 0; i < 24; ++i) {
    WriteFile(dir_ / "bad.kl", qeltest::Damage(good, rng));
    auto r = RunTool("kldump", {i % 2 ? "-h" : "-x", "../bad.kl"}, dir_ / "x");
    ASSERT_FALSE(qeltest::Crashed(r)) << i << r.err;
    EXPECT_TRUE(r.code == 0 || r.code == 1) << i;
  }
}

}  // namespace
