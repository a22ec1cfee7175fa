/*
 * Carries commands to a single worker thread and keeps the table of assigned channels. AddCommand
 * puts a command in commands_ and posts its key; Execute takes the key from the message queue,
 * runs the command through ExecuteCommand and RunCommand, wakes the task with the result text and
 * frees the entry. Assign and Deassign set up and wind down channels, whose own threads are
 * counted in Channel::threads. Both tables are shared between threads and are touched under
 * Locked. Shutdown has to succeed before the object is destroyed.
 */
#include "channels.h"

#include "platform/text.h"
#include "platform/window.h"

#include <new>
#include <vector>

namespace cti {

TChannels* g_channels = nullptr;

namespace {

constexpr DWORD kThreadEndWaitMs = 3500;

}  // namespace

bool TThreadBase::Start(int argument) {
  argument_ = argument;
  thread = CreateThread(nullptr, 0, Routine, this, 0, nullptr);
  return thread != nullptr;
}

DWORD TThreadBase::Routine(void* self) {
  auto* t = static_cast<TThreadBase*>(self);
  // The new thread stores its own id before the hook and Execute run; Start may already have
  // returned by then.
  t->threadId = GetCurrentThreadId();
  t->OnThreadStart();
  t->Execute(t->argument_);
  return 0;
}

TChannels::~TChannels() {
  if (thread) CloseHandle(thread);
}

bool TChannels::FindChannel(std::int32_t number, Channel** out) {
  Locked l(*this);
  // The range test keeps a bad number away from the table, and a freed number reads as null, so
  // both end in false with *out null.
  Channel* c = number >= 0 && number < channels_.Count() ? channels_.Get(number) : nullptr;
  *out = c;
  return c != nullptr;
}

void TChannels::SetTaskVarNumber(int task, int variable, std::int32_t value) {
  SetTaskVar(task, variable, std::to_string(value));
}

void TChannels::SetTaskVar(int task, int variable, const std::string& text) {
  g_engine.settaskvar(task, variable, text.c_str());
}

// The record passes to the queue only when 1 is returned; on 0 the post failed, the entry is taken
// back and the record is still the caller's.
int TChannels::AddCommand(int task, int code, CommandRecord* record) {
  try {
    auto* command = new Command{static_cast<std::int16_t>(code), task, record};
    std::int32_t key;
    {
      Locked l(*this);
      key = commands_.Place(command);
    }
    // Only the key travels in the message, so the worker looks the command up again and copes with
    // a missing one.
    if (PostThreadMessage(threadId, kMsgCommand, static_cast<WPARAM>(key), 0)) return 1;
    Locked l(*this);
    commands_.Erase(key);
    delete command;
    return 0;
  } catch (...) {
    Log("@E ctiplug: Exception in TChannels::AddCommand");
    return -1;
  }
}

int TChannels::DeleteCommand(std::int32_t key) {
  try {
    Locked l(*this);
    if (key >= commands_.Count()) return 0;
    if (Command* c = commands_.Get(key)) {
      delete c->record;
      delete c;
    }
    commands_.Set(key, nullptr);
    return 1;
  } catch (...) {
    Log(plat::Format("@E ctiplug: Exception in TChannels::DeleteCommand, NumCommand=%d", key));
    return -1;
  }
}

// Returns whether the command was found, not whether it worked: a command that fails with -2 still
// gives 1, with "-2" as the result text and the task to wake.
int TChannels::ExecuteCommand(std::int32_t key, std::string& result, int& task) {
  Command* command = nullptr;
  {
    // The lock covers just the lookup, because RunCommand can block in the library while channel
    // threads need the lock.
    Locked l(*this);
    if (key < commands_.Count()) command = commands_.Get(key);
  }
  if (!command) return 0;
  task = command->task;
  int rc;
  try {
    rc = RunCommand(*this, *command);
  } catch (...) {
    Log("@E ctiplug: Exception in TChannels::ExecuteCommand");
    rc = -1;
  }
  result = std::to_string(rc);
  return 1;
}

void TChannels::Execute(int) {
  MSG msg;
  PeekMessage(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE);
  try {
    // The range lets WM_QUIT through, which ends the loop, as does any message other than
    // kMsgCommand.
    while (GetMessage(&msg, 0, 0, 0x8064) > 0 && msg.message == kMsgCommand) {
      auto key = static_cast<std::int32_t>(msg.wParam);
      std::string result;
      int task = -1;
      if (ExecuteCommand(key, result, task)) g_engine.wakeup(task, result.c_str());
      DeleteCommand(key);
    }
  } catch (...) {
    Log("@E ctiplug: Exception in TChannels::Execute");
  }
}

bool TChannels::StartChannelThread(Channel& c, bool routing) {
  extern DWORD MonitorThread(void*);
  extern DWORD RoutingThread(void*);
  // The system's smallest thread stack is larger than the few kilobytes a
  // channel thread needs, so it gets the default.
  HANDLE t = CreateThread(nullptr, 0, routing ? RoutingThread : MonitorThread, &c, 0, nullptr);
  if (!t) return false;
  // Closing the handle does not stop the thread; c.threads keeps track of it instead. Assign and
  // set_monitor hold the lock here, so the count and their flag change together.
  CloseHandle(t);
  ++c.threads;
  return true;
}

int TChannels::Assign(std::int32_t* number, CommandRecord& r) {
  const brl::DeviceDescriptor& d = r.device;
  std::int32_t handle = 0;
  std::int32_t rc = g_brl.Assign(&handle, &d, r.t[0].c_str(), r.t[1].c_str(), r.t[2].c_str(), r.t[3].c_str(),
                                 r.t[4].c_str());
  if (rc != brl::kSuccess) {
    Log(plat::Format("@E ctiplug: Error in TChannels::Assign, Error=%s, QELChanId=%d, deviceType=%d, deviceDN=%s, "
                     "serverName=%s, logicalIdentifier=%s, networkType=%s",
                     ErrorText(rc).c_str(), -1, d.type, d.text, r.t[0].c_str(), r.t[1].c_str(), r.t[2].c_str()));
    return rc;
  }
  Channel* c = nullptr;
  try {
    c = new Channel;
    c->handle = handle;
    // The type decides the tables: plain gets events, monitored gets events and devices, routing
    // gets queries. The rest stay null, which FreeLists and the commands test for.
    if (d.type == brl::kTypePlain || d.type == brl::kTypeMonitored) c->events = new TPointerTable<EventEntry>;
    if (d.type == brl::kTypeRouting) c->queries = new TPointerTable<QueryEntry>;
    if (d.type == brl::kTypeMonitored) c->devices = new TPointerTable<MonitoredDevice>;
    Locked l(*this);
    *number = channels_.Place(c);
    // Both names of one unnamed object: nothing outside the process sees it.
    c->eventA = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    c->eventB = DuplicateHandle(c->eventA);
    int result = 1;
    if (d.type == brl::kTypeMonitored || d.type == brl::kTypeRouting) {
      bool routing = d.type == brl::kTypeRouting;
      if (!StartChannelThread(*c, routing)) result = -2;
      else (routing ? c->routing : c->monitoring) = true;
    }
    return result;
  } catch (...) {
    if (c) FreeLists(*c);
    delete c;
    Log(plat::Format("@E ctiplug: Exception in TChannels::Assign, QELChanId=%d, deviceType=%d, deviceDN=%s, "
                     "serverName=%s, LogicalIdentifier=%s, NetworkType=%s",
                     -1, d.type, d.text, r.t[0].c_str(), r.t[1].c_str(), r.t[2].c_str()));
    return -1;
  }
}

void TChannels::FreeLists(Channel& c) {
  if (c.events) {
    for (auto& [k, e] : *c.events) delete e;
    delete c.events;
    c.events = nullptr;
  }
  if (c.devices) {
    for (auto& [k, e] : *c.devices) delete e;
    delete c.devices;
    c.devices = nullptr;
  }
  if (c.queries) {
    for (auto& [k, e] : *c.queries) delete e;
    delete c.queries;
    c.queries = nullptr;
  }
}

// Every channel thread of the channel must have ended before its entry can
// go: each one signals the channel's event as it ends.
int TChannels::Deassign(std::int32_t handle, Channel& c) {
  try {
    std::int32_t rc = g_brl.Deassign(handle);
    if (rc != brl::kSuccess) {
      Log(plat::Format("@E ctiplug: Error in TChannels::Deassign, Error=%s, ChanId=%d", ErrorText(rc).c_str(), handle));
      return rc;
    }
    int result = 1;
    DWORD until = GetTickCount() + kThreadEndWaitMs;
    for (;;) {
      {
        Locked l(*this);
        if (c.threads == 0) break;
      }
      auto now = GetTickCount();
      // The unsigned difference read as signed survives the tick counter's wrap: until 0x100 and
      // now 0xFFFFFF00 leave 0x200, or 512 ms. One deadline covers all the threads, however many
      // wakes it takes.
      if (static_cast<LONG>(until - now) <= 0 || WaitForSingleObject(c.eventA, until - now) == WAIT_TIMEOUT) {
        Locked l(*this);
        if (c.threads) result = -2;
        break;
      }
    }
    Locked l(*this);
    FreeLists(c);
    // After a timeout the event stays open, since a remaining thread has yet to signal it.
    if (result == 1) {
      CloseHandle(c.eventA);
      CloseHandle(c.eventB);
      c.eventA = c.eventB = nullptr;
    }
    return result;
  } catch (...) {
    Log(plat::Format("@E ctiplug: Exception in TChannels::Deassign, ChanId=%d", handle));
    return -1;
  }
}

void TChannels::RemoveChannel(std::int32_t number) {
  Locked l(*this);
  Channel* c = channels_.Get(number);
  channels_.Set(number, nullptr);
  delete c;
}

// The library calls and waits run without the lock, which the channel
// threads need to end.
bool TChannels::Shutdown() {
  std::vector<std::pair<std::int32_t, Channel*>> live;
  {
    Locked l(*this);
    for (auto& [n, c] : channels_)
      if (c) live.emplace_back(n, c);
  }
  bool clean = true;
  for (auto& [n, c] : live) {
    if (Deassign(c->handle, *c) != 1) {
      clean = false;   // a channel thread may still use it
      continue;
    }
    Locked l(*this);
    channels_.Set(n, nullptr);
    delete c;
  }
  PostThreadMessage(threadId, WM_QUIT, 0, 0);
  // On a timeout the queued commands are left alone, as the worker may still be running one.
  if (thread && WaitForSingleObject(thread, kThreadEndWaitMs) != WAIT_OBJECT_0) return false;
  Locked l(*this);
  for (auto& [k, command] : commands_)
    if (command) {
      delete command->record;
      delete command;
    }
  commands_.Clear();
  return clean;
}

void TChannels::ForgetTask(int task) {
  Locked l(*this);
  for (auto& [n, c] : channels_) {
    if (!c) continue;
    // One task can wait on several channels and for both kinds, so the loop visits them all.
    if (c->eventWaiter == task) c->eventWaiter = -1;
    if (c->queryWaiter == task) c->queryWaiter = -1;
  }
}

}  // namespace cti
