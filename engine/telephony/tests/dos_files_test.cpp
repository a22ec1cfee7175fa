// The board builtins' file calls give the same answers through the voice
// library's file functions (the simulated board's) and through the C run
// time: DOS error codes, refused modes, byte-range conflicts, sizes, and
// names that are not files refused at once under the name the route opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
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
  // A name with an 8-bit character, as scripts give it and as the route
  // spells it on disk (the voice library in the ANSI code page).
  std::u16string accented() const { return plat::Utf8ToU16(dir_.string()) + u"/\u00e9.vox"; }
  std::string accentedOnDisk() const { return dir_.string() + (GetParam() ? "/\xe9.vox" : "/\xc3\xa9.vox"); }
  int make(const char* name, const std::string& text) { return make_at(path(name), text); }
  int make_at(const std::u16string& name, const std::string& text) {
    int fd = io_creat(name.c_str(), 2);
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

// A FIFO, a device or a folder named where a board file is opened is
// refused at once (access denied) under the name the route really opens;
// the opening never waits for a FIFO's other end.
TEST_P(DosFiles, NamesThatAreNotFilesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(accentedOnDisk().c_str(), 0600), 0);
  const std::u16string fifo = accented(), folder = plat::Utf8ToU16(dir_.string()), device = u"/dev/zero";
  struct Case {
    const char* what;
    const std::u16string& name;
    bool create;
    int mode;
  } const cases[] = {
      {"a FIFO to read", fifo, false, 0x20},         {"a FIFO to read and write", fifo, false, 0x42},
      {"a FIFO to write", fifo, false, 0x41},        {"a FIFO to create", fifo, true, 1},
      {"a device to read", device, false, 0x40},     {"a folder to read", folder, false, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto opening = std::async(std::launch::async, [&] {
      return c.create ? io_creat(c.name.c_str(), c.mode) : io_open(c.name.c_str(), c.mode);
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the held opening go before failing.
      const int peer = ::open(accentedOnDisk().c_str(), O_RDWR | O_NONBLOCK);
      if (peer >= 0) ::close(peer);
      const int fd = opening.get();
      if (fd >= 0) io_close(fd);
      ADD_FAILURE() << "the opening waited for the FIFO's other end";
      continue;
    }
    const int fd = opening.get();
    EXPECT_EQ(fd, -5);
    if (fd >= 0) io_close(fd);
  }
  struct stat st {};
  ASSERT_EQ(::lstat(accentedOnDisk().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
}

// Every call on a name uses the name the route opens: a file made through
// the route is found, renamed and deleted under the same name.
TEST_P(DosFiles, AnAccentedNameIsOneFileForEveryCall) {
  io_close(make_at(accented(), "audio"));
  EXPECT_TRUE(fs::exists(accentedOnDisk()));
  EXPECT_TRUE(io_exists(accented().c_str()));
  const std::u16string moved = accented() + u"2";
  EXPECT_EQ(io_rename(accented().c_str(), moved.c_str()), 0);
  EXPECT_FALSE(io_exists(accented().c_str()));
  int fd = io_open(moved.c_str(), 0x40);
  EXPECT_GE(fd, 0);
  io_close(fd);
  EXPECT_EQ(io_unlink(moved.c_str()), 0);
  EXPECT_FALSE(io_exists(moved.c_str()));
  EXPECT_TRUE(fs::is_empty(dir_));
}

INSTANTIATE_TEST_SUITE_P(Routes, DosFiles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "VoiceLibrary" : "RunTime"; });

// Sharing is the run time's on both routes: the engine opens the file and
// the voice library takes the descriptor over.
TEST(DosFilesSharing, DenyAllKeepsOthersOut) {
  dx_fileerrno();   // binds the voice library
  ASSERT_TRUE(IsDxxLibLoaded()) << "the simulated voice library is on QEL_LIBPATH";
  fs::path dir = qeltest::FreshDir("dos_files_share");
  ASSERT_FALSE(dir.empty());
  std::u16string f = plat::Utf8ToU16((dir / "f").string());
  const struct {
    int first, second, result;
  } cases[] = {{0x10, 0x40, -5}, {0x40, 0x10, -5}, {0x20, 0x20, 0}, {0x40, 0x40, 0}, {0x30, 0x10, -5}};
  for (const IoRoute* route : {&io_crt_route(), &io_voice_route()}) {
    SCOPED_TRACE(route->name);
    io_force_route(route);
    io_close(io_creat(f.c_str(), 1));
    for (const auto& c : cases) {
      int a = io_open(f.c_str(), c.first);
      ASSERT_GE(a, 0);
      int b = io_open(f.c_str(), c.second);
      if (c.result == 0) EXPECT_GE(b, 0) << std::hex << c.first << " then " << c.second;
      else EXPECT_EQ(b, c.result) << std::hex << c.first << " then " << c.second;
      if (b >= 0) io_close(b);
      io_close(a);
    }
  }
  io_force_route(nullptr);
  fs::remove_all(dir);
}

}  // namespace
