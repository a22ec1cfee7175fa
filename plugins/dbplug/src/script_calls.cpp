#include "script_calls.h"

#include <pthread.h>

#include <atomic>
#include <cstring>

#include "com/classreg.h"
#include "platform/spin.h"
#include "platform/text.h"
#include "registry.h"
#include "reports.h"
#include "runtime_link.h"
#include "trace.h"
#include "values.h"

namespace dbp {

PluginState g_state;

namespace {

// A worker wants the lock the moment the engine thread, still holding it,
// has queued its call.
plat::BriefMutex g_lock;
// The holder, or none: compared with the caller, which is cheaper than a
// thread-local flag in a library loaded at run time.
std::atomic<pthread_t> g_holder{};
constexpr std::size_t kMaxValue = 65535;
std::atomic<int> g_running{0};
// The immediate result: valid until the next call on the engine thread.
char16_t g_immediate[kMaxValue + 1];

const char16_t* Immediate(const std::u16string& text) {
  std::size_t n = std::min(text.size(), kMaxValue);
  std::memcpy(g_immediate, text.data(), n * sizeof(char16_t));
  g_immediate[n] = 0;
  return g_immediate;
}

}  // namespace

int RunningCalls() { return g_running; }

std::u16string PluginState::NullText() {
  std::lock_guard<std::mutex> g(nullMu);
  return nullText;
}

void PluginLock::Take() {
  TakePlain();
  if (g_state.shuttingDown) {
    Release();
    throw ThreadEnd{};
  }
}

void PluginLock::TakePlain() {
  g_lock.lock();
  g_holder.store(pthread_self(), std::memory_order_relaxed);
}

void PluginLock::Release() {
  g_holder.store(pthread_t{}, std::memory_order_relaxed);
  g_lock.unlock();
}

bool PluginLock::Held() { return pthread_equal(g_holder.load(std::memory_order_relaxed), pthread_self()); }

std::u16string Call::Joined(std::size_t first, std::size_t from) const {
  std::u16string s = first < args.size() ? args[first] : u"";
  for (std::size_t i = from; i < args.size(); ++i) s += args[i];
  return s;
}

std::u16string Result(int code) { return code == kOk ? u"0" : Decimal(-static_cast<long long>(code)); }

std::u16string SetReturnValue(const std::u16string& value) {
  if (value.size() <= kMaxValue) return value;
  LogLine(u"Return value is longer than a PYM string: full value is :");
  LogLine(u"[" + value + u"]");
  return value.substr(0, kMaxValue);
}

int CheckGlobalData(int task) {
  if (g_state.shuttingDown) return kNotStarted;
  if (!g_state.started) {
    LogLine(u"RLL is not initialized");
    return kNotStarted;
  }
  CPYMTask* t = nullptr;
  int rc;
  {
    // The table is read under the lock: another thread may be adding a state.
    LockScope scope;
    PluginLock::Take();
    rc = g_state.tasks->GetPYMTask(task, &t);
    if (rc == kNotFound) {
      auto state = std::make_unique<CPYMTask>();
      rc = state->Init(task);
      if (rc == kOk) rc = g_state.tasks->SetPYMTask(std::move(state));
    }
  }
  return rc;
}

int TaskState(Call& c, CPYMTask** out) {
  PluginLock::Take();
  return g_state.tasks->GetPYMTask(c.task, out);
}

namespace {

// The checks every call makes first, then the body; the lock is free again
// when it returns.
std::u16string RunChecked(Call& c, Body body) {
  LockScope scope;
  int rc = CheckGlobalData(c.task);
  return rc == kOk ? body(c) : Result(rc);
}

// A result as a task may receive it.
void CutToValue(std::u16string& result) {
  if (result.size() > kMaxValue) result.resize(kMaxValue);
}

// The call with copies of its arguments.
Call CallOf(const char* function, int task, int argc, const char16_t** argv) {
  Call c{function, task, {}, true};
  c.args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) c.args.emplace_back(argv[i] ? argv[i] : u"");
  return c;
}

}  // namespace

const char16_t* RunBody(const char* function, Body body, int task, int argc, const char16_t** argv, char16_t* buffer,
                        int* wake) {
  Call c = CallOf(function, task, argc, argv);
  TraceCall(function, c.args);
  std::u16string result = RunChecked(c, body);
  if (wake) *wake = c.wake ? 1 : 0;
  CutToValue(result);
  std::memcpy(buffer, result.c_str(), (result.size() + 1) * sizeof(char16_t));
  return buffer;
}

namespace {

// A call on its connection's worker: the body, then the task's wake-up with
// the result unless the body woke it already.
void RunQueued(Call& c, Body body) {
  struct Running {
    ~Running() { --g_running; }
  } running;
  std::u16string result = u"-1";
  try {
    TraceCall(c.function, c.args);
    result = RunChecked(c, body);
  } catch (const ThreadEnd&) {
    return;
  } catch (...) {
    LogLine(plat::FormatW(u"Exception thrown by dbplug background thread!  Waking task %d.", c.task));
    c.wake = true;
    result = u"-1";
  }
  CutToValue(result);
  if (c.wake && !g_state.shuttingDown) g_rt.wakeupW(c.task, result.c_str());
}

// The connection a task's call goes to: its current one, or none yet.
const void* CallConnection(int task) {
  CPYMTask* t = nullptr;
  return g_state.tasks && g_state.tasks->GetPYMTask(task, &t) == kOk ? t->CurrConn() : nullptr;
}

}  // namespace

const char16_t* StartBackground(const char* function, Body body, int argc, const char16_t** argv) {
  const int task = g_rt.getpid();
  Call c;
  try {
    c = CallOf(function, task, argc, argv);
  } catch (const std::bad_alloc&) {
    LogLine(u"memory error allocating new argv");
    return Immediate(u"-21");
  }
  // The task waits from here until its call has run.
  g_rt.suspend();
  ++g_running;
  bool queued;
  {
    // Under the lock the connection cannot go before its worker has the call.
    PluginLock::TakePlain();
    LockScope scope;
    queued = g_state.workers.Post(CallConnection(task), [body, c = std::move(c)]() mutable { RunQueued(c, body); });
  }
  if (!queued) {
    --g_running;
    LogLine(u"cannot create a new thread");
    // The task was suspended already: release it with the failure.
    g_rt.wakeupW(task, u"-21");
    return Immediate(u"-21");
  }
  return Immediate(u"0");
}

const char16_t* RunAtOnce(const char* function, Body body, int argc, const char16_t** argv) {
  Call c = CallOf(function, g_rt.getpid(), argc, argv);
  TraceCall(function, c.args);
  try {
    return Immediate(RunChecked(c, body));
  } catch (const ThreadEnd&) {
    return Immediate(Result(kNotStarted));
  } catch (...) {
    LogLine(plat::FormatW(u"Exception thrown by dbplug background thread!  Waking task %d.", c.task));
    return Immediate(u"-1");
  }
}

const char16_t* RunSynchronous(const char* function, Body body, int argc, const char16_t** argv) {
  Call c = CallOf(function, g_rt.getpid(), argc, argv);
  TraceCall(function, c.args);
  g_immediate[0] = 0;
  int rc = CheckGlobalData(c.task);
  if (rc != kOk) return Immediate(Result(rc));
  LockScope scope;   // a failure report takes the lock again
  try {
    return Immediate(body(c));
  } catch (const ThreadEnd&) {
    return Immediate(Result(kNotStarted));
  }
}

}  // namespace dbp
