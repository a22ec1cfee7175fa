/*
 * Runs a script function's blocking work on a background thread kept for the task's number, so the
 * engine thread is not held up. A call goes through prepare, which checks and copies the arguments
 * into the number's slot and marks it Running; then the task is suspended and the slot's event is
 * set. The thread resets the event, runs the worker and hands its text to the engine's wakeup
 * callback. Both threads share the slot: while it is Running its arguments belong to the worker,
 * so prepare refuses another call. MtSetEngine comes first, as suspending, waking and logging go
 * through its callbacks.
 */
#include "mtnlib/mtnlib.h"

#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/window.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr int kDefaultArgvLength = 128;

// A call is Running while its worker runs and Waking while its result goes
// to the engine; a new call may be prepared once the worker is done.
enum class CallState { Idle, Running, Waking };

// The background thread holds a pointer to its slot for as long as it runs, so a slot must stay at
// one address; the table therefore stores pointers, not slots.
struct MtTaskSlot {
  int task = -1;   // -1: no background thread yet
  unsigned generation = 0;   // of the task that made the call
  int argc = 0;
  std::vector<std::u16string> argv;
  MtWorker worker = nullptr;
  HANDLE event = nullptr;
  std::atomic<DWORD> threadId{0};
  std::atomic<CallState> state{CallState::Idle};
  std::atomic<bool> orphaned{false};   // its task ended while the worker ran
};

MtEngine g_engine{};
std::mutex g_init;
std::array<std::unique_ptr<MtTaskSlot>, MT_MAX_TASKS>* g_slots = nullptr;
int g_maxArgvLength = kDefaultArgvLength;

void log(const std::string& text) {
  if (g_engine.pymlogW) g_engine.pymlogW(u"%s", plat::Utf8ToU16(text).c_str());
  else if (g_engine.pymlog) g_engine.pymlog("%s", text.c_str());
}

// An ANSI plug-in's answer keeps what its 8-bit form would keep.
void wake(const MtTaskSlot& slot, const std::u16string& text) {
  const bool ansi = !g_engine.wakeupW;
  if (g_engine.wakeupGenW && g_engine.gettaskgen)
    g_engine.wakeupGenW(slot.task, slot.generation, ansi ? plat::AnsiToU16(plat::U16ToAnsi(text)).c_str() : text.c_str());
  else if (!ansi) g_engine.wakeupW(slot.task, text.c_str());
  else if (g_engine.wakeup) g_engine.wakeup(slot.task, plat::U16ToAnsi(text).c_str());
}

void thread_error(MtTaskSlot& slot, int code) {
  log(plat::Format("@E mtnlib error, pid=%d, GetLastError()=0x%08lx, mtnlib error=%d", slot.task,
                   static_cast<unsigned long>(GetLastError()), code));
  // The code goes out as the call's answer, for instance "-6" for a failed wait, so that a
  // suspended task resumes.
  wake(slot, plat::Utf8ToU16(std::to_string(code)));
}

// Waits for the next call; while idle, the thread's window messages are
// handled (the objects the thread owns deliver their events and requests
// through them).
bool wait_for_call(MtTaskSlot& slot) {
  for (;;) {
    DWORD w = MsgWaitForMultipleObjects(1, &slot.event, FALSE, INFINITE, QS_ALLINPUT);
    if (w == WAIT_OBJECT_0) return true;
    if (w != WAIT_OBJECT_0 + 1) {
      thread_error(slot, MT_ERR_WAIT);
      return false;
    }
    MSG msg;
    // The queue is emptied each time, because the wait reports newly arrived input and would not
    // return for messages already seen and left behind.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

DWORD background_thread(void* param) {
  auto& slot = *static_cast<MtTaskSlot*>(param);
  slot.threadId = GetCurrentThreadId();
  std::u16string result;
  for (;;) {
    if (!wait_for_call(slot)) return 911;
    // The event is manual-reset and must be cleared before the worker runs: once the slot is
    // Waking the next call may set it, and a later reset would lose that call.
    if (!ResetEvent(slot.event)) {
      thread_error(slot, MT_ERR_RESET);
      return 911;
    }
    result.clear();
    slot.worker(slot.argc, slot.argv.data(), result);
    if (result.size() > MT_MAX_RESULT) result.resize(MT_MAX_RESULT);
    bool orphan = slot.orphaned.exchange(false);
    if (!orphan) {
      // Set before the wakeup, because the woken task may make its next call before wake returns,
      // and Running would refuse it with MT_ERR_BUSY.
      slot.state = CallState::Waking;
      wake(slot, result);
    }
    // A call prepared while the result went out keeps its Running.
    CallState done = orphan ? CallState::Running : CallState::Waking;
    // An orphaned call never left Running, hence the other expected value; prepare cannot have
    // stored a newer Running over it.
    slot.state.compare_exchange_strong(done, CallState::Idle);
  }
}

bool init_globals() {
  std::lock_guard lock(g_init);
  if (g_slots) return true;
  g_slots = new (std::nothrow) std::array<std::unique_ptr<MtTaskSlot>, MT_MAX_TASKS>();
  if (!g_slots) {
    log("MTN error: Out of memory allocating globals");
    return false;
  }
  if (g_engine.GetPymFileInt) {
    int n = g_engine.GetPymFileInt(u"RLLParameters", u"MaxArgvLength");
    if (n > 0) g_maxArgvLength = n;
  }
  return true;
}

// The slot's event and thread, made on the task number's first call; the
// argument buffers are sized then, so later calls do not allocate.
int initialize_thread(int task, MtTaskSlot& slot) {
  slot.event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!slot.event) {
    log(plat::Format("mtnlib, InitializeThread: CreateEvent failed pid %d, GetLastError=0x%08lx.", task,
                     static_cast<unsigned long>(GetLastError())));
    return MT_ERR_EVENT;
  }
  slot.argv.resize(MT_MAX_ARGS);
  for (std::u16string& a : slot.argv) a.reserve(static_cast<std::size_t>(g_maxArgvLength) + 1);
  // Set before the thread starts, since its error reports and wakeups use this number.
  slot.task = task;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, background_thread, &slot, 0, &id);
  if (!thread) {
    log(plat::Format("mtnlib, InitializeThread: _beginthreadex failed pid %d, GetLastError=0x%08lx.", task,
                     static_cast<unsigned long>(GetLastError())));
    CloseHandle(slot.event);
    slot.event = nullptr;
    slot.task = -1;
    return MT_ERR_THREAD;
  }
  CloseHandle(thread);
  return 0;
}

// 'limit' 0: the MaxArgvLength setting.
bool copy_args(MtTaskSlot& slot, int argc, const char16_t** argv, std::size_t limit) {
  if (argc > MT_MAX_ARGS) {
    log(plat::Format("@E mtnlib, get_local_argv(): %d arguments, at most %d", argc, MT_MAX_ARGS));
    return false;
  }
  for (int i = 0; i < argc; ++i) {
    std::u16string_view a = argv[i] ? std::u16string_view(argv[i]) : std::u16string_view();
    std::size_t max = limit ? limit : static_cast<std::size_t>(g_maxArgvLength);
    // The limit itself is allowed: with 8, eight UTF-16 units pass and nine are refused.
    if (a.size() > max) {
      log(plat::Format("@E mtnlib, get_local_argv(): The length of the argument(%d) is greater than the allowed(%d)",
                       i, static_cast<int>(max)));
      return false;
    }
    slot.argv[static_cast<std::size_t>(i)].assign(a);
  }
  return true;
}

}  // namespace

void MtSetEngine(const MtEngine& engine) { g_engine = engine; }

namespace {

// Returns 0 with the slot Running, after which MtWakeThread must follow or the number stays busy.
// On an error code no worker will run, so the task must not be suspended.
int prepare(int argc, const char16_t** argv, int task, MtWorker worker, std::size_t limit) {
  if (task < 0 || task >= MT_MAX_TASKS) {
    log(plat::Format("@E mtnlib, pid=%d out of range.", task));
    return MT_ERR_TASK;
  }
  if (!init_globals()) return MT_ERR_MEMORY;
  auto& entry = (*g_slots)[static_cast<std::size_t>(task)];
  if (!entry) {
    entry.reset(new (std::nothrow) MtTaskSlot);
    if (!entry) return MT_ERR_MEMORY;
  }
  MtTaskSlot& slot = *entry;
  if (slot.task < 0) {
    int rc = initialize_thread(task, slot);
    if (rc) {
      log(plat::Format("@E mtnlib, InitializeThread=%d pid %d", rc, task));
      return rc;
    }
  }
  // Waking is let through: the worker has finished with the arguments, and its result lives in the
  // thread's own string.
  if (slot.state == CallState::Running) {
    log(plat::Format("@E mtnlib, pid=%d: the previous call of this task number still runs", task));
    return MT_ERR_BUSY;
  }
  if (!copy_args(slot, argc, argv, limit)) {
    log("@E mtnlib, MtPrepareCall, get_local_argv=NULL");
    return MT_ERR_ARGS;
  }
  slot.argc = argc;
  slot.worker = worker;
  slot.generation = g_engine.gettaskgen ? g_engine.gettaskgen(task) : 0;
  // MtTaskEnded may have marked the previous call after its thread had looked at the flag; left
  // set, it would silence this call.
  slot.orphaned = false;
  slot.state = CallState::Running;
  return 0;
}

}  // namespace

int MtPrepareCall(int argc, const char16_t** argv, int task, MtWorker worker) {
  return prepare(argc, argv, task, worker, 0);
}

void MtWakeThread(int task) {
  MtTaskSlot& slot = *(*g_slots)[static_cast<std::size_t>(task)];
  if (!SetEvent(slot.event)) {
    // The worker will not run, so the number is freed before the task is woken with "-5".
    slot.state = CallState::Idle;
    thread_error(slot, MT_ERR_SET_EVENT);
  }
}

int MtFindTask(DWORD threadId) {
  if (!g_slots) return -1;
  for (int i = 0; i < MT_MAX_TASKS; ++i) {
    const auto& slot = (*g_slots)[static_cast<std::size_t>(i)];
    if (slot && slot->threadId == threadId) return i;
  }
  return -1;
}

void MtTaskEnded(int task) {
  if (!g_slots || task < 0 || task >= MT_MAX_TASKS) return;
  const auto& slot = (*g_slots)[static_cast<std::size_t>(task)];
  // A Waking call is past the thread's check of the flag, so marking it would do nothing for its
  // result.
  if (slot && slot->state == CallState::Running) slot->orphaned = true;
}

namespace {

// 0, or the error code as the script sees it.
int slow_call(int argc, const char16_t** argv, MtWorker worker, std::size_t limit) {
  int task = g_engine.getpid ? g_engine.getpid() : -1;
  int rc = prepare(argc, argv, task, worker, limit);
  if (rc != 0) return rc;
  // Suspend comes first: a quick worker could otherwise send its wakeup before the task is
  // waiting.
  g_engine.suspend();
  MtWakeThread(task);
  return 0;
}

}  // namespace

// The returned pointer leads into errorText, which must outlive its use. Empty text means the call
// was accepted and the result comes with the wakeup.
const char16_t* MtSlowCall(int argc, const char16_t** argv, MtWorker worker, std::u16string& errorText) {
  int rc = slow_call(argc, argv, worker, 0);
  errorText = rc ? plat::Utf8ToU16(std::to_string(rc)) : u"";
  return errorText.c_str();
}

// Each argument has a buffer of MT_MAX_ANSI_ARG bytes and the terminator; a
// longer one is refused before anything is copied (its wide form is never
// longer than its bytes).
const char* MtSlowCallA(int argc, const char** argv, MtWorker worker, std::string& errorText) {
  std::vector<std::u16string> wide;
  std::vector<const char16_t*> pointers;
  int rc = 0;
  for (int i = 0; i < argc && !rc; ++i) {
    std::string_view a = argv[i] ? argv[i] : "";
    if (a.size() > MT_MAX_ANSI_ARG) {
      log(plat::Format("@E mtnlib, get_local_argv(): The length of the argument(%d) is greater than the allowed(%d)", i,
                       static_cast<int>(MT_MAX_ANSI_ARG)));
      log("@E mtnlib, MtPrepareCall, get_local_argv=NULL");
      rc = MT_ERR_ARGS;
    }
    wide.push_back(plat::AnsiToU16(a));
  }
  // Pointers are taken once all texts are in place, because growing the vector moves its strings.
  for (const std::u16string& w : wide) pointers.push_back(w.c_str());
  if (!rc) rc = slow_call(argc, pointers.data(), worker, MT_MAX_ANSI_ARG);
  errorText = rc ? std::to_string(rc) : "";
  return errorText.c_str();
}
