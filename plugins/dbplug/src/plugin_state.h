// Plug-in-wide state: the one lock, the started and shutting-down flags, the
// task table, the public maps and the settings scripts change for all tasks.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "call_workers.h"

namespace dbp {

// Result codes of operations: 1 is success; scripts see any other negated.
enum Code : int {
  kOk = 1, kNotStarted = 2, kArgCount = 3, kBadTask = 4, kNotFound = 5, kNameUsed = 6, kNoCurrent = 7,
  kCannotClose = 8, kNotOwner = 9, kNoTable = 10, kBadTableIndex = 11, kHasRecordsets = 12, kTooLong = 14,
  kUnsupported = 16, kNoMemory = 21, kNoString = 22, kLibraryException = 23, kComError = 25, kUnexpectedType = 26,
  kNoBofEof = 27, kPosUnknown = 29, kPosBof = 30, kPosEof = 31, kInternal = 32, kNotInitialised = 33,
  kRegistryNotInitialised = 34, kBlankName = 35, kMaxUsers = 36, kMaxRecordsets = 37, kNoText = 39,
  kOutOfRange = 40, kNoProperty = 41
};

// Thrown where a thread finds the plug-in shutting down after taking the
// lock: the thread ends without a result and without waking its task.
struct ThreadEnd {};

// The plug-in lock with the rule of its users: an operation may release it
// around a database call and the body releases it when it still holds it.
class PluginLock {
 public:
  // Takes the lock; ends the calling thread (ThreadEnd) when the plug-in is
  // shutting down once it is held.
  static void Take();
  // Takes it without the shutting-down check (engine-thread work).
  static void TakePlain();
  static void Release();
  static bool Held();
};

// Releases the lock at the end of a scope when this thread still holds it.
class LockScope {
 public:
  LockScope() = default;
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;
  ~LockScope() {
    if (PluginLock::Held()) PluginLock::Release();
  }
};

class CTaskVect;
class CADOMap;

struct PluginState {
  PluginState() = default;
  PluginState(const PluginState&) = delete;
  PluginState& operator=(const PluginState&) = delete;
  // At unload, once no call thread runs, every object left is closed and freed.
  ~PluginState();
  std::atomic<bool> started{false};
  std::atomic<bool> shuttingDown{false};
  std::unique_ptr<CTaskVect> tasks;
  std::unique_ptr<CADOMap> publicConns, publicRs, publicCmds;
  CallWorkers workers;   // one per connection, for the calls that reach the database
  std::atomic<bool> dateStyle{false};   // own date text instead of the variant layer's
  std::mutex nullMu;
  std::u16string nullText;
  std::u16string NullText();
};
extern PluginState g_state;

}  // namespace dbp
