// The automatic-breakpoint options as the dialogs change them: on the run's
// server, and in the per-user values the next run starts from.
#pragma once
#include <cstdint>
#include <iterator>

#include "debugger/debug_options.h"

class DebugOptionAccess {
 public:
  virtual ~DebugOptionAccess() = default;
  virtual std::int32_t Get(std::int32_t option, std::int32_t& value) = 0;
  virtual std::int32_t Set(std::int32_t option, std::int32_t value) = 0;
  virtual void Store(const char* valueName, std::int32_t value) = 0;
  // The stored value goes, so the next run reads the default.
  virtual void Forget(const char* valueName) = 0;
};

class ServerDebugOptions : public DebugOptionAccess {
 public:
  std::int32_t Get(std::int32_t option, std::int32_t& value) override;
  std::int32_t Set(std::int32_t option, std::int32_t value) override;
  void Store(const char* valueName, std::int32_t value) override;
  void Forget(const char* valueName) override;
};

// Whether the option is on as the server has it (on when it cannot be read).
bool OptionOn(DebugOptionAccess& access, std::int32_t option);
// Sends each option's state in the table's order and stores it.
void ApplyAutoBreakpoints(DebugOptionAccess& access, const bool (&on)[std::size(kDebugOptionRows)]);
// Turns the option off for this run only.
void TurnOffForThisRun(DebugOptionAccess& access, std::int32_t option);
