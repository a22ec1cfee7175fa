// The board administration service: consumers register callbacks per event
// filter; a board removal or insertion is delivered to every listening
// consumer, one event after another, on the service's own thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <string>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "sim/admin_scenario.h"
#include "vendorapi/hotswap.h"

namespace {

using AdminConsumer::AdminEvent;

struct Consumer {
  std::string consumerName;
  std::u16string channelName;
  std::vector<AdminConsumer::FilterCallbackAssoc> assocs;
  // Filters switched on at the moment. An event needs both its filter in here and a matching entry
  // in assocs to reach a callback.
  std::set<uint32_t> enabled;
  bool listening = false;
};

// One service thread delivers the events of every consumer in order.
struct Service {
  std::mutex lock;
  bool refuseStop = false;
  int stops = 0;   // StopListening calls the service accepted
  // wake tells the worker that events are queued; idle tells waiting callers that the queue has
  // run dry and no callback is running.
  std::condition_variable wake, idle;
  std::set<Consumer*> consumers;
  std::deque<AdminEvent> queue;
  bool busy = false;
  std::thread worker;

  void Start() {
    // Called with the lock held, so two raises cannot start two threads. Run has no exit, and the
    // thread is never joined.
    if (!worker.joinable()) worker = std::thread([this] { Run(); });
  }
  void Run() {
    std::unique_lock guard(lock);
    for (;;) {
      wake.wait(guard, [&] { return !queue.empty(); });
      const AdminEvent event = queue.front();
      queue.pop_front();
      busy = true;
      // The calls are copied under the lock and made without it, so a callback may itself start or
      // stop listening or change filters.
      std::vector<AdminConsumer::FilterCallbackAssoc> calls;
      for (Consumer* c : consumers)
        if (c->listening && c->enabled.count(event.filter))
          for (const auto& a : c->assocs)
            if (a.filter == event.filter && a.callback) calls.push_back(a);
      guard.unlock();
      for (const auto& a : calls) a.callback(&event, a.context);
      guard.lock();
      // busy spans the unlocked calls. Between two queued events idle is not signalled, so a
      // waiter may sit through the rest of the queue.
      busy = false;
      if (queue.empty()) idle.notify_all();
    }
  }
  // Returns false and queues nothing when no consumer listens. Filters are not looked at here: a
  // listening consumer with all of them disabled still gives true.
  bool Raise(std::initializer_list<AdminConsumer::EventFilter> filters, int board) {
    std::lock_guard guard(lock);
    bool anyone = false;
    for (Consumer* c : consumers) anyone = anyone || c->listening;
    if (!anyone) return false;
    // The whole group is queued under one lock, so the events of two boards never interleave.
    for (auto f : filters) queue.push_back({f, board});
    Start();
    wake.notify_all();
    return true;
  }
};

// Lives as long as the process: its thread may still be waiting at exit.
Service& TheService() {
  static Service* service = new Service;
  return *service;
}

Consumer* Of(void* consumer) { return static_cast<Consumer*>(consumer); }

}  // namespace

extern "C" {

void* DlgAdminConsumer_Create(const char* consumerName, const char16_t* channelName,
                              const AdminConsumer::FilterCallbackAssoc* assocs, int count, const char*, int) {
  auto* c = new Consumer;
  c->consumerName = consumerName ? consumerName : "";
  c->channelName = channelName ? channelName : u"";
  // The filter of each association starts out enabled, but nothing is delivered until
  // StartListening.
  for (int i = 0; i < count; ++i) {
    c->assocs.push_back(assocs[i]);
    c->enabled.insert(assocs[i].filter);
  }
  Service& s = TheService();
  std::lock_guard guard(s.lock);
  s.consumers.insert(c);
  return c;
}

// Must not be called from a callback: busy stays true until that callback returns, so the wait
// would never end.
void DlgAdminConsumer_Destroy(void* consumer) {
  Service& s = TheService();
  std::unique_lock guard(s.lock);
  // Removed before the wait, so no later event can pick this consumer up; only calls already
  // copied remain to be waited for.
  s.consumers.erase(Of(consumer));
  // A callback of this consumer may be running: wait until it is over.
  s.idle.wait(guard, [&] { return !s.busy; });
  delete Of(consumer);
}

bool DlgAdminConsumer_StartListening(void* consumer) {
  std::lock_guard guard(TheService().lock);
  return Of(consumer)->listening = true;
}

bool DlgAdminConsumer_StopListening(void* consumer) {
  Service& s = TheService();
  std::lock_guard guard(s.lock);
  // A refused stop leaves the consumer listening and is not counted.
  if (s.refuseStop) return false;
  // Does not wait for the worker: a callback already copied for the current event may still run
  // after this returns.
  Of(consumer)->listening = false;
  ++s.stops;
  return true;
}

long DlgAdminConsumer_getStatus(void*) { return 0; }
const char16_t* DlgAdminConsumer_getConsumerName(void* consumer) { return Of(consumer)->channelName.c_str(); }
const char* DlgAdminConsumer_getChannelName(void* consumer) { return Of(consumer)->consumerName.c_str(); }

void DlgAdminConsumer_EnableFilters(void* consumer, const uint32_t* events, int count) {
  std::lock_guard guard(TheService().lock);
  // Enabling a filter twice changes nothing, and one without a matching association has no
  // callback to reach.
  for (int i = 0; i < count; ++i) Of(consumer)->enabled.insert(events[i]);
}

void DlgAdminConsumer_DisableFilters(void* consumer, const uint32_t* events, int count) {
  std::lock_guard guard(TheService().lock);
  for (int i = 0; i < count; ++i) Of(consumer)->enabled.erase(events[i]);
}

bool DlgAdminConsumer_IsFilterEnable(void* consumer, uint32_t event) {
  std::lock_guard guard(TheService().lock);
  return Of(consumer)->enabled.count(event) != 0;
}

bool simadmin_remove_board(int physicalBoard) {
  using namespace AdminConsumer;
  // Removing board 2 queues three events for it, about to stop, stopped and removed, delivered in
  // that order.
  return TheService().Raise({BoardAboutToStop, BoardStopped, BoardRemoved}, physicalBoard);
}

bool simadmin_insert_board(int physicalBoard) {
  using namespace AdminConsumer;
  return TheService().Raise({BoardDetected, BoardAboutToStart, BoardStarted}, physicalBoard);
}

int simadmin_consumers() {
  std::lock_guard guard(TheService().lock);
  // Counts every consumer created and not yet destroyed, listening or not.
  return static_cast<int>(TheService().consumers.size());
}

int simadmin_listening() {
  Service& s = TheService();
  std::lock_guard guard(s.lock);
  int n = 0;
  for (Consumer* c : s.consumers) n += c->listening;
  return n;
}

void simadmin_refuse_stop(bool refuse) {
  std::lock_guard guard(TheService().lock);
  TheService().refuseStop = refuse;
}

int simadmin_stops() {
  std::lock_guard guard(TheService().lock);
  return TheService().stops;
}

bool simadmin_drain(long timeoutMs) {
  Service& s = TheService();
  std::unique_lock guard(s.lock);
  // Both conditions are needed: the last event leaves the queue before its callbacks run, and only
  // busy shows that they are still under way. False means the time ran out first.
  return s.idle.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return s.queue.empty() && !s.busy; });
}
}
