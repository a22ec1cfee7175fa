// The board builtins' file calls give the same answers through the voice
// library's file functions (the simulated board's) and through the C run
// time: DOS error codes, refused modes, byte-range conflicts, sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dos_files.h"
#include "platform/text.h"
#include "testing/tool_run.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"

namespace {

namespace fs = std::filesystem;

TEST(ErrnoToDos, RunTimeNumbersBecomeDosCodes) {
  const struct {
    int err, dos;
  } cases[] = {{2, 2},   {6, 15},  {19, 15}, {7, 13},  {22, 13}, {34, 13}, {8, 11},  {9, 6},
               {11, 8},  {12, 8},  {13, 5},  {14, 14}, {17, 80}, {18, 17}, {24, 4},  {28, 18},
               {29, 25}, {36, 31}, {1, 0x1001}, {35, 0x1023}, {38, 0x1026}, {0, 0x1000}};
  for (const auto& c : cases) EXPECT_EQ(errno_to_dos(c.err), c.dos) << "error number " << c.err;
}

class DosFiles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      dx_fileerrno();   // binds the voice library
      ASSERT_TRUE(IsDxxLibLoaded()) << "the simulated voice library is on QEL_LIBPATH";
    }
    io_force_route(GetParam() ? &io_voice_route() : &io_crt_route());
    dir_ = qeltest::FreshDir("dos_files");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    io_force_route(nullptr);
    fs::remove_all(dir_);
  }
  std::u16string path(const char* name) const { return plat::Utf8ToU16((dir_ / name).string()); }
  int make(const char* name, const std::string& text) {
    int fd = io_creat(path(name).c_str(), 2);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(io_write(fd, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    return fd;
  }

  fs::path dir_;
};

TEST_P(DosFiles, RefusedModesAndMissingFiles) {
  io_close(make("f", "x"));
  const struct {
    int mode, result;
  } cases[] = {{0x43, -13}, {0x02, -13}, {0x00, -13}, {0x52, -13}, {0x72, -13}, {0x42, 0}, {0x10, 0}};
  for (const auto& c : cases) {
    int fd = io_open(path("f").c_str(), c.mode);
    if (c.result == 0) {
      EXPECT_GE(fd, 0) << std::hex << c.mode;
      io_close(fd);
    } else {
      EXPECT_EQ(fd, c.result) << std::hex << c.mode;
    }
  }
  EXPECT_EQ(io_open(path("missing").c_str(), 0x40), -2);
  EXPECT_EQ(io_open(path("missing/f").c_str(), 0x40), -2);
}

TEST_P(DosFiles, ReadWriteSeekAndSize) {
  int fd = make("f", "hello world");
  EXPECT_EQ(io_lseek(fd, 0, 2), 11);
  EXPECT_EQ(io_lseek(fd, 6, 0), 6);
  char buf[16] = {};
  EXPECT_EQ(io_read(fd, buf, 5), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(io_read(fd, buf, 5), 0);
  EXPECT_EQ(io_lseek(fd, -6, 1), 5);
  EXPECT_EQ(io_chsize(fd), 0);
  EXPECT_EQ(io_commit(fd), 0);
  EXPECT_EQ(io_lseek(fd, 0, 2), 5);
  EXPECT_EQ(io_lseek(fd, -1, 0), -13);
  EXPECT_EQ(io_close(fd), 0);
  EXPECT_EQ(fs::file_size(dir_ / "f"), 5u);
  EXPECT_EQ(io_close(fd), -6);
  int ro = io_open(path("f").c_str(), 0x40);
  EXPECT_EQ(io_write(ro, "xxxx", 4), -6);
  io_close(ro);
  // A created file is emptied, whatever it held.
  io_close(make("f", ""));
  EXPECT_EQ(fs::file_size(dir_ / "f"), 0u);
}

TEST_P(DosFiles, RangeHeldByAnotherHandleIsAConflict) {
  io_close(make("f", std::string(64, 'x')));
  int a = io_open(path("f").c_str(), 0x42), b = io_open(path("f").c_str(), 0x42);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(io_locking(a, 0, 10, true), 0);
  EXPECT_EQ(io_locking(b, 5, 10, true), -33);
  EXPECT_EQ(io_locking(b, 20, 5, true), 0);
  EXPECT_EQ(io_lseek(b, 0, 1), 20) << "the lock starts where the seek put the handle";
  EXPECT_EQ(io_locking(a, 0, 10, false), 0);
  EXPECT_EQ(io_locking(b, 5, 10, true), 0);
  EXPECT_EQ(io_locking(a, 0, 1, true), 0) << "the range before b's";
  io_close(a);
  io_close(b);
}

TEST_P(DosFiles, RenameAndUnlinkUseTheRunTime) {
  io_close(make("a", "1"));
  EXPECT_EQ(io_rename(path("a").c_str(), path("b").c_str()), 0);
  EXPECT_EQ(io_open(path("a").c_str(), 0x40), -2);
  EXPECT_EQ(io_rename(path("a").c_str(), path("c").c_str()), -2);
  EXPECT_EQ(io_unlink(path("b").c_str()), 0);
  EXPECT_EQ(io_unlink(path("b").c_str()), -2);
}

INSTANTIATE_TEST_SUITE_P(Routes, DosFiles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "VoiceLibrary" : "RunTime"; });

// Sharing is the run time's: the simulated voice library keeps it advisory.
TEST(DosFilesSharing, DenyAllKeepsOthersOut) {
  io_force_route(&io_crt_route());
  fs::path dir = qeltest::FreshDir("dos_files_share");
  ASSERT_FALSE(dir.empty());
  std::u16string f = plat::Utf8ToU16((dir / "f").string());
  io_close(io_creat(f.c_str(), 1));
  const struct {
    int first, second, result;
  } cases[] = {{0x10, 0x40, -5}, {0x40, 0x10, -5}, {0x20, 0x20, 0}, {0x40, 0x40, 0}, {0x30, 0x10, -5}};
  for (const auto& c : cases) {
    int a = io_open(f.c_str(), c.first);
    ASSERT_GE(a, 0);
    int b = io_open(f.c_str(), c.second);
    if (c.result == 0) EXPECT_GE(b, 0) << std::hex << c.first << " then " << c.second;
    else EXPECT_EQ(b, c.result) << std::hex << c.first << " then " << c.second;
    if (b >= 0) io_close(b);
    io_close(a);
  }
  io_force_route(nullptr);
  fs::remove_all(dir);
}

}  // namespace
