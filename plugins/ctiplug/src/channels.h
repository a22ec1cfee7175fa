// The channels of the CTI plug-in and its command queue: one command thread
// runs every queued library call in turn and wakes the calling task with the
// result code; each monitored or routing channel has a thread that waits for
// the library's call events or route queries.
#pragma once
#include "ctiplug.h"
#include "pointer_table.h"

#include "platform/process.h"
#include "platform/sync.h"

#include <array>
#include <string>

namespace cti {

struct EventEntry {
  std::array<char, brl::kEventBlockSize> block{};
  bool delivered = false;
  std::int32_t number = -1;
};
struct QueryEntry {
  std::array<char, brl::kRouteQueryBlockSize> block{};
  bool delivered = false;
  std::int32_t number = -1;
};
struct MonitoredDevice {
  std::int16_t type = 0;
  std::string text;
};

struct Channel {
  std::int32_t handle = 0;   // the library's
  HANDLE eventA = nullptr, eventB = nullptr;   // one object: a channel thread ended
  int threads = 0;           // channel threads still running
  bool monitoring = false, routing = false;
  TPointerTable<MonitoredDevice>* devices = nullptr;
  TPointerTable<EventEntry>* events = nullptr;
  TPointerTable<QueryEntry>* queries = nullptr;
  std::int32_t eventCounter = -1, queryCounter = -1;
  int eventWaiter = -1, queryWaiter = -1;
};

// A queued command's arguments: numbers and texts in the order of its
// arguments, the device descriptor of assignments and monitors, and the
// information block the library fills.
struct CommandRecord {
  std::int32_t channel = 0;   // the variable of an assignment
  std::array<std::int32_t, 6> n{};
  std::array<std::string, 6> t;
  brl::DeviceDescriptor device{};
  std::array<char, brl::kChannelInfoSize> info{};
};

struct Command {
  std::int16_t code;
  int task;
  CommandRecord* record;
};

class TThreadBase {
 public:
  virtual ~TThreadBase() = default;
  virtual void OnThreadStart() {}
  virtual void Execute(int argument) = 0;
  bool Start(int argument);
  DWORD threadId = 0;
  HANDLE thread = nullptr;

 private:
  static DWORD Routine(void* self);
  int argument_ = 0;
};

constexpr UINT kMsgCommand = 0x8001;

class TChannels : public TThreadBase {
 public:
  ~TChannels() override;
  void Execute(int argument) override;

  bool FindChannel(std::int32_t number, Channel** out);
  void SetTaskVarNumber(int task, int variable, std::int32_t value);
  void SetTaskVar(int task, int variable, const std::string& text);
  int AddCommand(int task, int code, CommandRecord* record);
  int DeleteCommand(std::int32_t key);
  int ExecuteCommand(std::int32_t key, std::string& result, int& task);
  int Assign(std::int32_t* number, CommandRecord& r);
  int Deassign(std::int32_t handle, Channel& c);
  // Frees a deassigned channel's entry; its number goes to the next assignment.
  void RemoveChannel(std::int32_t number);
  // Deassigns every channel and stops the command thread; false when a
  // thread may still use the object, which must then stay.
  bool Shutdown();
  // Starts a monitor thread or the routing thread of a channel; false when
  // it cannot be started.
  bool StartChannelThread(Channel& c, bool routing);

  int GetEvent(std::int32_t number, bool noWait);
  int GetRouteQuery(std::int32_t number, bool noWait);
  int GetEventParam(std::int32_t number, std::int32_t event, int selector, std::string& text);
  int GetRouteQueryParam(std::int32_t number, std::int32_t query, int selector, std::string& text);
  // A task ended: it waits for nothing any more.
  void ForgetTask(int task);

  void Lock() { EnterCriticalSection(&lock_); }
  void Unlock() { LeaveCriticalSection(&lock_); }

 private:
  static void FreeLists(Channel& c);
  TPointerTable<Channel> channels_;
  TPointerTable<Command> commands_;
  CRITICAL_SECTION lock_;
};

extern TChannels* g_channels;

// Runs a queued command on the command thread; its result code.
int RunCommand(TChannels& channels, const Command& command);

// The text of a block field as a reader gives it.
std::string FieldText(const char* block, const brl::Field& field);

struct Locked {
  explicit Locked(TChannels& c) : c_(c) { c_.Lock(); }
  ~Locked() { c_.Unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  TChannels& c_;
};

}  // namespace cti
