// The web plug-in's exports: the function table, the binding of the engine's
// callbacks and the script functions that start, wait for, poll, abort and
// time transfers.
#include "webplug.h"

#include "mtnlib/mtnlib.h"

#include "platform/process.h"
#include "platform/text.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace web {

Engine g_engine{};
// Guards g_trackers, g_timeouts and the tracker fields through which a script function and the
// transfer thread hand over: thread, done and taskWaits.
CRITICAL_SECTION g_lock;
// One slot for each task number, filled from start until FreeWT. A finished transfer keeps its
// slot until WebWait collects it.
Tracker* g_trackers[kMaxTasks] = {};
std::atomic<bool> g_trace{false};
int g_maxString = 4095;

namespace {

// In milliseconds, 0 for no limit. start copies the value into the tracker, so a change reaches
// only later transfers.
DWORD g_timeouts[kMaxTasks] = {};

struct Locked {
  Locked() { EnterCriticalSection(&g_lock); }
  ~Locked() { LeaveCriticalSection(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// The calling task's number, or -1 (logged) when it has no room here.
int task_number() {
  int task = g_engine.getpid();
  if (task < 0 || task >= kMaxTasks) {
    Log(plat::Format("@E webplug: too many tasks, max=%d", kMaxTasks));
    return -1;
  }
  return task;
}

// Joins the arguments without a separator, so a URL may come in pieces; first goes in front. With
// g_maxString 4095 the text is cut to 4094 bytes.
std::string joined(int argc, const char** argv, int from, const char* first = nullptr) {
  std::string url = first ? first : "";
  for (int i = from; i < argc; ++i) url += argv[i];
  std::size_t max = static_cast<std::size_t>(g_maxString > 0 ? g_maxString - 1 : 0);
  if (url.size() > max) url.resize(max);
  return url;
}

// Starts a transfer of the calling task: "1", or empty when refused.
const char* start(const char* name, LPTHREAD_START_ROUTINE body, const std::string& url, const char* file) {
  int task = task_number();
  if (task < 0) return "";
  Tracker* t = nullptr;
  {
    Locked l;
    if (g_trackers[task]) {
      Log("@E webplug: Web operation pending, must call WebWait");
      return "";
    }
    if (g_trace) Log("URL=\"" + url + "\"");
    t = new (std::nothrow) Tracker;
    if (!t) {
      Log("@F webplug Not enough memory (NewWT)");
      return "";
    }
    t->task = task;
    t->url = url;
    t->toFile = file != nullptr;
    if (file) t->file = file;
    t->timeoutMs = g_timeouts[task];
    g_trackers[task] = t;
  }
  DWORD id = 0;
  // Created suspended so that the handle is stored before the body runs: a quick transfer could
  // otherwise finish and delete t before t->thread is set.
  HANDLE thread = CreateThread(nullptr, 0, body, t, CREATE_SUSPENDED, &id);
  if (g_trace || !thread)
    Log(plat::Format("%s: hThread=0x%lx uThreadId=0x%lx errno=%d", name,
                     static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(thread)), static_cast<unsigned long>(id),
                     errno));
  // Held across ResumeThread, so FinishTransfer cannot close the handle while it is still in use
  // here.
  Locked l;
  if (!thread) {
    FreeWT(t);
    return "";
  }
  t->thread = thread;
  ResumeThread(thread);
  return "1";
}

void web_connect_worker(int, const std::u16string*, std::u16string& result) { result = u"1"; }

}  // namespace

void Log(const std::string& line) {
  // The line goes in as an argument, not as the format, because a URL may contain percent signs.
  if (g_engine.pymlog) g_engine.pymlog("%s", line.c_str());
}

// The caller holds g_lock once the thread may be running. Closing the handle does not stop the
// thread, which may be the caller itself.
void FreeWT(Tracker* t) {
  if (t->thread) CloseHandle(t->thread);
  if (t->task >= 0 && t->task < kMaxTasks && g_trackers[t->task] == t) g_trackers[t->task] = nullptr;
  delete t;
}

// Last step of the transfer thread; t may be gone afterwards. If the task already waits, the
// result goes out with wakeup and the tracker is freed here. Otherwise the tracker stays, marked
// done, for WebWait to collect.
void FinishTransfer(Tracker& t) {
  EnterCriticalSection(&g_lock);
  if (t.taskWaits) {
    // Copied first, because FreeWT deletes the tracker that holds them.
    std::string result = t.result;
    int task = t.task;
    FreeWT(&t);
    LeaveCriticalSection(&g_lock);
    g_engine.wakeup(task, result.c_str());
    return;
  }
  if (t.thread) CloseHandle(t.thread);
  t.thread = nullptr;
  t.done = true;
  LeaveCriticalSection(&g_lock);
}

}  // namespace web

using namespace web;

RLL_EXPORT const char* WebStartup(int, const char**) {
  g_maxString = g_engine.MaxStringLength();
  curl_global_init(CURL_GLOBAL_ALL);
  Log(plat::Format("Web RLL (rev %s %s) ", rll::BuildDate().c_str(), rll::BuildTime().c_str()));
  return "";
}

RLL_EXPORT const char* WebConnect(int argc, const char** argv) {
  static std::string error;
  return MtSlowCallA(argc, argv, web_connect_worker, error);
}

RLL_EXPORT const char* WebGetFile(int argc, const char** argv) {
  if (argc < 2) return "";
  return start("WebGetFile", GetFileThread, joined(argc, argv, 2, argv[0]), argv[1]);
}

RLL_EXPORT const char* WebGetData(int argc, const char** argv) {
  return start("WebGetData", GetFileThread, joined(argc, argv, 0), nullptr);
}

RLL_EXPORT const char* WebPutFile(int argc, const char** argv) {
  if (argc < 2) return "";
  return start("WebPutFile", PutFileThread, joined(argc, argv, 1), argv[0]);
}

RLL_EXPORT const char* WebWait(int, const char**) {
  static std::string value;
  int task = task_number();
  if (task < 0) return "";
  Locked l;
  Tracker* t = g_trackers[task];
  if (!t) return "";
  if (t->done) {
    // The static copy outlives the tracker freed on the next line, so the returned pointer stays
    // usable after the call.
    value = t->result;
    FreeWT(t);
    return value.c_str();
  }
  // Set under the same hold of the lock as the suspend call, so FinishTransfer cannot call wakeup
  // before suspend. The result then arrives with wakeup, not with the empty text returned here.
  t->taskWaits = true;
  g_engine.suspend();
  return "";
}

// A finished transfer is not busy, yet it still blocks a new one until WebWait has collected it.
RLL_EXPORT const char* WebBusy(int, const char**) {
  int task = task_number();
  if (task < 0) return "";
  Locked l;
  Tracker* t = g_trackers[task];
  return t && !t->done ? "1" : "";
}

// The flag is shared by all tasks. The answer is its former state; a missing or non-numeric
// argument turns it off.
RLL_EXPORT const char* WebTrace(int argc, const char** argv) {
  bool on = argc > 0 && std::atoi(argv[0]) != 0;
  return g_trace.exchange(on) ? "1" : "";
}

RLL_EXPORT const char* WebAbort(int, const char**) {
  int task = task_number();
  if (task < 0) return "";
  Locked l;
  // Only asks: on_progress sees the flag on the transfer's thread and makes libcurl stop. The
  // tracker still has to be collected with WebWait.
  if (Tracker* t = g_trackers[task]; t && !t->done) t->abort = true;
  return "1";
}

RLL_EXPORT const char* WebSetTimeout(int argc, const char** argv) {
  int task = task_number();
  if (task < 0) return "";
  long tenths = argc > 0 ? std::atol(argv[0]) : 0;
  if (tenths < 0) return "";
  Locked l;
  // Tenths of a second to milliseconds: 25 gives 2500. A negative value was refused above and
  // leaves the old limit.
  g_timeouts[task] = static_cast<DWORD>(tenths) * 100;
  return "1";
}

RLL_EXPORT std::int32_t IsUnicode() { return 0; }
RLL_EXPORT std::int32_t RLLAPIVersion() { return 2; }

// Count, table and version are filled in before the path is looked at, so a null path gets the
// description without binding the engine. The result is 2 when the engine's library cannot be
// loaded.
RLL_EXPORT std::int32_t RLLInfo(const char* enginePath, std::uint16_t* count, const RLLFUNCINFO** table, char* version) {
  using rll::Row;
  static const RLLFUNCINFO kRows[] = {
      Row(rll::ENTRY_FUNC, "WebStartup"), Row(0, "WebConnect"), Row(rll::VAR_ARGS, "WebGetFile"),
      Row(rll::VAR_ARGS, "WebGetData"),   Row(rll::VAR_ARGS, "WebPutFile"), Row(0, "WebWait"),
      Row(0, "WebBusy"),                  Row(1, "WebTrace"),               Row(0, "WebAbort"),
      Row(1, "WebSetTimeout"),
  };
  *count = static_cast<std::uint16_t>(sizeof kRows / sizeof kRows[0]);
  *table = kRows;
  rll::CopyVersion(version);
  if (!enginePath) return 0;
  HMODULE e = LoadLibrary(enginePath);
  if (!e) return 2;
  rll::BindEngine(e, g_engine);
  MtEngine mt{g_engine.getpid, g_engine.suspend, nullptr, nullptr, nullptr, g_engine.wakeup, g_engine.pymlog};
  // Optional: an engine without them answers by task number alone.
  mt.gettaskgen = reinterpret_cast<decltype(mt.gettaskgen)>(GetProcAddress(e, "gettaskgen"));
  mt.wakeupGenW = reinterpret_cast<decltype(mt.wakeupGenW)>(GetProcAddress(e, "wakeupGenW"));
  MtSetEngine(mt);
  rll::StayLoaded(reinterpret_cast<const void*>(&RLLInfo));
  return 0;
}
