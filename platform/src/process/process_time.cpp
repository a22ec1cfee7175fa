// Time, sleeping and the ids of the running process and thread.
#include "platform/process.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

ULONGLONG GetTickCount64() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ULONGLONG(ts.tv_sec) * 1000 + ULONGLONG(ts.tv_nsec) / 1000000;
}

DWORD GetTickCount() { return DWORD(GetTickCount64()); }

void Sleep(DWORD ms) {
  if (ms == INFINITE) {
    for (;;) pause();
  }
  timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000};
  while (nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

namespace {

// gettid is a system call; the engine asks for its thread on every plug-in
// call. The child of a fork is a new thread with the forking one's copy.
thread_local DWORD t_threadId = 0;

struct ForgetIdInChild {
  ForgetIdInChild() { pthread_atfork(nullptr, nullptr, [] { t_threadId = 0; }); }
} g_forgetIdInChild;

}  // namespace

DWORD GetCurrentThreadId() {
  if (!t_threadId) t_threadId = DWORD(gettid());
  return t_threadId;
}

namespace plat {

std::string ExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

std::string ExecutableBaseName() {
  std::string path = ExecutablePath();
  return path.substr(path.rfind('/') + 1);
}

}  // namespace plat
