/*
 * Keeps one message queue per thread: other threads append posted and sent messages under a brief
 * lock, and the owner runs the sent ones, retrieves the posted ones and fires its timers. An
 * arrival moves a sequence number; the owner reads it, looks for work, then hands it to
 * waitForChange, which sleeps only if it has not moved. settle afterwards matches the signal state
 * to what is still queued. A SendRecord's atomic state decides whether a send is run or dropped,
 * and WaitForReply is the sender's half. Timers have no lock and belong to the owner alone.
 */
#include "message_queue.h"

#include "platform/process.h"
#include "platform/spin.h"
#include "window_table.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>


#include <algorithm>
#include <unordered_map>

namespace plat::detail {

std::int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);   // vDSO: no system call
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Whole milliseconds cut to 32 bits: 5,000,000,000 ns gives 5000, and the value wraps after about
// 49.7 days.
DWORD MessageTime(std::int64_t ns) { return DWORD(ns / 1000000); }

ThreadQueue::ThreadQueue(DWORD threadId)
    : threadId_(threadId), eventFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadQueue::~ThreadQueue() {
  for (int fd : {eventFd_, epollFd_, timerFd_})
    if (fd >= 0) ::close(fd);
}

// Only an owner blocked in poll needs the eventfd: one that is awake sees the
// sequence move before it blocks (both sides decide under the lock). Waking
// a sleeping thread is what costs; writing for an awake one costs a system
// call each time. A host polling the descriptor always gets it armed.
void ThreadQueue::signalLocked() {
  seq_.fetch_add(1, std::memory_order_release);
  signalled_ = true;
  signalledFlag_.store(true, std::memory_order_release);
  if (blocked_ || epollFd_ >= 0) armFdLocked();
}

void ThreadQueue::armFdLocked() {
  // Writes to an eventfd add up and one read clears them, so a second write before the next drain
  // would be a wasted system call.
  if (fdArmed_) return;
  fdArmed_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(eventFd_, &one, sizeof one);
}

void ThreadQueue::drainLocked() {
  signalled_ = false;
  signalledFlag_.store(false, std::memory_order_release);
  if (!fdArmed_) return;
  fdArmed_ = false;
  std::uint64_t v = 0;
  [[maybe_unused]] auto n = ::read(eventFd_, &v, sizeof v);
}

bool ThreadQueue::post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const std::int64_t ns = MonotonicNs();
  std::lock_guard lock(m_);
  if (closed_) return false;
  posted_.push_back({hwnd, msg, wp, lp, ns});
  // The count rises before signalLocked moves the sequence. An owner that reads the new sequence
  // therefore also sees the count; in the other order processSent could find zero and the owner
  // would sleep on a sequence that already includes this message.
  pending_.fetch_add(1, std::memory_order_release);
  signalLocked();
  return true;
}

bool ThreadQueue::pushSent(const std::shared_ptr<SendRecord>& rec) {
  std::lock_guard lock(m_);
  if (closed_) return false;
  // The queue shares ownership of the record, so it stays valid here even if the sender stops
  // waiting.
  sent_.push_back(rec);
  pending_.fetch_add(1, std::memory_order_release);
  signalLocked();
  return true;
}

void ThreadQueue::wake() {
  std::lock_guard lock(m_);
  signalLocked();
}

bool ThreadQueue::processSent() {
  // Nothing queued: the lock is left to the threads posting to this one (a
  // sender that sees the count rise also moves the sequence the owner waits on).
  if (pending_.load(std::memory_order_acquire) == 0) return false;
  bool any = false;
  for (;;) {
    std::shared_ptr<SendRecord> rec;
    {
      // The lock covers only the removal. The handler below may post to this queue or call
      // processSent again, and both take the same lock.
      std::lock_guard lock(m_);
      if (sent_.empty()) break;
      rec = std::move(sent_.front());
      sent_.pop_front();
      pending_.fetch_sub(1, std::memory_order_release);
    }
    any = true;
    int expected = SendRecord::Queued;
    // Fails when the sender gave up first and marked the record Dropped; the message is then
    // skipped.
    if (!rec->state.compare_exchange_strong(expected, SendRecord::Running)) continue;
    const LRESULT result = HandleSentMessage(*rec);
    // Whoever sets 'replied' first supplies the result; if it was already set, the handler's
    // return value is discarded.
    if (rec->replied.exchange(true)) continue;
    rec->result = result;
    // 'result' is a plain field, so it is written before this release store, which pairs with the
    // acquire load in WaitForReply.
    rec->state.store(SendRecord::Done, std::memory_order_release);
    rec->sender->wake();
  }
  return any;
}

// Finds the oldest match. The caller holds the lock, and the iterator is good only until the lock
// is released or the queue changes.
bool ThreadQueue::findPosted(const MessageFilter& f, std::deque<PostedMessage>::iterator* it) {
  *it = std::find_if(posted_.begin(), posted_.end(),
                     [&](const PostedMessage& p) { return f.matches(p.hwnd, p.msg); });
  return *it != posted_.end();
}

const ThreadQueue::DeadlineEntry* ThreadQueue::dueTimer(const MessageFilter& f,
                                                        std::int64_t now) const {
  for (const auto& e : deadlines_) {
    // The set is ordered by deadline, so the first entry in the future ends the search. The
    // returned pointer refers into the set and dies with its entry.
    if (e.first > now) break;
    if (f.matchesWindow(e.second.hwnd)) return &e;
  }
  return nullptr;
}

bool ThreadQueue::retrieve(MSG* out, const MessageFilter& f, bool remove) {
  const std::int64_t now = MonotonicNs();
  const DeadlineEntry* due = f.matchesMessage(WM_TIMER) ? dueTimer(f, now) : nullptr;
  {
    std::lock_guard lock(m_);
    std::deque<PostedMessage>::iterator it;
    // A posted message goes first unless a matching timer fell due before it was posted. With a
    // timer due at 100 ms, a message posted at 90 or 100 ms wins, while one posted at 120 ms waits
    // for the timer.
    if (findPosted(f, &it) && (!due || it->ns <= due->first)) {
      *out = MSG{it->hwnd, it->msg, it->wp, it->lp, MessageTime(it->ns)};
      if (remove) {
        posted_.erase(it);
        pending_.fetch_sub(1, std::memory_order_release);
      }
      return true;
    }
  }
  // WM_QUIT is a flag, not a queue entry, and goes ahead of a due timer. The window filter is not
  // consulted, so a loop reading for one window ends too.
  if (quit_.load(std::memory_order_relaxed) && f.matchesMessage(WM_QUIT)) {
    *out = MSG{0, WM_QUIT, WPARAM(quitCode_), 0, MessageTime(now)};
    if (remove) quit_.store(false, std::memory_order_relaxed);
    return true;
  }
  if (!due) return false;
  fireTimer(*due, out, remove, now);
  return true;
}

void ThreadQueue::fireTimer(const DeadlineEntry& e, MSG* out, bool remove, std::int64_t now) {
  // Copied because 'e' refers to the set entry that is erased below.
  const TimerKey key = e.second;
  Timer& t = timers_.at(key);
  *out = MSG{key.hwnd, WM_TIMER, key.id, LPARAM(reinterpret_cast<std::intptr_t>(t.proc)),
             MessageTime(now)};
  if (!remove) return;
  deadlines_.erase(e);
  // Counted from now, not from the old deadline, so missed ticks merge into one. A 100 ms timer
  // due at 1000 ms but taken at 1350 ms is next due at 1450 ms.
  t.deadline = now + t.intervalNs;
  deadlines_.insert({t.deadline, key});
  deadlineChanged();
}

bool ThreadQueue::mayHaveInput(std::int64_t now) const {
  return pending_.load(std::memory_order_acquire) != 0 ||
         signalledFlag_.load(std::memory_order_acquire) || quit_.load(std::memory_order_relaxed) ||
         nextDeadline_.load(std::memory_order_relaxed) <= now;
}

bool ThreadQueue::hasInput(UINT mask) {
  if ((mask & QS_TIMER) && nextDeadline() <= MonotonicNs()) return true;
  if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && quit_.load(std::memory_order_relaxed))
    return true;
  std::lock_guard lock(m_);
  return ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && !posted_.empty()) ||
         ((mask & QS_SENDMESSAGE) && !sent_.empty());
}

void ThreadQueue::postQuit(int code) {
  quitCode_ = code;
  quit_.store(true, std::memory_order_relaxed);
  // Quit is not part of the pending count; the signal is what shows it to a host polling the
  // descriptor.
  std::lock_guard lock(m_);
  signalLocked();
}

void ThreadQueue::dropWindow(HWND hwnd) {
  killWindowTimers(hwnd);
  std::lock_guard lock(m_);
  const auto removed = std::erase_if(posted_, [&](const PostedMessage& p) { return p.hwnd == hwnd; });
  // Keeps the count equal to the posted plus sent entries. Sent messages for the window stay
  // queued, since their senders still need an answer.
  pending_.fetch_sub(removed, std::memory_order_release);
}

std::int64_t ThreadQueue::nextDeadlineFor(const MessageFilter& f) const {
  if (!f.matchesMessage(WM_TIMER)) return INT64_MAX;
  for (const auto& e : deadlines_)
    if (f.matchesWindow(e.second.hwnd)) return e.first;
  return INT64_MAX;
}

void ThreadQueue::waitForChange(std::uint64_t seq, int timeoutMs, std::int64_t wakeAtNs,
                                pollfd* extra, int extraCount) {
  {
    std::lock_guard lock(m_);
    // Compared under the lock that signalLocked's callers hold. An arrival either has moved the
    // sequence already, or comes later, finds blocked_ set and writes the eventfd, so no wakeup is
    // lost.
    if (seq_.load(std::memory_order_acquire) != seq) return;
    drainLocked();
    blocked_ = true;
  }
  // Clears blocked_ on both ways out below, including the early return for a deadline already
  // past.
  struct Unblock {
    ThreadQueue& q;
    ~Unblock() {
      std::lock_guard lock(q.m_);
      q.blocked_ = false;
    }
  } unblock{*this};
  if (wakeAtNs != INT64_MAX) {
    const std::int64_t left = wakeAtNs - MonotonicNs();
    if (left <= 0) return;
    // Rounded up, so 1,200,000 ns left becomes 2 ms. Rounding down would end the poll before the
    // deadline and make the caller go round again.
    const std::int64_t ms = (left + 999999) / 1000000;
    if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = int(std::min<std::int64_t>(ms, INT32_MAX));
  }
  pollfd fds[1 + kMaxExtraFds];
  fds[0] = pollfd{eventFd_, POLLIN, 0};
  for (int i = 0; i < extraCount; ++i) fds[1 + i] = extra[i];
  ::poll(fds, nfds_t(1 + extraCount), timeoutMs);
  // poll worked on a copy, so the results go back to the caller's array.
  for (int i = 0; i < extraCount; ++i) extra[i].revents = fds[1 + i].revents;
}

void ThreadQueue::settle() {
  std::lock_guard lock(m_);
  const bool want = !posted_.empty() || !sent_.empty() || quit_.load(std::memory_order_relaxed);
  if (!want) {
    if (signalled_ || fdArmed_) drainLocked();
    return;
  }
  // waitForChange may have cleared the flag while messages the filter passed over were still
  // queued; without this mayHaveInput could miss them.
  signalled_ = true;
  signalledFlag_.store(true, std::memory_order_release);
  if (epollFd_ >= 0) armFdLocked();   // a host must see what a filtered retrieval left
}

void ThreadQueue::close() {
  std::deque<std::shared_ptr<SendRecord>> sent;
  {
    std::lock_guard lock(m_);
    closed_ = true;
    // Taken out under the lock but handled after it, because waking a sender takes the lock of the
    // sender's own queue.
    sent.swap(sent_);
    posted_.clear();
    pending_.store(0, std::memory_order_release);
  }
  for (auto& rec : sent) {
    int expected = SendRecord::Queued;
    // A record that is no longer Queued was given up by its sender, who needs no wake.
    if (rec->state.compare_exchange_strong(expected, SendRecord::Dropped)) rec->sender->wake();
  }
}

int ThreadQueue::hostFd() {
  if (epollFd_ >= 0) return epollFd_;
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  // One epoll descriptor covers both sources: the eventfd for messages and the timerfd for
  // deadlines.
  for (int fd : {eventFd_, timerFd_}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  }
  // Loads the deadline of timers set before the timerfd existed.
  deadlineChanged();
  std::lock_guard lock(m_);
  // Input that came before there was a host descriptor may have left the eventfd unwritten.
  if (signalled_) armFdLocked();
  return epollFd_;
}

// Timers ---------------------------------------------------------------

namespace {
constexpr std::int64_t kMinTimerNs = 10'000'000;   // shorter intervals are raised to 10 ms
std::atomic<UINT_PTR> g_nextThreadTimerId{0x10000};
}  // namespace

UINT_PTR ThreadQueue::setTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  // Without a window, the given id counts only if it names an existing windowless timer, which is
  // then replaced. Otherwise a new id comes from the counter shared by all threads, the first
  // being 0x10000.
  if (hwnd == 0 && (id == 0 || !timers_.count(TimerKey{0, id})))
    id = g_nextThreadTimerId.fetch_add(1, std::memory_order_relaxed);
  const TimerKey key{hwnd, id};
  // A replaced timer's old deadline must go too, or it would fire at the old time as well, and a
  // later kill would leave an entry without a timer for fireTimer to look up.
  if (auto it = timers_.find(key); it != timers_.end()) deadlines_.erase({it->second.deadline, key});
  const std::int64_t interval = std::max<std::int64_t>(std::int64_t(ms) * 1000000, kMinTimerNs);
  const std::int64_t deadline = MonotonicNs() + interval;
  timers_[key] = Timer{interval, proc, deadline};
  deadlines_.insert({deadline, key});
  deadlineChanged();
  // Zero would read as failure, so a window timer with id 0 returns 1, though it is still stored
  // under 0.
  return id != 0 ? id : 1;
}

bool ThreadQueue::killTimer(HWND hwnd, UINT_PTR id) {
  auto it = timers_.find(TimerKey{hwnd, id});
  if (it == timers_.end()) return false;
  deadlines_.erase({it->second.deadline, it->first});
  timers_.erase(it);
  deadlineChanged();
  return true;
}

void ThreadQueue::killWindowTimers(HWND hwnd) {
  // Keys sort by window first, so this window's timers lie together from id 0 upwards.
  auto it = timers_.lower_bound(TimerKey{hwnd, 0});
  bool changed = false;
  while (it != timers_.end() && it->first.hwnd == hwnd) {
    deadlines_.erase({it->second.deadline, it->first});
    it = timers_.erase(it);
    changed = true;
  }
  if (changed) deadlineChanged();
}

bool ThreadQueue::timerAlive(HWND hwnd, UINT_PTR id, TIMERPROC proc) const {
  auto it = timers_.find(TimerKey{hwnd, id});
  // The callback is compared as well, so an old tick is not run after the timer was set again with
  // another one.
  return it != timers_.end() && it->second.proc == proc;
}

// Must follow each change to deadlines_: it refreshes the copy mayHaveInput reads and the timerfd,
// if there is one.
void ThreadQueue::deadlineChanged() {
  const std::int64_t next = deadlines_.empty() ? INT64_MAX : deadlines_.begin()->first;
  nextDeadline_.store(next, std::memory_order_relaxed);
  if (timerFd_ < 0) return;
  itimerspec its{};
  // Left at zero, the value disarms the timerfd. A deadline of 2,500,000,000 ns becomes 2 s and
  // 500,000,000 ns.
  if (next != INT64_MAX) {
    its.it_value.tv_sec = time_t(next / 1000000000);
    its.it_value.tv_nsec = long(next % 1000000000);
  }
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &its, nullptr);   // also clears a past expiry
}

// Waiting for a reply ----------------------------------------------------

namespace {
constexpr int kLivenessCheckMs = 100;

// A reply from an idle peer comes within microseconds.
constexpr std::chrono::microseconds kReplySpin{50};

}  // namespace

SendOutcome WaitForReply(ThreadQueue& me, SendRecord& rec, UINT flags, DWORD timeoutMs,
                         LRESULT* result, bool (*peerGone)(int), int peer) {
  const std::int64_t deadline =
      timeoutMs == INFINITE ? INT64_MAX : MonotonicNs() + std::int64_t(timeoutMs) * 1000000;
  bool spun = false;
  std::int64_t nextCheck = MonotonicNs() + kLivenessCheckMs * 1000000;
  for (;;) {
    const auto seq = me.sequence();
    // Handling incoming sends while waiting lets two threads that send to each other both finish;
    // SMTO_BLOCK gives that up.
    if (!(flags & SMTO_BLOCK)) me.processSent();
    const int state = rec.state.load(std::memory_order_acquire);
    if (state == SendRecord::Done) {
      *result = rec.result;
      return SendOutcome::Done;
    }
    const std::int64_t now = MonotonicNs();
    bool gone = false;
    if (peerGone && now >= nextCheck) {
      gone = peerGone(peer);
      nextCheck = now + kLivenessCheckMs * 1000000;
    }
    if (state == SendRecord::Dropped || gone || now >= deadline) {
      int expected = SendRecord::Queued;
      // Withdraws a message not yet started: the owner's change from Queued to Running then fails
      // and it is skipped.
      rec.state.compare_exchange_strong(expected, SendRecord::Dropped);
      // A handler already running finishes; its result is discarded.
      return state == SendRecord::Dropped || gone ? SendOutcome::Failed : SendOutcome::TimedOut;
    }
    // Spins once before the first sleep, then goes round again to read the sequence and state
    // afresh.
    if (!spun) {
      spun = true;
      plat::AwaitHandover(std::min<std::chrono::nanoseconds>(kReplySpin, std::chrono::nanoseconds(deadline - now)), [&] {
        return rec.state.load(std::memory_order_acquire) >= SendRecord::Done || me.sequence() != seq;
      });
      continue;
    }
    int ms = deadline == INT64_MAX ? -1 : int((deadline - now + 999999) / 1000000);
    // Caps the sleep so that peerGone is asked again even if nothing arrives.
    if (peerGone && (ms < 0 || ms > kLivenessCheckMs)) ms = kLivenessCheckMs;
    me.waitForChange(seq, ms, INT64_MAX);
  }
}

// Queues per thread ------------------------------------------------------

namespace {
struct ThreadMap {
  std::mutex m;
  // Weak, so the map does not keep the queue of an ended thread alive.
  std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};
ThreadMap& Threads() {
  static auto* map = new ThreadMap;   // outlives every thread's exit handler
  return *map;
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (!q) return;
    ForgetThreadWindows(q->threadId());
    // Others may still hold the queue after the thread ends; closing makes their posts fail and
    // releases senders still waiting.
    q->close();
    auto& t = Threads();
    std::lock_guard lock(t.m);
    auto it = t.queues.find(q->threadId());
    // Erased only while it still names this queue; another queue under the same id stays.
    if (it != t.queues.end() && it->second.lock() == q) t.queues.erase(it);
  }
};
thread_local QueueHolder t_queue;

void CreateQueue() {
  const DWORD tid = GetCurrentThreadId();
  t_queue.q = std::make_shared<ThreadQueue>(tid);
  auto& t = Threads();
  std::lock_guard lock(t.m);
  t.queues[tid] = t_queue.q;
}
}  // namespace

ThreadQueue& CurrentQueue() {
  if (!t_queue.q) CreateQueue();
  return *t_queue.q;
}

std::shared_ptr<ThreadQueue> CurrentQueueShared() {
  if (!t_queue.q) CreateQueue();
  return t_queue.q;
}

ThreadQueue* CurrentQueueIfAny() { return t_queue.q.get(); }

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
  auto& t = Threads();
  std::lock_guard lock(t.m);
  auto it = t.queues.find(threadId);
  // The shared pointer keeps the queue valid for the caller even if its thread ends meanwhile;
  // post then returns false.
  return it == t.queues.end() ? nullptr : it->second.lock();
}

}  // namespace plat::detail
