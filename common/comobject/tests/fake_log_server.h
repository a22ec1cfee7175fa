// The log client's tests run tests/fake_log_server.py ($QEL_FAKE_LOG_SERVER,
// run by $QEL_PYTHON3) as their log server, serving the log pipe in
// $QEL_RUNDIR while the object lives.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class FakeLogServer {
 public:
  // 'refuse': SaveLogFile commands naming a file with this text are answered
  // 0. 'countOnly': the lines are counted, not kept (for benchmarks).
  explicit FakeLogServer(const std::string& refuse = "x-refused-x", bool countOnly = false);
  ~FakeLogServer();
  FakeLogServer(const FakeLogServer&) = delete;
  FakeLogServer& operator=(const FakeLogServer&) = delete;

  bool Ready() const { return ready_; }
  // Every message received so far, one text each.
  std::vector<std::string> Lines() const;
  // Waits (up to 'ms') until a line received as number 'from' or later
  // contains 'text'.
  bool WaitFor(const std::string& text, std::size_t from = 0, int ms = 5000) const;

 private:
  std::string out_;
  int pid_ = -1;
  bool ready_ = false;
};
