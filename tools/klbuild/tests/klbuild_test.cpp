// klbuild: the library layout, the list reader, the limits, the password
// scramble, and the compiler reading what it builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kl/klfile.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::ReadFile;
using qeltest::WriteFile;

const std::string kAdd = "func add(a, b)\r\n  return (a + b);\r\nendfunc\r\n";
// UTF-16 text with its byte-order mark.
const std::string kWide = std::string("\xff\xfe", 2) + std::string("f\0u\0n\0c\0 \0w\0i\0d\0e\0(\0)\0\r\0\n\0", 26) +
                          std::string("e\0n\0d\0f\0u\0n\0c\0\r\0\n\0", 18);

class KlBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qeltest::FreshDir("klbuild");
    WriteFile(dir_ / "add.fun", kAdd);
    WriteFile(dir_ / "Wide.x.fun", kWide);
    WriteFile(dir_ / "empty.fun", "");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every entry's name and text as the reader gives them, texts revealed.
  std::vector<std::pair<std::string, std::string>> Entries(const std::string& lib) {
    CKlFile kl;
    EXPECT_TRUE(kl.Open((dir_ / lib).c_str())) << kl.GetErrorText();
    std::vector<std::pair<std::string, std::string>> out;
    for (int n = 0; n < kl.GetCount(); ++n) {
      std::string text(std::size_t(kl.GetEntrySize(n)) + 2, '\0');
      std::size_t got = 0;
      EXPECT_TRUE(kl.ReadEntry(n, text.data(), text.size(), &got));
      text.resize(got);
      kl::Obfuscate(reinterpret_cast<std::uint8_t*>(text.data()), text.size(), kl.Password());
      std::string name(kl.GetEntry(n)->name.begin(), kl.GetEntry(n)->name.end());
      out.emplace_back(name, text);
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(KlBuild, PacksTheListedFilesBehindTheIndex) {
  WriteFile(dir_ / "l.txt", "# functions\r\nadd.fun\r\n\r\n./Wide.x.fun\r\nempty.fun\r\n");
  auto r = RunTool("klbuild", {"l.txt", "lib"}, dir_);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.err, "KLBUILD v5.0\n\n");
  EXPECT_EQ(r.out, "add()\nWide()\nempty()\n3 files\n");
  const std::string image = ReadFile(dir_ / "lib.KL");
  ASSERT_EQ(image.size(), 68 + 3 * 528 + kAdd.size() + kWide.size());
  EXPECT_EQ(image.substr(0, 4), std::string("\x56\x67\x03\x00", 4));
  EXPECT_EQ(image.substr(4, 64), std::string(64, '\0')) << "no password: key block and area zero";
  CKlFile kl;
  ASSERT_TRUE(kl.Open((dir_ / "lib").c_str()));
  EXPECT_FALSE(kl.IsProtected());
  EXPECT_EQ(kl.GetOffset(0), 68 + 3 * 528);
  EXPECT_EQ(kl.GetOffset(1), kl.GetOffset(0) + std::int64_t(kAdd.size()));
  EXPECT_EQ(kl.GetOffset(2), std::int64_t(image.size())) << "an empty text sits where the next would begin";
  EXPECT_EQ(kl.GetEntrySize(2), 0);
  EXPECT_EQ(Entries("lib.KL"), (std::vector<std::pair<std::string, std::string>>{
                                   {"add", kAdd}, {"Wide", kWide}, {"empty", ""}}));
}

TEST_F(KlBuild, PasswordScramblesTextsTheReaderRecovers) {
  WriteFile(dir_ / "l.txt", "add.fun\nWide.x.fun\n");
  ASSERT_EQ(RunTool("klbuild", {"l.txt", "p.kl", "fifteen-chars-x"}, dir_).code, 0);
  const std::string image = ReadFile(dir_ / "p.kl");
  EXPECT_EQ(image.find("return"), std::string::npos) << "texts are not in plain view";
  CKlFile kl;
  ASSERT_TRUE(kl.Open((dir_ / "p.kl").c_str()));
  EXPECT_TRUE(kl.IsProtected());
  EXPECT_EQ(kl.Password(), u"fifteen-chars-x");
  EXPECT_EQ(image[36 + 30], 0);
  EXPECT_EQ(image[36 + 31], 0);
  kl.Close();
  EXPECT_EQ(Entries("p.kl"), (std::vector<std::pair<std::string, std::string>>{{"add", kAdd}, {"Wide", kWide}}));

  ASSERT_EQ(RunTool("klbuild", {"l.txt", "long.kl", "a-password-of-twenty"}, dir_).code, 0);
  ASSERT_TRUE(kl.Open((dir_ / "long.kl").c_str()));
  EXPECT_EQ(kl.Password(), u"a-password-of-t") << "the header carries fifteen characters";
  kl.Close();
  EXPECT_EQ(Entries("long.kl")[0].second, kAdd);
}

TEST_F(KlBuild, ListReaderAndNames) {
  const std::string longName(250, 'n');
  WriteFile(dir_ / (longName + ".fun"), "x");
  std::u16string wideList = u"add.fun\r\n" + std::u16string(261, u'z') + u"\r\n" +
                            std::u16string(longName.begin(), longName.end()) + u".fun\r\n";
  std::string bytes("\xff\xfe", 2);
  for (char16_t c : wideList) bytes += std::string{char(c & 0xFF), char(c >> 8)};
  WriteFile(dir_ / "w.txt", bytes);
  auto r = RunTool("klbuild", {"w.txt", "w.kl"}, dir_);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "Warning: line exceeds maximum length 261. Skipping.\nadd()\n" + longName + "()\n2 files\n");
  EXPECT_EQ(Entries("w.kl")[1].first, longName);

  const struct { const char* given; const char* made; } names[] = {
      {"lib", "lib.KL"}, {"lib.dat", "lib.dat"}, {"../" "klx/lib", "../klx/lib"}};
  fs::create_directory(dir_ / "sub");
  WriteFile(dir_ / "sub/l.txt", "../add.fun\n");
  fs::create_directory(dir_ / "klx");
  for (const auto& n : names) {
    ASSERT_EQ(RunTool("klbuild", {"l.txt", n.given}, dir_ / "sub").code, 0) << n.given;
    EXPECT_TRUE(fs::exists(dir_ / "sub" / n.made)) << n.given;
  }
}

TEST_F(KlBuild, LimitsAndFailures) {
  WriteFile(dir_ / "max.fun", std::string(32765, 'm'));
  WriteFile(dir_ / "over.fun", std::string(32766, 'o'));
  WriteFile(dir_ / "ok.txt", "max.fun\n");
  ASSERT_EQ(RunTool("klbuild", {"ok.txt", "ok.kl"}, dir_).code, 0);
  EXPECT_EQ(Entries("ok.kl")[0].second.size(), 32765u);

  const struct { const char* list; std::string says; } failing[] = {
      {"add.fun\nover.fun\n", "add()\nover()\nFile over.fun too big (max 32Kb)\n"},
      {"add.fun\nnone.fun\n", "add()\nnone()\nDOS Error -2 opening 'none.fun'\n"},
  };
  for (const auto& f : failing) {
    WriteFile(dir_ / "l.txt", f.list);
    auto r = RunTool("klbuild", {"l.txt", "bad.kl"}, dir_);
    EXPECT_EQ(r.code, 1) << f.list;
    EXPECT_EQ(r.out, f.says);
    EXPECT_FALSE(fs::exists(dir_ / "bad.kl")) << "a failed build leaves no library";
  }
  WriteFile(dir_ / "one.txt", "x");
  const struct { std::vector<std::string> args; std::string says; } usage[] = {
      {{"l.txt"}, "Use: KLBUILD listfile name.KL [pwd]\n"},
      {{"none.txt", "x"}, "Cannot open none.txt\n"},
      {{"one.txt", "x"}, "Cannot open one.txt\n"},
      {{"l.txt", std::string(258, 'a')}, "File name too long " + std::string(258, 'a') + "\n"},
      {{"l.txt", "nodir/x.kl"}, "DOS Error -2 creating nodir/x.kl\n"},
  };
  for (const auto& u : usage) {
    auto r = RunTool("klbuild", u.args, dir_);
    EXPECT_EQ(r.code, 1) << u.says;
    EXPECT_EQ(r.out, u.says);
  }
}

TEST_F(KlBuild, TheCompilerReadsProtectedLibraries) {
  WriteFile(dir_ / "l.txt", "add.fun\nWide.x.fun\n");
  ASSERT_EQ(RunTool("klbuild", {"l.txt", "funcs.kl", "pw"}, dir_).code, 0);
  WriteFile(dir_ / "prog.ks", "dec var r : 10; enddec\nprogram\n  r = add(2, 3);\n  r = wide();\nendprogram\n");
  WriteFile(dir_ / "prog.pym", "[KLs]\nLib1=funcs.kl\n");
  auto r = RunTool("compiler", {"prog.ks", "prog.pym"}, dir_);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "prog.kx")) << r.out;
}

}  // namespace
