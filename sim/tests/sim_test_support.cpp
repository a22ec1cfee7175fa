// Board test helpers.
#include "tests/sim_test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sim/board.h"

namespace simtest {

// Gives the board tests their waiting, their fixtures and their test data. Eventually tests a
// condition every 2 ms until it holds or the time is up, and EventLog::WaitFor uses it on the
// events that Handler stores under the log's mutex. BoardTest configures a small analog board and
// resets it afterwards; ChannelTest opens the first channel on top of it and routes its events
// into the log. RunSimctl starts the control program as a child process and hands back its output
// and exit code.
bool Eventually(const std::function<bool()>& done, long ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string TempDir() {
  static std::string dir = [] {
    std::string d = std::filesystem::temp_directory_path() / ("simboard-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  std::string path = TempDir() + "/" + name;
  // The temporary stream closes at the end of the statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  // Seed 31 starts with 31 * 13 = 403, or 147 as a byte, then 154. As 7 * 256 is a multiple of
  // 256, the bytes would repeat every 256 without i >> 8, which shifts each block by one.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
  return s;
}

void BoardTest::SetUp() { Configure("[Simulator]\nControl=off\nTimeScale=" + std::to_string(scale) + "\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=1\n"); }

void BoardTest::TearDown() { simboard::Reset(); }

void BoardTest::Configure(const std::string& inventory) {
  ASSERT_EQ(simboard::Configure(inventory), "");
  simboard::Reset();
}

}  // namespace simtest

namespace simtest {

EventLog& EventLog::Get() {
  static EventLog log;
  return log;
}

long EventLog::Handler() {
  SeenEvent e{sr_getevtdev(0), sr_getevttype(0), {}, std::this_thread::get_id()};
  // Copies the data, as the library's pointer is good only while the event is handled.
  if (auto* p = static_cast<unsigned char*>(sr_getevtdatap(0))) e.data.assign(p, p + sr_getevtlen(0));
  std::lock_guard lock(Get().mutex_);
  Get().events_.push_back(std::move(e));
  return 0;
}

void EventLog::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::vector<SeenEvent> EventLog::All() {
  std::lock_guard lock(mutex_);
  return events_;
}

bool EventLog::WaitFor(long dev, long type, SeenEvent* out, long ms) {
  return Eventually(
      [&] {
        // Held for one scan only, so Handler can add events between polls. Events are not removed:
        // an older match also counts until Clear().
        std::lock_guard lock(mutex_);
        for (const SeenEvent& e : events_)
          if ((dev == EV_ANYDEV || e.dev == dev) && e.type == type) {
            if (out) *out = e;
            return true;
          }
        return false;
      },
      ms);
}

std::vector<uint16_t> EventLog::Statuses(long dev) {
  std::vector<uint16_t> out;
  for (const SeenEvent& e : All())
    if (e.dev == dev && e.type == TDX_CST) out.push_back(e.CstEvent());
  return out;
}

void ChannelTest::SetUp() {
  BoardTest::SetUp();
  EventLog::Get().Clear();
  h = dx_open("dxxxB1C1", 0);
  ASSERT_GE(h, 0);
  ASSERT_EQ(sr_enbhdlr(h, EV_ANYEVT, EventLog::Handler), 0);
}

void ChannelTest::TearDown() {
  sr_dishdlr(h, EV_ANYEVT, EventLog::Handler);
  dx_close(h);
  BoardTest::TearDown();
}

DX_IOTT FileEntry(int fd, uint16_t type) {
  DX_IOTT e{};
  e.io_type = type;
  e.io_fhandle = fd;
  e.io_length = -1;
  return e;
}

DX_IOTT MemoryEntry(std::string& data, uint16_t type) {
  DX_IOTT e{};
  e.io_type = type;
  // Borrows the string's buffer: data must outlive the entry's use and keep its size.
  e.io_bufp = data.data();
  e.io_length = static_cast<int>(data.size());
  return e;
}

DX_IOTT RoutineEntry(uint16_t type) {
  DX_IOTT e{};
  e.io_type = type;
  e.io_length = -1;
  return e;
}

std::vector<DV_TPT> Tpt(std::initializer_list<std::pair<uint16_t, uint16_t>> conditions, uint16_t flags) {
  std::vector<DV_TPT> t;
  for (auto [termno, length] : conditions) {
    DV_TPT e{};
    e.tp_type = IO_CONT;
    e.tp_termno = termno;
    e.tp_length = length;
    e.tp_flags = flags;
    t.push_back(e);
  }
  // The last entry ends the table; an empty list gives a table without an end mark.
  if (!t.empty()) t.back().tp_type = IO_EOT;
  return t;
}

}  // namespace simtest

#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "testing/spawned.h"

namespace simtest {

std::string ControlName() { return "simtest-" + std::to_string(getpid()); }

int RunSimctl(const std::vector<std::string>& args, std::string* out, const std::vector<std::string>& runner,
              bool withProgram) {
  const char* simctl = std::getenv("QEL_SIMCTL");
  if (!simctl) return -1;
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return -1;
  std::vector<std::string> argv = runner;
  if (withProgram) argv.push_back(simctl);
  for (std::string word : {std::string("--board"), ControlName()}) argv.push_back(word);
  argv.insert(argv.end(), args.begin(), args.end());
  plat::SpawnOptions options;
  options.stdoutFd = options.stderrFd = plat::HandleFd(writeEnd);
  qeltest::Spawned child(plat::Spawn(argv, options));
  // The parent's copy of the write end must go, or the read loop would not see the end of the
  // output.
  CloseHandle(writeEnd);
  out->clear();
  // A simctl that hangs is ended, which ends its output.
  qeltest::Bounded(
      [&] {
        char buffer[4096];
        DWORD n;
        // Reads to the end before asking for the exit code: a child facing a full pipe would wait
        // forever.
        while (child.started() && ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
          out->append(buffer, n);
      },
      "simctl's output", [&] { child.End(); });
  CloseHandle(readEnd);
  if (!child.started()) return -1;
  return static_cast<int>(child.ExitCode("simctl's end"));
}

}  // namespace simtest
