/*
 * Runs callbacks one at a time on the thread that calls Dispatch, choosing an entry whose trigger
 * has fired or whose period has ended. Both AddEntry forms go through Add, which numbers the entry
 * and attaches Wake to its trigger; Wake counts the firing and rouses the loop. Dispatch asks
 * Ready for the next entry and, when there is none, sleeps until a wake, a Return or the nearest
 * due time. One mutex guards the entries and the loop's state; it is released while a callback
 * runs, so callbacks may add, remove or change entries.
 */
#include "dispatcher.h"

namespace rcsim {

SimDispatcher::~SimDispatcher() {
  // A trigger may outlive the dispatcher, so each is detached; otherwise a later firing would call
  // Wake on a destroyed object.
  for (auto& [id, entry] : m_entries)
    if (entry.trigger) entry.trigger->Attach(nullptr, nullptr);
}

void SimDispatcher::Wake(void* self) {
  auto* d = static_cast<SimDispatcher*>(self);
  std::lock_guard guard(d->m_lock);
  ++d->m_wakes;
  d->m_changed.notify_all();
}

int SimDispatcher::Add(Entry entry) {
  if (!entry.callback) return -1;
  Triggerable* trigger = entry.trigger;
  int id;
  {
    std::lock_guard guard(m_lock);
    id = m_next++;
    entry.due = Clock::now() + std::chrono::milliseconds(entry.periodMs);
    m_entries[id] = std::move(entry);
    m_changed.notify_all();
  }
  // Attached outside the dispatcher's lock: a firing trigger takes it.
  if (trigger) trigger->Attach(&SimDispatcher::Wake, this);
  return id;
}

int SimDispatcher::AddEntry(Triggerable* trigger, DispatchCallback callback, void* data, const char* description) {
  if (!trigger) return -1;
  return Add({trigger, 0, callback, data, description ? description : "", true, {}});
}

int SimDispatcher::AddEntry(int periodMs, DispatchCallback callback, void* data, const char* description) {
  if (periodMs <= 0) return -1;
  return Add({nullptr, periodMs, callback, data, description ? description : "", true, {}});
}

SimDispatcher::Entry* SimDispatcher::Find(int entry) {
  auto it = m_entries.find(entry);
  return it == m_entries.end() ? nullptr : &it->second;
}

bool SimDispatcher::RemoveEntry(int entry) {
  Triggerable* trigger;
  {
    std::unique_lock guard(m_lock);
    Entry* e = Find(entry);
    if (!e) return false;
    trigger = e->trigger;
    // Erased before the wait, so the loop cannot pick the entry again while this thread waits for
    // its last run to end.
    m_entries.erase(entry);
    // A callback of the entry running on the dispatching thread finishes
    // first, unless this is that callback.
    if (std::this_thread::get_id() != m_dispatchThread)
      m_changed.wait(guard, [&] { return m_running != entry; });
  }
  if (trigger) trigger->Attach(nullptr, nullptr);
  return true;
}

bool SimDispatcher::EnableEntry(int entry) {
  std::lock_guard guard(m_lock);
  Entry* e = Find(entry);
  if (e) e->enabled = true;
  m_changed.notify_all();
  return e != nullptr;
}

bool SimDispatcher::DisableEntry(int entry) {
  std::lock_guard guard(m_lock);
  Entry* e = Find(entry);
  if (e) e->enabled = false;
  return e != nullptr;
}

bool SimDispatcher::EntryIsEnabled(int entry) {
  std::lock_guard guard(m_lock);
  Entry* e = Find(entry);
  return e && e->enabled;
}

bool SimDispatcher::EntryIsValid(int entry) {
  std::lock_guard guard(m_lock);
  return Find(entry) != nullptr;
}

int SimDispatcher::GetEntryTrigger(int entry) {
  std::lock_guard guard(m_lock);
  Entry* e = Find(entry);
  return e ? e->periodMs : -1;
}

bool SimDispatcher::GetEntryCallbackInfo(int entry, DispatchCallback* callback, void** data) {
  std::lock_guard guard(m_lock);
  Entry* e = Find(entry);
  if (!e || !callback || !data) return false;
  *callback = e->callback;
  *data = e->data;
  return true;
}

bool SimDispatcher::EntryUsesATriggerable(int entry) {
  std::lock_guard guard(m_lock);
  Entry* e = Find(entry);
  return e && e->trigger;
}

Triggerable* SimDispatcher::GetEntryTriggerable(int entry) {
  std::lock_guard guard(m_lock);
  Entry* e = Find(entry);
  return e ? e->trigger : nullptr;
}

const char* SimDispatcher::GetEntryDescription(int entry) {
  std::lock_guard guard(m_lock);
  Entry* e = Find(entry);
  return e ? e->description.c_str() : nullptr;
}

int SimDispatcher::Ready(Clock::time_point* wakeAt) {
  const auto now = Clock::now();
  *wakeAt = Clock::time_point::max();
  for (auto& [id, e] : m_entries) {
    if (!e.enabled) continue;
    // The scan goes by rising id and stops at the first hit, which leaves the later entries
    // untouched for the next pass.
    if (e.trigger && e.trigger->Consume()) return id;
    if (e.periodMs > 0) {
      if (e.due <= now) {
        // Counted from now, not from the old due time, so missed periods are not made up: a 100 ms
        // entry due at 1000 but seen at 1250 runs once and is next due at 1350.
        e.due = now + std::chrono::milliseconds(e.periodMs);
        return id;
      }
      *wakeAt = std::min(*wakeAt, e.due);
    }
  }
  return 0;
}

void SimDispatcher::Dispatch() {
  std::unique_lock guard(m_lock);
  m_dispatching = true;
  m_dispatchThread = std::this_thread::get_id();
  while (!m_return) {
    // Read before Ready looks at the triggers: a firing that comes after its entry was checked
    // raises the count past this value, so the wait below ends instead of missing it.
    const unsigned long seen = m_wakes;
    Clock::time_point wakeAt;
    const int ready = Ready(&wakeAt);
    if (!ready) {
      auto woken = [&] { return m_return || m_wakes != seen; };
      if (wakeAt == Clock::time_point::max())
        m_changed.wait(guard, woken);
      else
        m_changed.wait_until(guard, wakeAt, woken);
      continue;
    }
    // A copy, because the callback may remove its own entry while the lock is free.
    const Entry entry = m_entries[ready];
    m_running = ready;
    guard.unlock();
    entry.callback(ready, entry.data);
    guard.lock();
    m_running = 0;
    m_changed.notify_all();
  }
  // Cleared on the way out, so a Return made before Dispatch starts ends that Dispatch at once,
  // without running a callback.
  m_return = false;
  m_dispatching = false;
  m_dispatchThread = {};
}

void SimDispatcher::Return() {
  std::lock_guard guard(m_lock);
  m_return = true;
  m_changed.notify_all();
}

bool SimDispatcher::IsDispatching() {
  std::lock_guard guard(m_lock);
  return m_dispatching;
}

}  // namespace rcsim
