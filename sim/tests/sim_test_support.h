// Shared set-up of the board tests: a fresh board per test, in scaled time,
// with its control socket in a runtime folder of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace simtest {

// Waits (real time) until 'done' holds; false after 'ms'.
bool Eventually(const std::function<bool()>& done, long ms = 10000);
// A file of 'bytes' under the test's temporary folder; its path.
std::string WriteTemp(const std::string& name, const std::string& bytes);
std::string TempDir();
// 'n' bytes of a recognisable pattern (no two neighbours alike).
std::string Pattern(size_t n, unsigned seed);

class BoardTest : public ::testing::Test {
 protected:
  // Every test starts from this inventory (one analog board of four lines
  // unless a test configures another) at TimeScale 'scale'.
  void SetUp() override;
  void TearDown() override;
  void Configure(const std::string& inventory);
  double scale = 20;
};

}  // namespace simtest

#include <mutex>
#include <thread>
#include <vector>

#include "vendor/srl.h"
#include "vendor/voice.h"

namespace simtest {

// Events the test's handler saw: device, type, data and the thread it ran on.
struct SeenEvent {
  long dev, type;
  std::vector<unsigned char> data;
  std::thread::id thread;
  uint16_t CstEvent() const { return data.size() >= 4 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0; }
  uint16_t CstData() const { return data.size() >= 4 ? static_cast<uint16_t>(data[2] | data[3] << 8) : 0; }
};

class EventLog {
 public:
  static EventLog& Get();
  // A handler for sr_enbhdlr that records the current event.
  static long Handler();
  void Clear();
  std::vector<SeenEvent> All();
  // Waits (real time) for an event of 'type' on 'dev' (EV_ANYDEV: any).
  bool WaitFor(long dev, long type, SeenEvent* out = nullptr, long ms = 10000);
  // The call-status events of 'dev' seen so far, as DE_ codes.
  std::vector<uint16_t> Statuses(long dev);

 private:
  std::mutex mutex_;
  std::vector<SeenEvent> events_;
};

// A transfer table of one file handle and a termination table built from entries.
DX_IOTT FileEntry(int fd, uint16_t type = IO_DEV | IO_EOT);
// Entries of memory and of the channel's read or write routines.
DX_IOTT MemoryEntry(std::string& data, uint16_t type = IO_MEM | IO_EOT);
DX_IOTT RoutineEntry(uint16_t type = IO_UIO | IO_EOT);
std::vector<DV_TPT> Tpt(std::initializer_list<std::pair<uint16_t, uint16_t>> conditions, uint16_t flags = 0);

// A board test with channel 1 open and every event of it in the log.
class ChannelTest : public BoardTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  int h = -1;
};

}  // namespace simtest

namespace simtest {
// Runs simctl with 'args' (the board named by the test's control socket),
// under 'runner' when one is given (a command that runs another, as
// setpriv), which names the program itself when 'withProgram' is false; its
// exit code, and what it printed (output and errors) in *out.
int RunSimctl(const std::vector<std::string>& args, std::string* out, const std::vector<std::string>& runner = {},
              bool withProgram = true);
// The control socket name the tests start.
std::string ControlName();
}  // namespace simtest
