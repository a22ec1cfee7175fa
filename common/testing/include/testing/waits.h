// Bounded waits for tests without an event loop of their own: each returns
// as soon as what it waits for has come, and otherwise fails the test naming
// it once its bound has passed, so a fault ends the test instead of hanging
// it until CTest's limit. A child process is ended and reaped on every way
// out of the test, a failed ASSERT included.
//
//   EXPECT_TRUE(qeltest::WaitUntil([&] { return done; }, "the writer's end"));
//   EXPECT_TRUE(qeltest::WaitReady(result, "the append's answer"));
//   int r = qeltest::Bounded([&] { return Read(pipe); }, "the reply", [&] { server.End(); });
//   qeltest::Child child(fork());  ... EXPECT_EQ(child.Wait("the holder"), 0);
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace qeltest {

// The bound of a wait that is not given one: long enough for a loaded CI
// machine under the sanitizers, far below CTest's limit.
inline constexpr std::chrono::milliseconds kWaitBound{20000};
inline constexpr std::chrono::milliseconds kPollEvery{2};

// Polls 'done' until it holds; false, with a failure naming 'what', when it
// does not within 'bound'.
inline bool WaitUntil(const std::function<bool()>& done, const std::string& what,
                      std::chrono::milliseconds bound = kWaitBound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) {
      ADD_FAILURE() << what << ": not within " << bound.count() << " ms";
      return false;
    }
    std::this_thread::sleep_for(kPollEvery);
  }
  return true;
}

// Whether the future's result came within 'bound'; a failure naming 'what'
// when it did not.
template <class T>
bool WaitReady(const std::future<T>& result, const std::string& what, std::chrono::milliseconds bound = kWaitBound) {
  if (result.wait_for(bound) == std::future_status::ready) return true;
  ADD_FAILURE() << what << ": not within " << bound.count() << " ms";
  return false;
}

// Runs a call that may block (a lock, a read from a server) on a thread of
// its own and gives its result. When it has not returned within 'bound' the
// test fails naming 'what', and 'unblock' takes away what the call waits on
// (lets a lock go, ends the server) so that it returns after all.
template <class F>
auto Bounded(F call, const std::string& what, const std::function<void()>& unblock,
             std::chrono::milliseconds bound = kWaitBound) {
  auto result = std::async(std::launch::async, std::move(call));
  if (!WaitReady(result, what, bound)) unblock();
  return result.get();
}

// Ends the test program at once, failed: for a wait that failed on a thread
// nothing can free (a send never answered, a wait for ever), which would
// otherwise hold the program at the test's end for ever.
[[noreturn]] inline void EndTestProgram(const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: the test program ends here, failed\n", why.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// Runs a call that nothing can interrupt on a thread of its own and gives
// its result; when it has not returned within 'bound' the test fails naming
// 'what' and the test program ends (EndTestProgram).
template <class F>
auto ReturnsWithin(F call, const std::string& what, std::chrono::milliseconds bound = kWaitBound) {
  std::packaged_task<std::invoke_result_t<F>()> task(std::move(call));
  auto result = task.get_future();
  std::thread runner(std::move(task));
  if (!WaitReady(result, what, bound)) EndTestProgram(what + " cannot be interrupted");
  runner.join();
  return result.get();
}

// A bound over a stretch of a test whose waits take no limit of their own
// (GetMessage for a tick, WaitMessage): when the object still lives after
// 'bound', the test fails naming 'what' and the program ends
// (EndTestProgram), since nothing can free such a wait.
class Deadline {
 public:
  explicit Deadline(std::string what, std::chrono::milliseconds bound = kWaitBound)
      : watcher_([this, what = std::move(what), bound] {
          std::unique_lock lock(m_);
          if (ended_.wait_for(lock, bound, [this] { return done_; })) return;
          ADD_FAILURE() << what << ": not within " << bound.count() << " ms";
          EndTestProgram(what + " cannot be interrupted");
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    ended_.notify_all();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex m_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watcher_;
};

// A process the test forked (or spawned by pid), killed and reaped when the
// object goes unless it was waited for.
class Child {
 public:
  Child() = default;
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  Child& operator=(Child&& other) noexcept {
    if (this != &other) {
      Kill();
      pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Kill(); }

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // The child's wait status once it has ended; none, with a failure naming
  // 'what', when it does not end within 'bound' (it is then killed and
  // reaped) or there is no child.
  std::optional<int> Wait(const std::string& what, std::chrono::milliseconds bound = kWaitBound) {
    if (!started()) {
      ADD_FAILURE() << what << ": no process to wait for";
      return std::nullopt;
    }
    int status = 0;
    pid_t got = 0;
    const bool ended = WaitUntil([&] { return (got = Reap(WNOHANG, &status)) != 0; },
                                 what + " (process " + std::to_string(pid_) + ") to end", bound);
    if (!ended) {
      Kill();
      return std::nullopt;
    }
    pid_ = -1;
    if (got < 0) {
      ADD_FAILURE() << what << ": not a child of the test";
      return std::nullopt;
    }
    return status;
  }
  // The exit code of a child that ended by itself; -1, with a failure, when
  // it did not end in time or was ended by a signal.
  int ExitCode(const std::string& what, std::chrono::milliseconds bound = kWaitBound) {
    const std::optional<int> status = Wait(what, bound);
    if (!status) return -1;
    if (WIFEXITED(*status)) return WEXITSTATUS(*status);
    ADD_FAILURE() << what << ": ended by signal " << WTERMSIG(*status);
    return -1;
  }
  // Ends the child now and reaps it.
  void Kill() {
    if (!started()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    Reap(0, &status);
    pid_ = -1;
  }

 private:
  // waitpid's answer: the child's pid once reaped, 0 while it runs (with
  // WNOHANG), -1 when it is not a child of this process.
  pid_t Reap(int flags, int* status) {
    pid_t got;
    while ((got = ::waitpid(pid_, status, flags)) < 0 && errno == EINTR) {
    }
    return got;
  }

  pid_t pid_ = -1;
};

}  // namespace qeltest
