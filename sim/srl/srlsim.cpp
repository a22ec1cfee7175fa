// The simulated event library: a queue of injected events and the handlers
// registered for them. Handlers run on the library's own thread, or in polled
// mode only inside sr_waitevt on the caller's thread.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"

namespace {

// Queues injected events and runs the matching handlers for each one, either on a worker thread
// or, in polled mode, inside Wait on the caller's thread. One mutex guards the queue, the handler
// list and the counters, and one condition variable wakes the worker, Wait and Drain. Both modes
// go through DispatchFront, which publishes the event in a thread-local pointer while its handlers
// run; the sr_getevt functions read that pointer. The worker is started by the first Post outside
// polled mode, and is stopped and joined before the mode changes or the state is reset.
struct SimEvent {
  long dev = -1;
  long type = -1;
  std::vector<unsigned char> data;
  bool gc = false;
  METAEVENT meta{};
};

struct Handler {
  long dev;
  unsigned long type;
  SRL_HANDLER fn;
};

class SrlSim {
 public:
  // Destroying a std::thread that is still joinable ends the program, so the worker is joined
  // first.
  ~SrlSim() { StopWorker(); }

  void Post(SimEvent ev) {
    std::unique_lock lock(m_mutex);
    m_queue.push_back(std::move(ev));
    // In polled mode the event just stays in the queue until Wait takes it.
    if (!m_polled && !m_worker.joinable()) m_worker = std::thread([this] { Run(); });
    // All waiters are woken because the worker, Wait and Drain share m_cv with different
    // conditions; a single wake-up could reach one that cannot proceed.
    m_cv.notify_all();
  }

  // Only an exact repeat of device, type and function is refused. One function registered for
  // device 5 and also for EV_ANYDEV, with the same type, is held twice and runs twice for an event
  // of device 5.
  int Enable(long dev, unsigned long type, SRL_HANDLER fn) {
    if (!fn) return -1;
    std::lock_guard lock(m_mutex);
    for (const Handler& h : m_handlers)
      if (h.dev == dev && h.type == type && h.fn == fn) return -1;
    m_handlers.push_back({dev, type, fn});
    return 0;
  }

  int Disable(long dev, unsigned long type, SRL_HANDLER fn) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_handlers.begin(), m_handlers.end(), [&](const Handler& h) {
      return h.dev == dev && h.type == type && h.fn == fn;
    });
    if (it == m_handlers.end()) return -1;
    m_handlers.erase(it);
    return 0;
  }

  // Counts exact matches, so handlers registered for EV_ANYDEV appear only when EV_ANYDEV itself
  // is asked for.
  int HandlerCount(long dev) {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(
        std::count_if(m_handlers.begin(), m_handlers.end(), [&](const Handler& h) { return h.dev == dev; }));
  }

  // Events already queued survive the switch. Going to polled mode leaves them for Wait; leaving
  // it starts a worker at once if any are waiting, since otherwise they would sit there until the
  // next Post.
  int SetPolled(bool polled) {
    StopWorker();
    std::unique_lock lock(m_mutex);
    m_polled = polled;
    if (!polled && !m_queue.empty()) {
      m_stop = false;
      m_worker = std::thread([this] { Run(); });
    }
    return 0;
  }

  long Wait(long timeoutMs) {
    std::unique_lock lock(m_mutex);
    // A negative timeout counts as 0. The deadline is fixed once, so early wake-ups do not prolong
    // the wait.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0L, timeoutMs));
    if (!m_polled) {
      // Without polling, Wait reports only an event completed after this point; those dispatched
      // earlier do not count.
      long seen = m_dispatched;
      return m_cv.wait_until(lock, until, [&] { return m_dispatched != seen; }) ? 0 : -1;
    }
    // The condition is tested before sleeping, so even a timeout of 0 dispatches an event that is
    // already queued.
    if (!m_cv.wait_until(lock, until, [&] { return !m_queue.empty(); })) return -1;
    DispatchFront(lock);
    return 0;
  }

  bool Drain(long timeoutMs) {
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough, as the last event leaves it before its handlers run; m_busy
    // covers that gap. Called from inside a handler, this can only time out, because that
    // handler's own event is still counted.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return m_queue.empty() && m_busy == 0; });
  }

  long Dispatched() {
    std::lock_guard lock(m_mutex);
    return m_dispatched;
  }

  void SetLastErr(long dev, long err) {
    std::lock_guard lock(m_mutex);
    m_lastErr[dev] = err;
  }
  long LastErr(long dev) {
    std::lock_guard lock(m_mutex);
    auto it = m_lastErr.find(dev);
    return it == m_lastErr.end() ? 0 : it->second;
  }
  void SetName(long dev, const char* name) {
    std::lock_guard lock(m_mutex);
    m_names[dev] = name ? name : "";
  }
  const char* Name(long dev) {
    std::lock_guard lock(m_mutex);
    auto it = m_names.find(dev);
    return it == m_names.end() ? "Invalid Device" : it->second.c_str();
  }

  void Reset() {
    StopWorker();
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_handlers.clear();
    m_lastErr.clear();
    m_polled = false;
    m_dispatched = 0;
  }

  // One pointer per thread, so the event getters answer only on the thread that is running the
  // handler; elsewhere they see no event.
  static thread_local const SimEvent* t_current;

 private:
  void Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
      // Stop must be part of the condition, or a worker with an empty queue would never wake to be
      // joined.
      m_cv.wait(lock, [&] { return m_stop || (!m_polled && !m_queue.empty()); });
      if (m_stop) break;
      DispatchFront(lock);
    }
  }

  // Called with the lock held; runs the matching handlers without it.
  void DispatchFront(std::unique_lock<std::mutex>& lock) {
    // The event is moved into a local, so pointers handed out by sr_getevtdatap and
    // simsrl_current_meta end with this call.
    SimEvent ev = std::move(m_queue.front());
    m_queue.pop_front();
    // The handlers are copied while locked and run in order of registration. A handler may
    // therefore enable or disable others without blocking on the mutex, but one that is disabled
    // during this event still runs for it.
    std::vector<SRL_HANDLER> fns;
    for (const Handler& h : m_handlers)
      if ((h.dev == EV_ANYDEV || h.dev == ev.dev) &&
          (h.type == EV_ANYEVT || h.type == static_cast<unsigned long>(ev.type)))
        fns.push_back(h.fn);
    ++m_busy;
    // Handlers call back into this class, for example through sr_enbhdlr, and the mutex is not
    // recursive.
    lock.unlock();
    t_current = &ev;
    for (SRL_HANDLER fn : fns) fn();
    t_current = nullptr;
    lock.lock();
    --m_busy;
    // Events that matched no handler are counted too.
    ++m_dispatched;
    m_cv.notify_all();
  }

  // Lets the event in progress finish and leaves the rest queued. The caller must not be the
  // worker, since a thread cannot join itself.
  void StopWorker() {
    std::thread worker;
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
      // The thread is moved out so that the join happens without the lock, which Run needs to see
      // m_stop and leave.
      worker = std::move(m_worker);
      m_cv.notify_all();
    }
    if (worker.joinable()) worker.join();
    std::lock_guard lock(m_mutex);
    // Cleared again so that a worker started later does not exit at once.
    m_stop = false;
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<SimEvent> m_queue;
  std::vector<Handler> m_handlers;
  std::map<long, long> m_lastErr;
  std::map<long, std::string> m_names;
  std::thread m_worker;
  bool m_polled = false;
  bool m_stop = false;
  // Events taken from the queue whose handlers have not yet returned.
  int m_busy = 0;
  long m_dispatched = 0;
};

thread_local const SimEvent* SrlSim::t_current = nullptr;

SrlSim& Sim() {
  // Built on first use and destroyed at program exit, which also joins the worker.
  static SrlSim sim;
  return sim;
}

const SimEvent* Current() { return SrlSim::t_current; }

}  // namespace

extern "C" {

int sr_enbhdlr(long dev, unsigned long type, SRL_HANDLER handler) { return Sim().Enable(dev, type, handler); }
int sr_dishdlr(long dev, unsigned long type, SRL_HANDLER handler) { return Sim().Disable(dev, type, handler); }

long sr_getevtdev(unsigned long) { return Current() ? Current()->dev : -1; }
long sr_getevttype(unsigned long) { return Current() ? Current()->type : -1; }
long sr_getevtlen(unsigned long) { return Current() ? static_cast<long>(Current()->data.size()) : -1; }
void* sr_getevtdatap(unsigned long) {
  const SimEvent* ev = Current();
  return ev && !ev->data.empty() ? const_cast<unsigned char*>(ev->data.data()) : nullptr;
}

int sr_setparm(long dev, int parm, void* valuep) {
  if (dev != SRL_DEVICE || parm != SR_MODEID || !valuep) return -1;
  long value = *static_cast<const long*>(valuep);
  if (value != SR_POLLMODE && value != SR_SIGMODE) return -1;
  return Sim().SetPolled(value == SR_POLLMODE);
}

long sr_waitevt(long timeoutMs) { return Sim().Wait(timeoutMs); }
long ATDV_LASTERR(long dev) { return Sim().LastErr(dev); }
const char* ATDV_NAMEP(long dev) { return Sim().Name(dev); }

bool simsrl_post(long dev, long type, const void* data, long len) {
  if (len < 0 || (len > 0 && !data)) return false;
  SimEvent ev;
  ev.dev = dev;
  ev.type = type;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The bytes are copied into the event, so callers may pass a local buffer; with length 0 the
  // range is empty and data may be null.
  ev.data.assign(bytes, bytes + len);
  Sim().Post(std::move(ev));
  return true;
}

bool simsrl_post_gc(const METAEVENT* meta) {
  if (!meta) return false;
  SimEvent ev;
  ev.dev = meta->evtdev;
  ev.type = static_cast<long>(meta->evttype);
  ev.gc = true;
  ev.meta = *meta;
  Sim().Post(std::move(ev));
  return true;
}

void simsrl_set_lasterr(long dev, long err) { Sim().SetLastErr(dev, err); }
void simsrl_set_name(long dev, const char* name) { Sim().SetName(dev, name); }
int simsrl_handler_count(long dev) { return Sim().HandlerCount(dev); }
bool simsrl_drain(long timeoutMs) { return Sim().Drain(timeoutMs); }
long simsrl_dispatched() { return Sim().Dispatched(); }
const METAEVENT* simsrl_current_meta() { return Current() && Current()->gc ? &Current()->meta : nullptr; }
void simsrl_reset() {
  Sim().Reset();
  simsrl_reset_devices();
}
}
