// The process's board event queue and the handlers registered for it.
// Handlers run on the queue's own thread, or in polled mode only inside
// sr_waitevt on the caller's thread. Handlers for a device and type run
// first, then those for the device and any type, then for any device and
// the type, then for any device and any type, each set in registration
// order. An event that no handler claimed (none ran, or every one returned
// non-zero) is kept for sr_waitevt, which makes it the caller's current
// event; the current event stays readable on that thread until its next
// wait. A handler may enable and disable handlers, its own included: one
// disabled during an event does not run for it afterwards, one enabled
// runs from the next event on.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "vendor/gc.h"
#include "vendor/srl.h"

namespace simboard {

struct SimEvent {
  long id = 0;
  long dev = -1;
  long type = -1;
  std::vector<unsigned char> data;
  std::vector<int32_t> list;  // entries a list record in 'data' points to
  bool gc = false;
  METAEVENT meta{};

  void SetData(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    data.assign(b, b + n);
  }
};
using EventPtr = std::shared_ptr<SimEvent>;

class EventQueue {
 public:
  static EventQueue& Get();
  ~EventQueue();

  void Post(EventPtr ev);
  void Post(long dev, long type, const void* data = nullptr, size_t len = 0);

  int Enable(long dev, unsigned long type, SRL_HANDLER fn);
  int Disable(long dev, unsigned long type, SRL_HANDLER fn);
  int HandlerCount(long dev);

  bool Polled();
  void SetPolled(bool polled);
  // sr_hold / sr_release: the queue's thread runs no handler while held.
  void Hold(bool hold);

  // sr_waitevt: 0 with an event made current, -1 on time-out.
  long Wait(long timeoutMs);
  // sr_waitevtEx: the first event of one of 'devs', without handlers.
  long WaitFor(const long* devs, int count, long timeoutMs, long* which);

  // The calling thread's current event, or null.
  static const SimEvent* Current();

  // Tests: waits until every queued event was handled; events handled so far.
  bool Drain(long timeoutMs);
  long Dispatched();
  void SetNotifyWindow(unsigned long hwnd, unsigned int msg);
  void Reset();

 private:
  struct Handler {
    long id;
    unsigned long type;
    SRL_HANDLER fn;
  };
  struct Match {
    long dev;
    long id;
  };
  using Lock = std::unique_lock<std::mutex>;

  void StartWorker(Lock& lock);
  void StopWorker();
  void Run();
  // Runs the handlers of the front event (lock held on entry and exit).
  void DispatchFront(Lock& lock);
  std::vector<Match> Matching(const SimEvent& ev);
  bool Registered(const Match& match, SRL_HANDLER* fn);
  void Keep(EventPtr ev);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<EventPtr> queue_;
  std::deque<EventPtr> kept_;
  // By device (EV_ANYDEV too), each in registration order: an event looks
  // at its own device's handlers, not at every line's.
  std::unordered_map<long, std::vector<Handler>> handlers_;
  std::thread worker_;
  bool polled_ = false;
  bool held_ = false;
  bool stop_ = false;
  int busy_ = 0;
  long dispatched_ = 0;
  long nextId_ = 1;
  long nextHandlerId_ = 1;
  unsigned long notifyWindow_ = 0;
  unsigned int notifyMessage_ = 0;
};

}  // namespace simboard
