/*
 * Runs a Python log server as a child process for tests and reads back what it wrote. The
 * constructor spawns the script and waits for "ready" on a pipe from its standard output; Lines
 * and WaitFor then read the output file, and the destructor ends the child and deletes that file.
 * Interpreter, script and run folder come from environment variables, and if one is empty nothing
 * is started.
 */
#include "fake_log_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// How long the server may take to start and to end.
constexpr std::chrono::seconds kStartBound{20};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

FakeLogServer::FakeLogServer(const std::string& refuse, bool countOnly) {
  out_ = Env("QEL_RUNDIR") + "/fake-log-" + std::to_string(::getpid()) + ".txt";
  std::string python = Env("QEL_PYTHON3"), script = Env("QEL_FAKE_LOG_SERVER"), rundir = Env("QEL_RUNDIR");
  if (python.empty() || script.empty() || rundir.empty()) return;
  int fds[2];
  // Close-on-exec leaves the child with just its standard output as a write end. Once the parent
  // closes its own, a child that dies early shows up as end of file instead of using up the whole
  // wait.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<std::string> args = {python, script, rundir, out_, "--refuse", refuse};
  if (countOnly) args.push_back("--quiet");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change before the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // Its "ready" within the bound, or it is not ready (and ended with the object).
  char buf[16] = {};
  std::size_t got = 0;
  const auto until = std::chrono::steady_clock::now() + kStartBound;
  // The bytes may arrive in pieces, so reading goes on until six are in: the five of "ready" and
  // one more.
  while (pid_ > 0 && got < 6) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) != 1) break;
    ssize_t n = ::read(fds[0], buf + got, sizeof buf - 1 - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fds[0]);
  ready_ = std::strncmp(buf, "ready", 5) == 0;
}

FakeLogServer::~FakeLogServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // One that does not end at the signal is killed.
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + kStartBound;
  // waitpid returns 0 while the child is still running.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::unlink(out_.c_str());
}

std::vector<std::string> FakeLogServer::Lines() const {
  std::vector<std::string> lines;
  std::ifstream in(out_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool FakeLogServer::WaitFor(const std::string& text, std::size_t from, int ms) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The test comes after the first pass, so even a wait of 0 ms looks at the file once.
  do {
    std::vector<std::string> lines = Lines();
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}
