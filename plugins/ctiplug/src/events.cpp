// Call events and route queries: one thread per channel and kind waits in
// the library's blocking read, stores what arrives under a running number
// and wakes the task that waits for it; the readers run on the engine thread.
#include "channels.h"

#include "platform/text.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace cti {

namespace {

// Numbers run from 0 to this value and start over at 0; they must not go negative, as negative
// results are error codes to the script.
constexpr std::int32_t kLastNumber = 0x7FFFFFFE;

// What differs between the two kinds of channel thread and reader.
template <class Entry>
struct Kind;
template <>
struct Kind<EventEntry> {
  static constexpr const char* kThread = "Monitor_Thread";
  static constexpr bool kReportsLostList = true;
  static TPointerTable<EventEntry>*& List(Channel& c) { return c.events; }
  static std::int32_t& Counter(Channel& c) { return c.eventCounter; }
  static int& Waiter(Channel& c) { return c.eventWaiter; }
  static std::int32_t Read(Channel& c, EventEntry& e) { return g_brl.GetEvent(c.handle, e.block.data(), 0); }
  static constexpr auto& kFields = brl::kEventFields;
};
template <>
struct Kind<QueryEntry> {
  static constexpr const char* kThread = "Routing_Thread";
  static constexpr bool kReportsLostList = false;
  static TPointerTable<QueryEntry>*& List(Channel& c) { return c.queries; }
  static std::int32_t& Counter(Channel& c) { return c.queryCounter; }
  static int& Waiter(Channel& c) { return c.queryWaiter; }
  static std::int32_t Read(Channel& c, QueryEntry& e) { return g_brl.GetRouteQuery(c.handle, e.block.data(), 0); }
  static constexpr auto& kFields = brl::kRouteQueryFields;
};

// A waiter that no longer waits (it was stopped meanwhile) is not made the
// waiter again, and the entry it was given stays undelivered for the next
// reader.
template <class Entry>
void channel_thread(Channel& c) {
  using K = Kind<Entry>;
  // Taken once, since _finish clears the global while this thread may still run.
  TChannels& ch = *g_channels;
  Entry* entry = nullptr;
  try {
    std::int32_t rc = brl::kSuccess;
    while (rc == brl::kSuccess) {
      entry = new Entry;
      // The read blocks, so it runs before the lock is taken and readers can go on meanwhile.
      rc = K::Read(c, *entry);
      int waiter = -1;
      std::string answer;
      {
        Locked l(ch);
        if (rc == brl::kSuccess) {
          // Without a list there is nowhere to store the entry: the loop ends and the entry is
          // deleted below it.
          if (!K::List(c)) {
            if (K::kReportsLostList)
              Log("@E ctiplug: Error in TChannels::Monitor_Thread, exiting TChannels::Monitor_Thread");
            break;
          }
          K::List(c)->Add(entry);
          std::int32_t& counter = K::Counter(c);
          counter = counter >= kLastNumber ? 0 : counter + 1;
          entry->number = counter;
          if (K::Waiter(c) >= 0) {
            answer = std::to_string(entry->number);
            // The swap takes the waiter and leaves -1, so a task is woken once for its wait. With
            // task 5 waiting and event 3 arriving, waiter becomes 5, the channel's waiter -1 and
            // the answer "3".
            std::swap(waiter, K::Waiter(c));
            entry->delivered = true;
          }
        } else if (K::Waiter(c) >= 0) {
          // A failed read reaches the waiter as a negative number: error 107 arrives as "-107".
          answer = std::to_string(-rc);
          std::swap(waiter, K::Waiter(c));
        }
      }
      // A stored entry now belongs to the list, and one from a failed read is deleted at once;
      // entry is cleared in both cases so that the later deletes do not free it again.
      Entry* stored = rc == brl::kSuccess ? entry : nullptr;
      if (!stored) delete entry;
      entry = nullptr;
      if (waiter >= 0 && g_engine.wakeup(waiter, answer.c_str()) < 0 && stored) {
        Locked l(ch);
        stored->delivered = false;
      }
    }
    delete entry;
    Locked l(ch);
    if (K::List(c)) {
      for (auto& [k, e] : *K::List(c)) delete e;
      delete K::List(c);
      // From now on readers of this kind get -4 for the channel, which tells the script that the
      // list is gone and not just empty (-3).
      K::List(c) = nullptr;
    }
    --c.threads;
    if (c.eventA) SetEvent(c.eventA);
  } catch (...) {
    delete entry;
    Log(std::string("@E ctiplug: Exception in TChannels::") + K::kThread);
    Locked l(ch);
    // The count drops and eventA is set on this way out too, so a thread that ended by an
    // exception is also counted as gone.
    --c.threads;
    if (c.eventA) SetEvent(c.eventA);
  }
}

// The oldest undelivered entry, discarding the delivered ones before it; or
// -3, and the calling task waits unless told not to.
template <class Entry>
int next_entry(TChannels& ch, std::int32_t number, bool noWait, const char* name) {
  using K = Kind<Entry>;
  try {
    Channel* c = nullptr;
    if (!ch.FindChannel(number, &c)) return -2;
    Locked l(ch);
    TPointerTable<Entry>* list = K::List(*c);
    if (!list) return -4;
    // The keys are collected first because erasing inside the loop would invalidate its iterator.
    // With 0 and 1 delivered and 2 not, 0 and 1 are freed and 2 is returned; a delivered entry
    // thus stays readable until a later call here discards it.
    std::vector<std::int32_t> discarded;
    int result = -3;
    for (auto& [key, e] : *list) {
      if (e && !e->delivered) {
        e->delivered = true;
        result = e->number;
        break;
      }
      discarded.push_back(key);
    }
    for (std::int32_t key : discarded) {
      delete list->Get(key);
      list->Erase(key);
    }
    if (result >= 0) return result;
    if (!noWait) {
      // Both steps happen under the lock that the channel thread needs before it can look for a
      // waiter, so its wake-up cannot come before the suspension.
      K::Waiter(*c) = g_engine.getpid();
      g_engine.suspend();
    }
    return -3;
  } catch (...) {
    Log(std::string("@E ctiplug: Exception in TChannels::") + name);
    return -1;
  }
}

template <class Entry>
int entry_param(TChannels& ch, std::int32_t number, std::int32_t wanted, int selector, std::string& text,
                const char* name) {
  using K = Kind<Entry>;
  try {
    Channel* c = nullptr;
    if (!ch.FindChannel(number, &c)) return -2;
    Locked l(ch);
    Entry* found = nullptr;
    if (TPointerTable<Entry>* list = K::List(*c))
      for (auto& [k, e] : *list)
        if (e && e->number == wanted) found = e;
    // The entry is checked before the selector, so a missing entry gives -3 whatever the selector
    // is. Delivered entries are found as well, until next_entry discards them.
    if (!found) return -3;
    if (selector < 0 || selector >= static_cast<int>(std::size(K::kFields))) return -4;
    text = FieldText(found->block.data(), K::kFields[selector]);
    return 1;
  } catch (...) {
    Log(std::string("@E ctiplug: Exception in TChannels::") + name);
    return -1;
  }
}

}  // namespace

// The start argument must be a Channel that outlives the thread, which works on it by reference to
// the end.
DWORD MonitorThread(void* channel) {
  channel_thread<EventEntry>(*static_cast<Channel*>(channel));
  return 0;
}

DWORD RoutingThread(void* channel) {
  channel_thread<QueryEntry>(*static_cast<Channel*>(channel));
  return 0;
}

std::string FieldText(const char* block, const brl::Field& field) {
  const char* at = block + field.offset;
  switch (field.kind) {
    case brl::kNumber: {
      std::int32_t v;
      // Copied bytewise, because a field's offset in the block need not be aligned for the type.
      std::memcpy(&v, at, sizeof v);
      return std::to_string(v);
    }
    // At most 127 characters are taken, so a text without a terminator ends there too.
    case brl::kText: return std::string(at, strnlen(at, 127));
    case brl::kText32: return std::string(at, strnlen(at, 31));
    case brl::kTimeStamp: {
      std::int16_t p[7];
      std::memcpy(p, at, sizeof p);
      char buf[64];
      // Four digits, five times two and then three make 17: 2024, 1, 5, 9, 3, 7, 45 gives
      // 20240105090307045.
      std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
      return buf;
    }
  }
  return {};
}

int TChannels::GetEvent(std::int32_t number, bool noWait) {
  return next_entry<EventEntry>(*this, number, noWait, "GetEvent");
}
int TChannels::GetRouteQuery(std::int32_t number, bool noWait) {
  return next_entry<QueryEntry>(*this, number, noWait, "GetRouteQuery");
}
int TChannels::GetEventParam(std::int32_t number, std::int32_t event, int selector, std::string& text) {
  return entry_param<EventEntry>(*this, number, event, selector, text, "GetEventParam");
}
int TChannels::GetRouteQueryParam(std::int32_t number, std::int32_t query, int selector, std::string& text) {
  return entry_param<QueryEntry>(*this, number, query, selector, text, "GetRouteQueryParam");
}

}  // namespace cti
