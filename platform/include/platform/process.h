// Processes started argv-style through posix_spawn (never a shell), threads,
// time.
#pragma once
#include "platform/wintypes.h"
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Split a Windows command line into argv by the Windows rules (quotes,
// backslashes before quotes).
std::vector<std::string> SplitCommandLine(std::string_view cmdline);
// Join argv into a Windows command line that SplitCommandLine gives back.
std::string JoinCommandLine(const std::vector<std::string>& argv);

struct SpawnOptions {
  std::string workingDir;      // empty: inherit
  int stdinFd = -1;            // -1: inherit
  int stdoutFd = -1;
  int stderrFd = -1;
  std::vector<std::string> extraEnv;   // "NAME=value" added to the environment
  std::vector<int> passFds;            // the child's descriptors 3, 4, ... in this order
};
// Looks the program up like Windows: as given, then without ".exe" (also in
// lower case); a bare name beside the running program, then on PATH. Returns
// a process handle (waitable), or nullptr with the last error set.
HANDLE Spawn(const std::vector<std::string>& argv, const SpawnOptions& opt = {});
HANDLE SpawnCommandLine(std::string_view cmdline, const SpawnOptions& opt = {});
int ProcessId(HANDLE process);
// Exit code once ended; STILL_ACTIVE (259) while running. A process ended by a
// signal gives 128 + the signal, or the code given to TerminateProcessHandle.
bool GetExitCode(HANDLE process, DWORD* code);
bool TerminateProcessHandle(HANDLE process, DWORD code);

std::string ExecutablePath();   // /proc/self/exe
std::string ExecutableBaseName();

// Called first by every program that writes files: a write past the
// file-size limit then fails with EFBIG, which the program reports, instead
// of the signal ending it.
void IgnoreFileSizeSignal();

}  // namespace plat

constexpr DWORD STILL_ACTIVE = 259;

// Threads as waitable handles: signalled when the thread has ended; the exit
// code is the start routine's result (STILL_ACTIVE while it runs).
constexpr DWORD CREATE_SUSPENDED = 0x4;
using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start, void* param,
                    DWORD flags, DWORD* threadId);
// Previous suspend count; the thread starts when it reaches 0. (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
namespace plat {
// A handle to the calling thread (any thread), signalled when it ends.
HANDLE OpenCurrentThread();
}  // namespace plat
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
void Sleep(DWORD ms);
// Monotonic milliseconds.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
