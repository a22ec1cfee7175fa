// A program the test started with plat::Spawn, ended and reaped on every way
// out of the test (a failed ASSERT included) unless it ended by itself: a
// server left running would outlive the test and hold CTest's output open.
//
//   qeltest::Spawned server(plat::Spawn({program}));
//   ...
//   EXPECT_EQ(server.ExitCode("the server's end with its last client"), 0u);
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform/process.h"
#include "platform/sync.h"
#include "testing/waits.h"

namespace qeltest {

class Spawned {
 public:
  Spawned() = default;
  explicit Spawned(HANDLE process) : process_(process) {}
  Spawned(Spawned&& other) noexcept : process_(std::exchange(other.process_, nullptr)) {}
  Spawned& operator=(Spawned&& other) noexcept {
    if (this != &other) {
      End();
      process_ = std::exchange(other.process_, nullptr);
    }
    return *this;
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  ~Spawned() { End(); }

  HANDLE get() const { return process_; }
  // Hands the handle over to the caller, who ends the program from now on.
  HANDLE Release() { return std::exchange(process_, nullptr); }
  bool started() const { return process_ != nullptr; }

  // The exit code once the program has ended by itself; none, with a failure
  // naming 'what', when it does not end within 'bound' (it is then ended)
  // or was never started.
  std::optional<DWORD> Wait(const std::string& what, std::chrono::milliseconds bound = kWaitBound) {
    if (!started()) {
      ADD_FAILURE() << what << ": no program was started";
      return std::nullopt;
    }
    DWORD code = STILL_ACTIVE;
    const bool ended = WaitForSingleObject(process_, DWORD(bound.count())) == WAIT_OBJECT_0 &&
                       plat::GetExitCode(process_, &code);
    if (!ended) ADD_FAILURE() << what << ": not within " << bound.count() << " ms";
    End();
    return ended ? std::optional<DWORD>(code) : std::nullopt;
  }
  // The exit code, STILL_ACTIVE when the program did not end in time.
  DWORD ExitCode(const std::string& what, std::chrono::milliseconds bound = kWaitBound) {
    return Wait(what, bound).value_or(STILL_ACTIVE);
  }
  // Ends the program if it still runs, waits for its end and lets the handle go.
  void End() {
    if (!started()) return;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      plat::TerminateProcessHandle(process_, 1);
      if (WaitForSingleObject(process_, DWORD(kWaitBound.count())) != WAIT_OBJECT_0)
        ADD_FAILURE() << "process " << plat::ProcessId(process_) << " did not end when killed";
    }
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE process_ = nullptr;
};

}  // namespace qeltest
