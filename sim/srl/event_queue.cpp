// The event queue: posting, the handler registry and the two dispatch modes.
#include "srl/event_queue.h"

#include <algorithm>
#include <chrono>

#include "platform/thread_name.h"
#include "platform/window.h"

namespace simboard {
namespace {

// Events no handler took and nobody waited for are dropped beyond this many.
constexpr size_t kKeptLimit = 4096;

// Per thread, so a waiting thread and the worker each see their own event; the shared pointer
// keeps it readable after it has left the queues.
thread_local EventPtr t_current;

// Waits until 'ready' holds or the time is up. A wait of no time is a plain
// check: a timed wait on a deadline already due still sleeps for the timer's
// slack (about 60 us), which the engine's idle poll paid on every pass.
template <class Ready>
bool WaitUpTo(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, long timeoutMs, Ready ready) {
  if (timeoutMs <= 0) return ready();
  return cv.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace

EventQueue& EventQueue::Get() {
  static EventQueue queue;
  return queue;
}

EventQueue::~EventQueue() { StopWorker(); }

void EventQueue::Post(EventPtr ev) {
  unsigned long window;
  unsigned int message;
  {
    Lock lock(mutex_);
    // Numbered and queued under one lock, so ids follow queue order.
    ev->id = nextId_++;
    queue_.push_back(std::move(ev));
    // The worker starts lazily, on the first post outside polled mode that finds none running.
    if (!polled_) StartWorker(lock);
    window = notifyWindow_;
    message = notifyMessage_;
    // The worker, the waiters and Drain share this variable with different conditions, so waking
    // just one could wake the wrong one.
    cv_.notify_all();
  }
  if (window) PostMessage(window, message, 0, 0);
}

void EventQueue::Post(long dev, long type, const void* data, size_t len) {
  auto ev = std::make_shared<SimEvent>();
  ev->dev = dev;
  ev->type = type;
  if (len) ev->SetData(data, len);
  Post(std::move(ev));
}

int EventQueue::Enable(long dev, unsigned long type, SRL_HANDLER fn) {
  if (!fn) return -1;
  Lock lock(mutex_);
  std::vector<Handler>& own = handlers_[dev];
  for (const Handler& h : own)
    if (h.type == type && h.fn == fn) return -1;
  // A fresh id lets a dispatch under way tell this registration from an earlier one of the same
  // function.
  own.push_back({nextHandlerId_++, type, fn});
  return 0;
}

int EventQueue::Disable(long dev, unsigned long type, SRL_HANDLER fn) {
  Lock lock(mutex_);
  auto own = handlers_.find(dev);
  if (own == handlers_.end()) return -1;
  auto it = std::find_if(own->second.begin(), own->second.end(),
                         [&](const Handler& h) { return h.type == type && h.fn == fn; });
  if (it == own->second.end()) return -1;
  own->second.erase(it);
  if (own->second.empty()) handlers_.erase(own);
  return 0;
}

int EventQueue::HandlerCount(long dev) {
  Lock lock(mutex_);
  auto own = handlers_.find(dev);
  return own == handlers_.end() ? 0 : static_cast<int>(own->second.size());
}

bool EventQueue::Polled() {
  Lock lock(mutex_);
  return polled_;
}

// Stops the worker before switching, so no dispatch on it straddles the change. Not to be called
// from a handler on the worker, which can't join itself.
void EventQueue::SetPolled(bool polled) {
  StopWorker();
  Lock lock(mutex_);
  polled_ = polled;
  // Events queued while polled would otherwise sit until the next Post.
  if (!polled && !queue_.empty()) StartWorker(lock);
}

void EventQueue::Hold(bool hold) {
  Lock lock(mutex_);
  held_ = hold;
  cv_.notify_all();
}

// Outside polled mode this hands over events the worker left unclaimed. In polled mode it
// dispatches one queued event on the caller's thread and returns 0 whether or not a handler
// claimed it.
long EventQueue::Wait(long timeoutMs) {
  Lock lock(mutex_);
  if (!polled_) {
    if (!WaitUpTo(cv_, lock, timeoutMs, [&] { return !kept_.empty(); })) return -1;
    t_current = std::move(kept_.front());
    kept_.pop_front();
    return 0;
  }
  if (!WaitUpTo(cv_, lock, timeoutMs, [&] { return !queue_.empty(); })) return -1;
  DispatchFront(lock);
  return 0;
}

long EventQueue::WaitFor(const long* devs, int count, long timeoutMs, long* which) {
  if (!devs || count <= 0) return -1;
  Lock lock(mutex_);
  // In polled mode the event comes straight from the queue, so no handler sees it and Dispatched
  // doesn't count it.
  std::deque<EventPtr>& from = polled_ ? queue_ : kept_;
  auto match = [&] {
    return std::find_if(from.begin(), from.end(),
                        [&](const EventPtr& e) { return std::find(devs, devs + count, e->dev) != devs + count; });
  };
  if (!WaitUpTo(cv_, lock, timeoutMs, [&] { return match() != from.end(); })) return -1;
  auto it = match();
  t_current = *it;
  from.erase(it);
  if (which) *which = 0;
  return 0;
}

const SimEvent* EventQueue::Current() { return t_current.get(); }

bool EventQueue::Drain(long timeoutMs) {
  Lock lock(mutex_);
  // An event being handled has already left queue_, so busy_ must be zero too.
  return WaitUpTo(cv_, lock, timeoutMs, [&] { return queue_.empty() && busy_ == 0; });
}

long EventQueue::Dispatched() {
  Lock lock(mutex_);
  return dispatched_;
}

void EventQueue::SetNotifyWindow(unsigned long hwnd, unsigned int msg) {
  Lock lock(mutex_);
  notifyWindow_ = hwnd;
  notifyMessage_ = msg;
}

void EventQueue::Reset() {
  StopWorker();
  Lock lock(mutex_);
  queue_.clear();
  kept_.clear();
  handlers_.clear();
  polled_ = held_ = false;
  dispatched_ = 0;
  notifyWindow_ = 0;
  t_current.reset();
}

void EventQueue::StartWorker(Lock&) {
  if (!worker_.joinable())
    worker_ = std::thread([this] {
      plat::NameThisThread("simboard-events");
      Run();
    });
}

void EventQueue::StopWorker() {
  std::thread worker;
  {
    Lock lock(mutex_);
    stop_ = true;
    // Moved out and joined without the lock, since Run needs the mutex to see stop_ and leave.
    // Events still queued stay there.
    worker = std::move(worker_);
    cv_.notify_all();
  }
  if (worker.joinable()) worker.join();
  Lock lock(mutex_);
  stop_ = false;
}

void EventQueue::Run() {
  Lock lock(mutex_);
  while (!stop_) {
    cv_.wait(lock, [&] { return stop_ || (!polled_ && !held_ && !queue_.empty()); });
    if (stop_) break;
    DispatchFront(lock);
  }
}

std::vector<EventQueue::Match> EventQueue::Matching(const SimEvent& ev) {
  std::vector<Match> found;
  auto type = static_cast<unsigned long>(ev.type);
  auto add = [&](long dev, bool anyType) {
    auto own = handlers_.find(dev);
    if (own == handlers_.end()) return;
    for (const Handler& h : own->second)
      if (anyType ? h.type == EV_ANYEVT : h.type == type) found.push_back({dev, h.id});
  };
  add(ev.dev, false);
  add(ev.dev, true);
  add(EV_ANYDEV, false);
  add(EV_ANYDEV, true);
  return found;
}

// Looks the handler up again by id just before its call, so one disabled by an earlier handler is
// skipped, as is one disabled and enabled again, which has a new id.
bool EventQueue::Registered(const Match& match, SRL_HANDLER* fn) {
  auto own = handlers_.find(match.dev);
  if (own == handlers_.end()) return false;
  for (const Handler& h : own->second)
    if (h.id == match.id) return *fn = h.fn, true;
  return false;
}

void EventQueue::Keep(EventPtr ev) {
  kept_.push_back(std::move(ev));
  if (kept_.size() > kKeptLimit) kept_.pop_front();
}

void EventQueue::DispatchFront(Lock& lock) {
  EventPtr ev = std::move(queue_.front());
  queue_.pop_front();
  std::vector<Match> matches = Matching(*ev);
  ++busy_;
  bool claimed = false;
  t_current = ev;
  for (const Match& match : matches) {
    SRL_HANDLER fn;
    if (!Registered(match, &fn)) continue;
    // Unlocked so a handler can post, enable or disable without deadlocking on this mutex; that is
    // why matches holds ids and not pointers into handlers_.
    lock.unlock();
    long result = fn();
    lock.lock();
    // One zero result claims the event, but the remaining handlers still run: results 1, 0, 1
    // leave it claimed.
    claimed = claimed || result == 0;
  }
  // In polled mode the event stays current for the caller and is not kept even if unclaimed.
  if (!polled_) {
    t_current.reset();
    if (!claimed) Keep(std::move(ev));
  }
  --busy_;
  ++dispatched_;
  cv_.notify_all();
}

}  // namespace simboard
