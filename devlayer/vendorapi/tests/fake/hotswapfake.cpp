// A board administration service for the tests: events queued with
// hotswapfake_raise reach the consumer's callbacks on the service's own
// thread while it listens.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vendorapi/hotswap.h"

namespace {

// The lock guards enabled, queue and listening. assocs is filled before the worker exists and not
// changed afterwards, so Run may walk it without the lock.
struct Consumer {
  std::string name;
  std::u16string channel;
  std::vector<AdminConsumer::FilterCallbackAssoc> assocs;
  std::set<uint32_t> enabled;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<AdminConsumer::AdminEvent> queue;
  std::thread worker;
  bool listening = false;

  void Run() {
    std::unique_lock guard(lock);
    for (;;) {
      // Waking with listening false ends the loop even if events are still queued; they stay in
      // the queue for a later start.
      wake.wait(guard, [&] { return !listening || !queue.empty(); });
      if (!listening) return;
      AdminConsumer::AdminEvent event = queue.front();
      queue.pop_front();
      // The filter is looked up when the event is taken, not when it was raised, so disabling a
      // filter also drops events of that kind still waiting.
      bool wanted = enabled.count(event.filter) != 0;
      // Callbacks run without the lock, so they can change filters or raise further events without
      // blocking on a mutex their own thread holds.
      guard.unlock();
      if (wanted)
        for (const auto& assoc : assocs)
          if (assoc.filter == event.filter && assoc.callback) assoc.callback(&event, assoc.context);
      guard.lock();
    }
  }
};

std::mutex g_lock;
Consumer* g_current = nullptr;

}  // namespace

extern "C" {

void* DlgAdminConsumer_Create(const char* consumerName, const char16_t* channelName,
                              const AdminConsumer::FilterCallbackAssoc* assocs, int count, const char*, int) {
  auto* c = new Consumer;
  c->name = consumerName ? consumerName : "";
  c->channel = channelName ? channelName : u"";
  for (int i = 0; i < count; ++i) {
    c->assocs.push_back(assocs[i]);
    c->enabled.insert(assocs[i].filter);
  }
  std::lock_guard guard(g_lock);
  g_current = c;
  return c;
}

bool DlgAdminConsumer_StartListening(void* consumer) {
  auto* c = static_cast<Consumer*>(consumer);
  std::lock_guard guard(c->lock);
  // A second start keeps the running worker; assigning over a joinable std::thread would end the
  // process.
  if (c->listening) return true;
  c->listening = true;
  c->worker = std::thread([c] { c->Run(); });
  return true;
}

bool DlgAdminConsumer_StopListening(void* consumer) {
  auto* c = static_cast<Consumer*>(consumer);
  {
    std::lock_guard guard(c->lock);
    c->listening = false;
    c->wake.notify_all();
  }
  // The join stands outside the locked block because the worker must take the lock again to see
  // that listening is false.
  if (c->worker.joinable()) c->worker.join();
  return true;
}

void DlgAdminConsumer_Destroy(void* consumer) {
  // The worker is joined before g_lock is taken, so a callback still inside hotswapfake_raise can
  // finish.
  DlgAdminConsumer_StopListening(consumer);
  std::lock_guard guard(g_lock);
  if (g_current == consumer) g_current = nullptr;
  delete static_cast<Consumer*>(consumer);
}

long DlgAdminConsumer_getStatus(void*) { return 0; }
const char16_t* DlgAdminConsumer_getConsumerName(void* consumer) { return static_cast<Consumer*>(consumer)->channel.c_str(); }
const char* DlgAdminConsumer_getChannelName(void* consumer) { return static_cast<Consumer*>(consumer)->name.c_str(); }

// Enabling alone delivers nothing: Run also needs an assoc with the same filter and a callback.
void DlgAdminConsumer_EnableFilters(void* consumer, const uint32_t* events, int count) {
  auto* c = static_cast<Consumer*>(consumer);
  std::lock_guard guard(c->lock);
  for (int i = 0; i < count; ++i) c->enabled.insert(events[i]);
}

void DlgAdminConsumer_DisableFilters(void* consumer, const uint32_t* events, int count) {
  auto* c = static_cast<Consumer*>(consumer);
  std::lock_guard guard(c->lock);
  for (int i = 0; i < count; ++i) c->enabled.erase(events[i]);
}

bool DlgAdminConsumer_IsFilterEnable(void* consumer, uint32_t event) {
  auto* c = static_cast<Consumer*>(consumer);
  std::lock_guard guard(c->lock);
  return c->enabled.count(event) != 0;
}

// Queues a board event for the consumer made last; false without one.
bool hotswapfake_raise(uint32_t filter, int physicalBoard) {
  std::lock_guard guard(g_lock);
  if (!g_current) return false;
  // The order is g_lock first, then the consumer's lock; holding g_lock keeps Destroy from
  // deleting the consumer during the push.
  std::lock_guard inner(g_current->lock);
  g_current->queue.push_back({filter, physicalBoard});
  g_current->wake.notify_all();
  return true;
}
}
