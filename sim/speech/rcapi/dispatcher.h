// The recognition client's dispatcher: runs each entry's callback on the
// thread inside Dispatch when the entry's trigger fires or its period ends.
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "speech/rcapi.h"

namespace rcsim {

class SimDispatcher : public DispatcherInterface {
 public:
  ~SimDispatcher() override;
  int AddEntry(Triggerable* trigger, DispatchCallback callback, void* data, const char* description) override;
  int AddEntry(int periodMs, DispatchCallback callback, void* data, const char* description) override;
  // Waits while the entry's callback runs on another thread.
  bool RemoveEntry(int entry) override;
  bool EnableEntry(int entry) override;
  bool DisableEntry(int entry) override;
  bool EntryIsEnabled(int entry) override;
  bool EntryIsValid(int entry) override;
  int GetEntryTrigger(int entry) override;
  bool GetEntryCallbackInfo(int entry, DispatchCallback* callback, void** data) override;
  bool EntryUsesATriggerable(int entry) override;
  Triggerable* GetEntryTriggerable(int entry) override;
  const char* GetEntryDescription(int entry) override;
  void Dispatch() override;
  void Return() override;
  bool IsDispatching() override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    Triggerable* trigger = nullptr;
    int periodMs = 0;
    DispatchCallback callback = nullptr;
    void* data = nullptr;
    std::string description;
    bool enabled = true;
    Clock::time_point due;
  };
  static void Wake(void* self);
  int Add(Entry entry);
  Entry* Find(int entry);
  // The first entry ready to run, or 0; the time to wait otherwise.
  int Ready(Clock::time_point* wakeAt);

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<int, Entry> m_entries;
  int m_next = 1;
  unsigned long m_wakes = 0;
  bool m_return = false;
  bool m_dispatching = false;
  int m_running = 0;  // the entry whose callback runs now
  std::thread::id m_dispatchThread;
};

}  // namespace rcsim
