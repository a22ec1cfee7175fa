// The web plug-in: one transfer per task number at a time, on a thread of
// its own; the task waits for it with WebWait or polls it with WebBusy.
#pragma once
#include "rllkit/rllkit.h"

#include "platform/sync.h"

#include <atomic>
#include <string>

namespace web {

constexpr int kMaxTasks = 4096;

using Engine = rll::AnsiEngine;
extern Engine g_engine;

// One pending transfer. The lock guards the table of trackers and the
// flags and thread handle inside them.
struct Tracker {
  bool done = false;
  bool taskWaits = false;
  int task = -1;
  bool toFile = false;
  std::string file, url, result;
  DWORD timeoutMs = 0;
  std::atomic<bool> abort{false};
  HANDLE thread = nullptr;
};

extern CRITICAL_SECTION g_lock;
extern Tracker* g_trackers[kMaxTasks];
extern std::atomic<bool> g_trace;
extern int g_maxString;

void Log(const std::string& line);

// Thread bodies; each ends with FinishTransfer.
DWORD GetFileThread(void* tracker);
DWORD PutFileThread(void* tracker);
void FinishTransfer(Tracker& t);
// Frees a tracker and clears its task's entry; under the lock.
void FreeWT(Tracker* t);

}  // namespace web
