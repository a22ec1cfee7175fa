// The per-thread message queue behind the window and message functions.
// Posted and sent messages come in from any thread under a short lock; an
// atomic count and the next timer deadline let the owner see "nothing to do"
// without a lock or a system call. An eventfd wakes the owner when something
// arrives; it is read only when the owner is about to block.
#pragma once
#include "platform/spin.h"
#include "platform/window.h"
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <poll.h>

namespace plat::detail {

std::int64_t MonotonicNs();
DWORD MessageTime(std::int64_t ns);

class ThreadQueue;

// A message sent from another thread; the sender waits for 'state' to leave
// Queued/Running.
struct SendRecord {
  enum State : int { Queued, Running, Done, Dropped };
  HWND hwnd = 0;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
  std::atomic<int> state{Queued};
  std::atomic<bool> replied{false};
  LRESULT result = 0;
  std::shared_ptr<ThreadQueue> sender;
};

struct PostedMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  std::int64_t ns;   // when posted; a due timer older than this goes first
};

constexpr int kMaxExtraFds = 64;

// Runs a message sent from another thread on the owner thread (the window
// procedure, or 0 for a window that is gone).
LRESULT HandleSentMessage(SendRecord& rec);

// hwnd filter value meaning "thread messages only".
constexpr HWND kThreadMessagesOnly = ~HWND{0};

struct MessageFilter {
  HWND hwnd = 0;
  UINT first = 0;
  UINT last = 0;
  bool matchesWindow(HWND h) const {
    return hwnd == 0 || (hwnd == kThreadMessagesOnly ? h == 0 : h == hwnd);
  }
  bool matchesMessage(UINT m) const { return (first == 0 && last == 0) || (m >= first && m <= last); }
  bool matches(HWND h, UINT m) const { return matchesWindow(h) && matchesMessage(m); }
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD threadId);
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  DWORD threadId() const { return threadId_; }

  // Any thread. False once the owning thread has ended.
  bool post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  bool pushSent(const std::shared_ptr<SendRecord>& rec);
  // Wakes the owner without queueing anything (a reply to its send arrived).
  void wake();

  // Owner thread only from here on.
  // Handles every message sent to this thread; true when at least one ran.
  bool processSent();
  // Next posted message, WM_QUIT or due WM_TIMER matching the filter.
  bool retrieve(MSG* out, const MessageFilter& f, bool remove);
  // Cheap check without lock or system call.
  bool mayHaveInput(std::int64_t now) const;
  // Whether input of the QS_* mask is waiting (posted/quit or due timer).
  bool hasInput(UINT mask);
  void postQuit(int code);
  void dropWindow(HWND hwnd);
  // Current wake sequence; waitForChange blocks until it moves past 'seq',
  // the monotonic time 'wakeAtNs' comes, timeoutMs (-1: none) passes or one
  // of the extra descriptors (at most kMaxExtraFds) becomes ready.
  std::uint64_t sequence() const { return seq_.load(std::memory_order_acquire); }
  void waitForChange(std::uint64_t seq, int timeoutMs, std::int64_t wakeAtNs,
                     pollfd* extra = nullptr, int extraCount = 0);
  // Deadline of the earliest timer the filter would retrieve (INT64_MAX: none).
  std::int64_t nextDeadlineFor(const MessageFilter& f) const;
  // After a wait: leaves the descriptor readable exactly when input waits.
  void settle();
  // Thread ended: refuse new input, drop pending sends.
  void close();
  int hostFd();

  // Timers (owner thread).
  UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
  bool killTimer(HWND hwnd, UINT_PTR id);
  void killWindowTimers(HWND hwnd);
  bool timerAlive(HWND hwnd, UINT_PTR id, TIMERPROC proc) const;
  std::int64_t nextDeadline() const { return nextDeadline_.load(std::memory_order_relaxed); }

 private:
  struct TimerKey {
    HWND hwnd;
    UINT_PTR id;
    bool operator<(const TimerKey& o) const { return hwnd != o.hwnd ? hwnd < o.hwnd : id < o.id; }
  };
  struct Timer {
    std::int64_t intervalNs;
    TIMERPROC proc;
    std::int64_t deadline;
  };
  using DeadlineEntry = std::pair<std::int64_t, TimerKey>;

  void signalLocked();
  void armFdLocked();
  void drainLocked();
  bool findPosted(const MessageFilter& f, std::deque<PostedMessage>::iterator* it);
  const DeadlineEntry* dueTimer(const MessageFilter& f, std::int64_t now) const;
  void fireTimer(const DeadlineEntry& e, MSG* out, bool remove, std::int64_t now);
  void scheduleTimer(const TimerKey& key, std::int64_t deadline);
  void deadlineChanged();

  const DWORD threadId_;
  int eventFd_ = -1;
  int epollFd_ = -1;    // created when a host asks for the descriptor
  int timerFd_ = -1;
  plat::BriefMutex m_;   // held for moments by the owner and the threads posting to it
  std::deque<PostedMessage> posted_;
  std::deque<std::shared_ptr<SendRecord>> sent_;
  bool closed_ = false;
  bool signalled_ = false;   // input may wait (mirrored in signalledFlag_)
  bool fdArmed_ = false;     // the eventfd counter is non-zero
  bool blocked_ = false;     // the owner is in (or entering) poll on the eventfd
  std::atomic<bool> signalledFlag_{false};
  std::atomic<std::uint64_t> pending_{0};
  std::atomic<std::uint64_t> seq_{0};
  std::atomic<bool> quit_{false};
  int quitCode_ = 0;
  std::map<TimerKey, Timer> timers_;
  std::set<DeadlineEntry> deadlines_;
  std::atomic<std::int64_t> nextDeadline_{INT64_MAX};
};

enum class SendOutcome { Done, Failed, TimedOut };

// The sender's side of a queued send: waits for the reply while handling
// messages sent to this thread (unless SMTO_BLOCK). With 'peerGone' given it
// is asked every 100 ms and the wait fails once it says so.
SendOutcome WaitForReply(ThreadQueue& me, SendRecord& rec, UINT flags, DWORD timeoutMs,
                         LRESULT* result, bool (*peerGone)(int) = nullptr, int peer = 0);

// The calling thread's queue, created on first use.
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueueShared();
// The calling thread's queue when it has one (never creates it).
ThreadQueue* CurrentQueueIfAny();
// The queue of a thread that has one, or null.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);

}  // namespace plat::detail
