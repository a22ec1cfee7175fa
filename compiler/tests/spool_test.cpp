/*
 * Checks that code kept partly in a spill file reads back and is written out just like code held
 * in memory. Each test gets a temporary folder that takes both spill files and program files, so
 * counting its entries tells whether a spill file exists. CodeSpool is first driven directly
 * against a plain vector; whole compilations with different window sizes are then compared by the
 * bytes of their program files.
 */
#include "code_spool.h"
#include "compile_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;
using namespace qelc;

namespace {

class SpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelc_spool_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::size_t filesInDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  std::vector<char> writeKx(test::Compiled& c, const std::string& name) {
    std::string path = (dir_ / name).string();
    EXPECT_TRUE(c.unit->writeProgram(path));
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

// Appends and patches at random positions against a plain vector.
TEST_F(SpoolTest, StoresAndFetchesAcrossTheSpillFile) {
  Diagnostics diag;
  // 2000 bytes through a window of 64 force the spool to move many times.
  CodeSpool spool(diag, 64);
  spool.setDirectory(dir_.string());
  std::vector<std::uint8_t> model;
  std::mt19937 rng(7);
  for (int k = 0; k < 2000; ++k) {
    auto b = static_cast<std::uint8_t>(rng());
    spool.append(b);
    model.push_back(b);
    if (k % 5 == 0) {
      // Drawn after the append, so the patched position may be any byte so far, whether still in
      // the window or long since spilled.
      auto at = static_cast<std::uint32_t>(rng() % model.size());
      model[at] = static_cast<std::uint8_t>(at);
      spool.store(at, static_cast<std::uint8_t>(at));
    }
  }
  EXPECT_TRUE(spool.spilled());
  EXPECT_EQ(filesInDir(), 1u);
  EXPECT_EQ(spool.size(), model.size());
  // Single fetches jump between old and new positions, and are checked before all() reads the
  // whole code.
  for (std::uint32_t at : {0u, 31u, 32u, 1000u, 1999u}) EXPECT_EQ(spool.fetch(at), model[at]);
  EXPECT_EQ(spool.all(), model);
  spool.close();
  EXPECT_EQ(filesInDir(), 0u);
}

TEST_F(SpoolTest, SmallCodeNeverTouchesTheDisk) {
  Diagnostics diag;
  CodeSpool spool(diag);
  spool.setDirectory(dir_.string());
  for (int k = 0; k < 100000; ++k) spool.append(static_cast<std::uint8_t>(k));
  EXPECT_FALSE(spool.spilled());
  EXPECT_EQ(filesInDir(), 0u);
}

// A program over the window, with a call patched long after the window moved
// past it and goto/jump labels, gives the same program file as in memory.
TEST_F(SpoolTest, SpilledProgramWritesTheSameFile) {
  std::string source =
      "dec var x : 40; enddec\nprogram\n  x = last(1);\n  jump : x;\n  label top: x = 1;\nagain:\n";
  // 12000 statements must pass the 0x4B000 = 307200 bytes checked below, which takes a little
  // under 26 bytes from each.
  for (int k = 0; k < 12000; ++k)
    source += "  x = \"line " + std::to_string(k) + " of the long program\";\n";
  source += "  goto again;\n  jump top;\nendprogram\nfunc last(a)\n  return a;\nendfunc\n";

  CompilerSettings settings;
  settings.generateDebugSymbols = true;
  std::string dir = dir_.string();
  test::Compiled spilled = test::compileText(source, settings, "big.ks", [&](Compilation& c) {
    c.setSpool(dir);
  });
  ASSERT_TRUE(spilled.ok) << spilled.messages;
  EXPECT_GT(spilled.unit->code().offset(), 0x4B000u);  // well past one window
  EXPECT_TRUE(spilled.unit->code().spool().spilled());
  test::Compiled small = test::compileText(source, settings, "big.ks", [&](Compilation& c) {
    c.setSpool(dir, 4096);
  });
  // A window of 1048576 bytes holds the whole program, which makes this compilation the reference
  // for the other two.
  test::Compiled memory = test::compileText(source, settings, "big.ks", [&](Compilation& c) {
    c.setSpool(dir, 1u << 20);
  });
  ASSERT_TRUE(small.ok && memory.ok);
  EXPECT_FALSE(memory.unit->code().spool().spilled());
  std::vector<char> expected = writeKx(memory, "memory.kx");
  EXPECT_EQ(writeKx(spilled, "spilled.kx"), expected);
  EXPECT_EQ(writeKx(small, "small.kx"), expected);
  // All three compilations are still alive here, so it is not their destruction that removed the
  // spill files.
  EXPECT_EQ(filesInDir(), 3u);  // the spill files are gone
}

}  // namespace
