// Every opener of a file named by a script, a user, a setting or a peer
// opens only a regular file and never waits on anything else: a FIFO there
// is refused at once, and a FIFO renamed over the name while it is opened
// again and again is refused too (what is checked is what was opened, not
// what the name showed a moment before).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "platform/crtfile.h"
#include "platform/fdio.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "testing/waits.h"

namespace {

namespace crt = plat::crt;

// What one opening gave: a descriptor it holds (-1 when refused) and errno.
struct Opened {
  int fd = -1;
  int error = 0;
};

struct Opener {
  const char* what;
  std::function<Opened(const std::string&)> open;
};

Opened Fd(int fd) { return {fd, fd < 0 ? errno : 0}; }

// The other end an opening of the FIFO waits for, at once gone again: the
// opening goes on to its end.
void LetGo(const std::string& fifo) {
  const int peer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  if (peer >= 0) ::close(peer);
}

// A descriptor kept for the check; the FILE* or handle is given back.
Opened FromFile(std::FILE* f) {
  if (!f) return {-1, errno};
  Opened o{::dup(::fileno(f)), 0};
  std::fclose(f);
  return o;
}

Opened FromHandle(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return {-1, int(GetLastError())};
  Opened o{::dup(plat::HandleFd(h)), 0};
  CloseHandle(h);
  return o;
}

const Opener kOpeners[] = {
    {"OpenRegularFile to read", [](const std::string& p) { return Fd(plat::OpenRegularFile(p, O_RDONLY)); }},
    {"OpenRegularFile to write", [](const std::string& p) { return Fd(plat::OpenRegularFile(p, O_WRONLY)); }},
    {"the run time's open to read", [](const std::string& p) { return Fd(crt::SOpen(p.c_str(), crt::kRdOnly, crt::kDenyNone, 0)); }},
    {"the run time's open to create",
     [](const std::string& p) {
       return Fd(crt::SOpen(p.c_str(), crt::kWrOnly | crt::kCreat | crt::kTrunc, crt::kDenyNone, crt::kPermWrite));
     }},
    {"OpenFileCreating to append", [](const std::string& p) { return FromFile(plat::OpenFileCreating(p, "ab", 0600)); }},
    {"OpenRegularStream to update", [](const std::string& p) { return FromFile(plat::OpenRegularStream(p, "r+b")); }},
    {"CreateFile of an existing file",
     [](const std::string& p) { return FromHandle(CreateFile(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)); }},
    {"CreateFile, opened always",
     [](const std::string& p) {
       return FromHandle(CreateFile(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
     }},
    {"ReadWholeFile",
     [](const std::string& p) {
       std::string text;
       // A read that got a FIFO's (empty) content would pass for a file.
       if (!plat::ReadWholeFile(p, text)) return Opened{-1, errno};
       return Opened{plat::OpenRegularFile("/proc/self/stat", O_RDONLY), 0};
     }},
    {"an INI file's value",
     [](const std::string& p) {
       // Only waiting counts here: a FIFO and the swapped-in empty file both give the default.
       plat::IniGet(p, "Section", "Key", "none");
       return Opened{-1, EACCES};
     }},
};

class NamedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char made[] = "/tmp/qel-named-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    dir_ = made;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
};

TEST_F(NamedFiles, AFifoIsRefusedAtOnce) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const Opener& o : kOpeners) {
    SCOPED_TRACE(o.what);
    const Opened got = qeltest::Bounded([&] { return o.open(fifo); }, "the opening, without the FIFO's other end",
                                        [&] { LetGo(fifo); });
    EXPECT_LT(got.fd, 0);
    if (got.fd >= 0) ::close(got.fd);
  }
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
}

// Another thread renames a FIFO and a regular file over the name by turns;
// every opening gives a regular file or is refused, and none waits.
TEST_F(NamedFiles, AFifoRenamedOverTheNameIsNeverOpened) {
  const std::string name = dir_ + "/played", fifo = dir_ + "/next.fifo", plain = dir_ + "/next.file";
  // The one FIFO put under the name, kept under a name of its own too, so an
  // opening held on it can be let go whatever the name shows by then.
  const std::string kept = dir_ + "/kept.fifo";
  ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
  constexpr int kOpenings = 400;
  for (const Opener& o : kOpeners) {
    SCOPED_TRACE(o.what);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop) {
        ::link(kept.c_str(), fifo.c_str());
        ::rename(fifo.c_str(), name.c_str());
        ::close(::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ::rename(plain.c_str(), name.c_str());
      }
    });
    auto openings = std::async(std::launch::async, [&] {
      int notFiles = 0;
      for (int i = 0; i < kOpenings; ++i) {
        const Opened got = o.open(name);
        if (got.fd < 0) continue;
        struct stat st {};
        if (::fstat(got.fd, &st) != 0 || !S_ISREG(st.st_mode)) ++notFiles;
        ::close(got.fd);
      }
      return notFiles;
    });
    const bool done = openings.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    stop = true;
    if (!done) {
      // Let a held opening go: its FIFO gets a writer and a reader.
      while (openings.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) LetGo(kept);
    }
    swapper.join();
    EXPECT_TRUE(done) << "an opening waited on the FIFO";
    EXPECT_EQ(openings.get(), 0) << "openings gave something that is not a regular file";
    std::filesystem::remove(name);
  }
}

// A copy opens both ends as regular files only: a FIFO at either end is
// refused at once, and a file copied onto itself, or onto a file the copy
// may not replace, keeps its content.
TEST_F(NamedFiles, ACopyIsBetweenRegularFilesOnly) {
  const std::string fifo = dir_ + "/fifo", file = dir_ + "/file", copy = dir_ + "/copy", other = dir_ + "/other";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [name, text] : {std::pair{file, "content"}, std::pair{other, "other content"}}) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  struct Case {
    const char* what;
    std::string from, to;
    bool replace;
    int error;
  } const cases[] = {
      {"from a FIFO", fifo, copy, true, EACCES},
      {"onto a FIFO", file, fifo, true, EACCES},
      {"onto itself", file, file, true, EEXIST},
      {"to a new file", file, copy, true, 0},
      {"onto a file it may not replace", other, copy, false, EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qeltest::Bounded([&] { return plat::CopyRegularFile(c.from, c.to, c.replace); },
                               "the copy, without the FIFO's other end", [&] { LetGo(fifo); }),
              c.error)
        << std::strerror(c.error);
  }
  std::string text;
  ASSERT_TRUE(plat::ReadWholeFile(file, text));
  EXPECT_EQ(text, "content");
  ASSERT_TRUE(plat::ReadWholeFile(copy, text));
  EXPECT_EQ(text, "content");
}

}  // namespace
